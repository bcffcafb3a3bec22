#pragma once

#include "shell/window_signals.h"
#include "input/playout_input.h"
#include "shell/web_tab_controls.h"
#include "shell/settings.h"
#include "shell/activity_log.h"
#include "shell/window_waits.h"
#include "platform/dialogs.h"
#include "platform/desktop.h"
#include "shell/run_state.h"
#include "shell/program_folder.h"
#include "web/web_uploads.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tv {

// The station's pages kept in the program folder: "local.htm" with the item
// playing now and "SongHistory.htm" with the recent items, each between the
// marker tags the operator wrote in it; and the web tab's commands on them.
class LocalPages final {
public:
    LocalPages(WebTabControls& web, Settings& settings, ActivityLog& log, WindowWaits& waits, platform::Dialogs& dialogs,
               platform::Desktop& desktop, RunState& run, const ProgramFolder& folder, PlayoutInput& input,
               WebUploads& webServer, WindowSignals& signals);

    // `fileName` empty: "local.htm". `history` none: the "Playing Now" line,
    // else the recent items. True when the page was rewritten.
    bool UpdateLocalHtml(const std::filesystem::path& fileName, const std::vector<std::string>* history);

    void CmdTest_Click();
    void cmdViewHtml_Click();
    void cmdViewHistory_Click();

    std::filesystem::path localPage() const { return m_folder.file("local.htm"); }
    std::filesystem::path historyPage() const { return m_folder.file("SongHistory.htm"); }

private:
    void installControlEvents();
    bool rewrite(const std::filesystem::path& fileName, const std::vector<std::string>* history);
    // What goes between the markers; the played text is escaped, so the page
    // shows it exactly and no title can add markup to the station's page.
    std::string regionText(const std::vector<std::string>* history);
    // A message box titled as the updater's.
    void message(const std::string& prompt, platform::Icon icon);
    // A message box with the application's title and no icon.
    void alert(const std::string& prompt);

    WebTabControls& m_web;
    Settings& m_settings;
    ActivityLog& m_log;
    WindowWaits& m_waits;
    platform::Dialogs& m_dialogs;
    platform::Desktop& m_desktop;
    RunState& m_run;
    const ProgramFolder& m_folder;
    PlayoutInput& m_input;
    WebUploads& m_webServer;
    WindowSignals& m_signals;
    bool m_inUpdateLocalHtml = false;
};

} // namespace tv
