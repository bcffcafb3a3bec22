#include "update/update_run.h"

#include "shell/text.h"
#include "shell/skip_failure.h"

#include <array>
#include <cstddef>

namespace tv {
namespace {

constexpr std::size_t kMaxHistoryItems = 30000;

} // namespace

UpdateRunner::UpdateRunner(WindowContext& window, clsInternetConnection& connection, PlayedLogReader& reader,
                           ShoutcastServers& servers, WindowSignals& signals)
    : m_window(window), m_connection(connection), m_reader(reader), m_servers(servers), m_signals(signals)
{
}

bool UpdateRunner::UpdateRun(const std::string& customText, int serverIndex)
{
    return runUpdate(customText, serverIndex).succeeded;
}

UpdateRunner::RunReport UpdateRunner::runUpdate(const std::string& customText, int serverIndex)
{
    // Nothing new is published once the operator has chosen to quit.
    if (m_window.Quitting)
        return {};

    std::string connectionInfo;
    bool connected = false;
    skipOnFailure([&] { connected = m_connection.IsConnected(connectionInfo); });
    if (!connected) {
        m_window.LogActivity("**NO INTERNET CONNECTION FOUND");
        ensureTickRuns();
        return {};
    }
    if (m_window.InUpdateRun || m_window.Uploading)
        return {};

    m_window.InUpdateRun = true;
    m_window.TickCounter = 0;
    const auto report = [this](const std::exception& failure) { reportStepFailure(failure); };

    if (m_window.ui.lstHistory.count() > kMaxHistoryItems)
        m_window.ui.lstHistory.clear();
    skipOnFailure([&] { m_window.setWindowIcon("icons/start.ico"); }, report);
    skipOnFailure([&] { m_signals.SetTrayTip("Updating"); }, report);
    skipOnFailure([&] { m_window.Timer2->setEnabled(false); }, report);
    m_window.LogActivity("Attempting Update....");
    skipOnFailure([&] { m_signals.SetReady(false); }, report);
    m_window.Uploading = true;

    std::vector<std::string> recentItems;
    std::string text;
    skipOnFailure([&] { text = m_reader.LatestInfo(&recentItems); }, report);
    if (text.empty()) {
        // Nothing is published without a readable log, not even a custom text.
        skipOnFailure([&] { m_signals.SetReady(true); }, report);
        skipOnFailure([&] { m_window.setWindowIcon("icons/MISC02.ICO"); }, report);
        skipOnFailure([&] { m_signals.SetTrayTip("NO CARTWELL SONG INFO!"); }, report);
        endEarly();
        return {true, false};
    }

    if (beforeServers)
        skipOnFailure([&] { beforeServers(recentItems); }, report);

    const ServersResult servers = serveServers(customText, serverIndex, text);
    if (servers == ServersResult::ConfigError) {
        endEarly();
        return {true, false};
    }
    m_window.Uploading = false;
    const bool succeeded = servers == ServersResult::AllServed;

    if (afterServers)
        skipOnFailure([&] { afterServers(text, recentItems); }, report);

    skipOnFailure([&] { m_signals.SetReady(true); }, report);
    if (succeeded) {
        skipOnFailure([&] { m_window.setWindowIcon("icons/eye.ico"); }, report);
        skipOnFailure([&] { m_signals.SetTrayTip(trayTipSummary()); }, report);
    }
    ensureTickRuns();
    m_window.InUpdateRun = false;
    return {true, succeeded};
}

UpdateRunner::ServersResult UpdateRunner::serveServers(const std::string& customText, int serverIndex,
                                                       std::string& text)
{
    int first = 0;
    int last = kServerCount - 1;
    if (serverIndex != -1) {
        if (serverIndex < 0 || serverIndex >= kServerCount)
            return ServersResult::AllServed;
        first = last = serverIndex;
    }
    bool failed = false;
    for (int i = first; i <= last; ++i) {
        if (!m_window.ui.chkServer[static_cast<std::size_t>(i)].ticked())
            continue;
        // From the first server taken on, the whole run publishes the custom text.
        if (!customText.empty())
            text = customText;
        switch (serveOne(i, text)) {
        case ServerOutcome::Succeeded:
            break;
        case ServerOutcome::Failed:
            failed = true;
            break;
        case ServerOutcome::ConfigError:
            return ServersResult::ConfigError;
        }
    }
    return failed ? ServersResult::SomeFailed : ServersResult::AllServed;
}

ServerOutcome UpdateRunner::serveOne(int i, const std::string& text)
{
    try {
        return m_servers.UpdateShoutcastServer(i, text);
    } catch (const std::exception& failure) {
        const std::string description = failure.what();
        const std::string line = "Error-Server" + std::to_string(i + 1) + " " + description;
        m_window.LogActivity(line);
        m_window.LogActivity("          Check: " + m_window.ui.TxtServer[static_cast<std::size_t>(i)].text());
        m_servers.ServerErrorText[static_cast<std::size_t>(i)] = line;
        return ServerOutcome::Failed;
    }
}

// Each server panel up to its "Peak", then the Live365 listeners, joined by "|".
std::string UpdateRunner::trayTipSummary() const
{
    std::array<std::string, kServerCount + 1> pieces;
    for (std::size_t i = 0; i < kServerCount; ++i) {
        const std::string& panel = m_window.ui.Status[i].caption();
        const std::size_t peak = text::findIgnoreCase(panel, "Peak");
        std::string piece = text::removeAll(text::trim(panel.substr(0, peak)), " ");
        if (text::containsIgnoreCase(piece, "Disconnected"))
            piece.clear();
        pieces[i] = piece;
    }
    const std::string& frame = m_window.ui.Frame1.caption();
    if (text::containsIgnoreCase(frame, "365")) {
        const std::size_t has = text::findIgnoreCase(frame, "has:");
        const std::string listeners = has == std::string::npos ? std::string() : frame.substr(has + 4);
        pieces[kServerCount] = text::removeAll("365: " + text::trim(listeners), " ");
    }
    // The pieces hold no blanks, so joining them with "|" is the same as
    // joining with blanks and turning every blank into "|".
    std::string tip = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); ++i)
        tip += "|" + pieces[i];
    return tip;
}

void UpdateRunner::endEarly()
{
    m_window.InUpdateRun = false;
    m_window.Uploading = false;
    ensureTickRuns();
}

void UpdateRunner::ensureTickRuns()
{
    skipOnFailure([this] {
        if (!m_window.Timer2->enabled())
            m_window.Timer2->setEnabled(true);
    });
}

void UpdateRunner::reportStepFailure(const std::exception& failure)
{
    m_window.LogActivity("Error in UpdateRun: " + std::string(failure.what()));
}

} // namespace tv
