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
      input({window.settings, services.devices, window.log, services.clock, rules, reader, web, window.serverTimeOut}),
      inputMenu(window.ui.mnuPlayoutInput, window.settings, dialogs.inputSettings, input),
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
      runner(services.devices, *window.Timer2, window.ui, window.ui, window.log, window.waits, window.run, window.icon, window.figures, connection,
             input, servers, signals),
      scheduler(services.devices, *window.Timer2, *window.Timer1, window.ui, window.ui, window.ui, window.settings, window.log,
                services.clock, services.dialogs, window.run, input, runner, rules),
      manual({window.ui, window.ui.mnuCustomText, window.ui.mnuCustomServertext, window.ui.Label1}, services.dialogs, window.run, runner),
      ftp(services.devices, window.log, window.waits, window.serverTimeOut, services.dialogs),
      upload(window.log, window.waits, services.dialogs, ftp, signals),
      sftp(window.log, window.waits, window.serverTimeOut),
      webServer({window.ui.txtFTP, window.ui.txtWebUsername, window.ui.txtWebPassword, window.ui.txtRemotePath,
                 window.ui.cboWebProtocol, window.ui.chkFTPKeepAlive},
                window.settings, window.log, services.dialogs, ftp, upload, sftp),
      pages(window.ui, window.settings, window.log, window.waits, services.dialogs, services.desktop, window.run,
            window.folder, input, webServer, signals),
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
      dabLabel(window.settings, window.log),
      rds(window.settings, services.devices, window.log, services.clock),
      historyFeed(history.recorder(), input, servers),
      stage(window.ui, window.ui, window.settings, window.log, services.clock,
            {webServer, pages, lookup, tables, live365, targets, dabLabel, rds, runner})
{
    targets.currentSong = [this] {
        RunPublished now;
        now.text = input.latestInfo(&now.recentItems);
        now.song = input.latestSong();
        return now.text.empty() ? std::nullopt : stage.nowPlaying(now);
    };
    runner.beforeServers.follow([this](const RunPublished& run) { historyFeed.runPublishes(run); });
    runner.atOnce.follow([this](const RunPublished& run) { stage.publishAtOnce(run); });
    runner.afterServers.follow([this](const RunPublished& run) { stage.afterServers(run); });
    runner.afterTurn.follow([this](int serverIndex, ServerOutcome outcome, std::uint64_t run) {
        historyFeed.turnEnded(serverIndex, outcome, run);
    });
    scheduler.itemAlreadyOut.follow([this](const Song& song) { historyFeed.itemAlreadyOut(song); });
    stage.outcome.follow([this](std::uint64_t run, const std::string& target, bool published,
                                const std::string& detail) { historyFeed.stageOutcome(run, target, published, detail); });
    stage.albumFactsFound.follow(
        [this](std::uint64_t run, const AlbumFacts& facts) { historyFeed.albumFacts(run, facts); });
    window.figures.streamSet.follow([this](int i, const StreamPanel& panel) { historyFeed.streamSet(i, panel); });
    window.figures.serviceSet.follow([this](const ServiceFigures& figures) { historyFeed.serviceSet(figures); });
}

} // namespace tv
