#include "main_window/window_parts.h"

#include <optional>
#include <string>
#include <vector>

namespace tv {

WindowParts::WindowParts(platform::Services& services, WindowDialogs dialogs, std::filesystem::path programFolder)
    : window(services, std::move(programFolder)),
      connection(services.probe),
      history(window.settings, window.folder.path(), services.clock, services.devices.createTimer(), window.log),
      historyBrowser(window.ui.mnuPlayHistory, history, window.settings, services.clock),
      rules(window.ui, window.settings, services.dialogs),
      reader(*window.Timer2, window.ui.lbllogpath, window.ui.mnuCartwellPath, window.settings, window.log, window.waits,
             services.clock, services.dialogs, window.run, window.folder, rules),
      http(services.devices, window.log, window.waits, window.serverTimeOut),
      web(services.devices, window.settings, window.waits, services.clock, window.serverTimeOut),
      signals(services.desktop, window.waits, window.ui.CmdUpdate),
      servers({.devices = services.devices,
               .tab = window.ui,
               .log = window.log,
               .dialogs = services.dialogs,
               .icon = window.icon,
               .figures = window.figures,
               .folder = window.folder,
               .timeOut = window.serverTimeOut,
               .signals = signals,
               .rules = rules},
              window.ui, window.settings, window.serverTimeOut, services.desktop, dialogs.serverRow),
      runner(services.devices, *window.Timer2, window.ui, window.log, window.waits, window.run, window.icon, window.figures, connection,
             reader, servers, signals),
      scheduler(services.devices, *window.Timer2, *window.Timer1, window.ui, window.settings, window.log,
                services.clock, services.dialogs, window.run, reader, runner, rules),
      manual(window.ui, services.dialogs, window.run, runner),
      ftp(services.devices, window.ui, window.settings, window.log, window.waits, window.serverTimeOut,
          services.dialogs),
      upload(window.ui, window.log, window.waits, services.dialogs, ftp, signals),
      sftp(window.log, window.waits, window.serverTimeOut),
      webServer(window.ui, window.settings, window.log, services.dialogs, ftp, upload, sftp),
      pages(window.ui, window.settings, window.log, window.waits, services.dialogs, services.desktop, window.run,
            window.folder, reader, webServer, signals),
      live365(window.ui, window.figures, window.settings, window.log, window.waits, services.clock, services.dialogs, http),
      lookup({.settings = window.settings,
              .log = window.log,
              .waits = window.waits,
              .clock = services.clock,
              .web = web},
             http),
      picturePages(window.log, services.dialogs, window.folder, lookup, webServer),
      tables(window.ui, window.log, services.dialogs, window.folder, lookup, picturePages),
      amazonTab(window.ui, window.settings, services.dialogs, services.desktop, tables,
                [this] { runner.UpdateRun("", -1); }),
      targets(window.ui.mnuSongTargets, window.settings, window.log, window.waits, services.clock, dialogs.songTargets,
              web),
      historyFeed(history.recorder(), reader, servers),
      stage(window.ui, window.settings, window.log, services.clock,
            {webServer, pages, lookup, tables, live365, reader, targets, runner})
{
    targets.currentSong = [this] {
        std::vector<std::string> recentItems;
        const std::string text = reader.LatestInfo(&recentItems);
        return text.empty() ? std::nullopt : stage.nowPlaying(text, recentItems);
    };
    runner.atOnce = [this](const RunPublished& run) { stage.publishAtOnce(run); };
    runner.afterServers = [this](const RunPublished& run) { stage.afterServers(run); };
    runner.beforeServers = [this](std::uint64_t run, const std::string& text, bool custom) {
        historyFeed.runPublishes(run, text, custom);
    };
    scheduler.onItemAlreadyOut = [this](const std::string& text) { historyFeed.itemAlreadyOut(text); };
    stage.onOutcome = [this](std::uint64_t run, const std::string& target, bool published, const std::string& detail) {
        historyFeed.stageOutcome(run, target, published, detail);
    };
    stage.onAlbumFacts = [this](std::uint64_t run, const std::string& album, const std::string& label,
                                const std::string& isrc) { historyFeed.albumFacts(run, album, label, isrc); };
    runner.afterTurn = [this](int serverIndex, ServerOutcome outcome) { historyFeed.turnEnded(serverIndex, outcome); };
    window.figures.onStreamSet = [this](int i, const StreamPanel& panel) { historyFeed.streamSet(i, panel); };
    window.figures.onServiceSet = [this](const ServiceFigures& figures) { historyFeed.serviceSet(figures); };
}

} // namespace tv
