#include "web/local_pages.h"

#include "net/url_encoding.h"
#include "shell/failure.h"
#include "shell/files.h"
#include "shell/setting_bindings.h"
#include "web/marked_regions.h"

#include <system_error>

namespace tv {
namespace {

constexpr const char* kUpdaterTitle = "Quillfen Trackvane Updater";

bool fileExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

LocalPages::LocalPages(WebTabControls& web, Settings& settings, ActivityLog& log, WindowWaits& waits,
                       platform::Dialogs& dialogs, platform::Desktop& desktop, RunState& run,
                       const ProgramFolder& folder, PlayoutInput& input, WebUploads& webServer,
                       WindowSignals& signals)
    : m_web(web)
    , m_settings(settings)
    , m_log(log)
    , m_waits(waits)
    , m_dialogs(dialogs)
    , m_desktop(desktop)
    , m_run(run)
    , m_folder(folder)
    , m_input(input)
    , m_webServer(webServer)
    , m_signals(signals)
{
    installControlEvents();
}

void LocalPages::installControlEvents()
{
    bindings::bindText(m_settings, m_web.txtMarkerTag, "MarkerTag");
    bindings::bindTick(m_settings, m_web.chkWebActivate, "Webactivate");
    m_web.CmdTest.onClick = [this] { CmdTest_Click(); };
    m_web.cmdViewHtml.onClick = [this] { cmdViewHtml_Click(); };
    m_web.cmdViewHistory.onClick = [this] { cmdViewHistory_Click(); };
}

bool LocalPages::UpdateLocalHtml(const std::filesystem::path& fileName, const std::vector<std::string>* history)
{
    if (m_inUpdateLocalHtml)
        return false;
    m_inUpdateLocalHtml = true;
    const bool rewritten = rewrite(fileName, history);
    m_inUpdateLocalHtml = false;
    return rewritten;
}

bool LocalPages::rewrite(const std::filesystem::path& fileName, const std::vector<std::string>* history)
{
    if (!fileName.empty() && !history) {
        alert("Unexpected params for UpdateLocalHtml!");
        return false;
    }
    const std::filesystem::path path = fileName.empty() ? localPage() : fileName;
    if (!fileExists(path)) {
        m_log.LogActivity(path.string() + " not found...");
        return false;
    }

    std::string page;
    try {
        page = GetFileText(path);
    } catch (const Failure&) {
        // An unreadable page reads as empty, which holds no marker.
    }
    const std::string marker = m_web.txtMarkerTag.text();
    const std::size_t markers = countMarkers(page, marker);
    if (page.empty() || (!marker.empty() && markers == 0)) {
        alert(marker + " not found in " + path.string());
        return false;
    }
    if (markers % 2 != 0) {
        if (!m_waits.Quitting)
            alert("Please make sure the marker tag appears an EVEN number of times!");
        return false;
    }

    const MarkedPage marked = replaceMarkedRegions(page, marker, regionText(history));
    page.clear();
    // Taken away meanwhile: nothing is written in its place.
    if (!fileExists(path))
        return false;
    try {
        saveFileAtomically(path, marked.page);
    } catch (const Failure& failure) {
        m_log.LogActivity("Unable to write " + path.string() + ": " + failure.description());
        return false;
    }
    return true;
}

std::string LocalPages::regionText(const std::vector<std::string>* history)
{
    if (!history)
        return "Playing Now: " + htmlEscape(m_input.latestInfo(nullptr), Quotes::Escaped);
    m_log.LogActivity("Recently Played: ");
    std::string region;
    for (const std::string& item : *history) {
        region += "<BR><BR>" + htmlEscape(item, Quotes::Escaped);
        m_log.LogActivity(item);
    }
    return region.empty() ? "No Info To Display" : region;
}

void LocalPages::message(const std::string& prompt, platform::Icon icon)
{
    m_dialogs.message({prompt, kUpdaterTitle, platform::Buttons::Ok, icon});
}

void LocalPages::alert(const std::string& prompt)
{
    m_dialogs.message({prompt, "", platform::Buttons::Ok, platform::Icon::None});
}

void LocalPages::CmdTest_Click()
{
    // The run's connection is not the test's to close.
    if (m_run.InUpdateRun || m_run.Uploading || m_run.Publishing) {
        m_run.showBusy();
        return;
    }
    if (!UpdateLocalHtml({}, nullptr)) {
        message("Local Html file NOT updated successfully.", platform::Icon::Critical);
    } else {
        message("Local Html file updated successfully.", platform::Icon::Information);
        m_signals.SetReady(false);
        m_webServer.close();
        m_webServer.open();
        if (m_webServer.upload(localPage(), ""))
            message("Remote Html file updated successfully.", platform::Icon::Information);
        else
            message("Remote Html file NOT updated successfully.", platform::Icon::Critical);
        m_signals.SetReady(true);
    }
    m_webServer.close();
}

void LocalPages::cmdViewHtml_Click()
{
    if (!m_web.chkWebActivate.ticked())
        m_dialogs.message({"The file will NOT be current as web FTP updating is not activated!",
                           "Use the 'Activate WebPage Updating' checkbox if you want to switch it on!",
                           platform::Buttons::Ok, platform::Icon::Information});
    if (!fileExists(localPage())) {
        message("Please place a copy of the webpage to update in\r\n" + m_folder.path().string() +
                    "\r\nand rename it to: local.htm",
                platform::Icon::Information);
        m_web.chkWebActivate.setTicked(false);
        return;
    }
    m_desktop.openDocument(localPage().string());
}

void LocalPages::cmdViewHistory_Click()
{
    if (!fileExists(historyPage())) {
        alert("Please re-install. The file " + (m_folder.path() / "").string() + "SongHistory.htm is missing!");
        return;
    }
    m_desktop.openDocument(historyPage().string());
}

} // namespace tv
