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
    m_servers.onTurnEnded = [this](int, ServerOutcome) { turnEnded(); };
}

bool UpdateRunner::UpdateRun(const std::string& customText, int serverIndex)
{
    return runUpdate(customText, serverIndex).published;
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

    if (!serveServers(customText, serverIndex, text)) {
        endEarly();
        return {true, false};
    }
    m_window.Uploading = false;

    if (afterServers)
        skipOnFailure([&] { afterServers(text, recentItems); }, report);

    skipOnFailure([&] { m_signals.SetReady(true); }, report);
    // With no server turn to wait for, the run's outcome is known now.
    if (!m_servers.busy())
        turnEnded();
    ensureTickRuns();
    m_window.InUpdateRun = false;
    return {true, true};
}

bool UpdateRunner::serveServers(const std::string& customText, int serverIndex, std::string& text)
{
    int first = 0;
    int last = kServerCount - 1;
    if (serverIndex != -1) {
        if (serverIndex < 0 || serverIndex >= kServerCount)
            return true;
        first = last = serverIndex;
    }
    for (int i = first; i <= last; ++i) {
        if (!m_window.ui.chkServer[static_cast<std::size_t>(i)].ticked())
            continue;
        // From the first server taken on, the whole run publishes the custom text.
        if (!customText.empty())
            text = customText;
        if (m_servers.UpdateShoutcastServer(i, text) == ServerOutcome::ConfigError)
            return false;
    }
    return true;
}

bool UpdateRunner::allActiveServersTookTheirSong() const
{
    for (int i = 0; i < kServerCount; ++i) {
        const std::optional<ServerOutcome> outcome = m_servers.lastOutcome(i);
        if (m_window.ui.chkServer[static_cast<std::size_t>(i)].ticked() && outcome && *outcome != ServerOutcome::Succeeded)
            return false;
    }
    return true;
}

void UpdateRunner::turnEnded()
{
    if (!allActiveServersTookTheirSong())
        return;
    skipOnFailure([this] { m_window.setWindowIcon("icons/eye.ico"); });
    skipOnFailure([this] { m_signals.SetTrayTip(trayTipSummary()); });
}

bool UpdateRunner::waitForServers()
{
    while (m_servers.busy() && !m_window.Quitting)
        m_window.platform.loop.wait(20);
    return allActiveServersTookTheirSong();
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
