#include "update/update_run.h"

#include "shell/text.h"
#include "shell/skip_failure.h"

#include <array>
#include <cstddef>
#include <utility>

namespace tv {
namespace {

constexpr std::size_t kMaxHistoryItems = 30000;

// The first and last server a run serves: -1 all, 0..3 that one alone, any
// other none.
std::pair<int, int> serversServed(int serverIndex)
{
    if (serverIndex == -1)
        return {0, kServerCount - 1};
    if (serverIndex < 0 || serverIndex >= kServerCount)
        return {0, -1};
    return {serverIndex, serverIndex};
}

} // namespace

UpdateRunner::UpdateRunner(platform::DeviceFactory& devices, platform::Timer& tick, const StreamsTabControls& streams,
                           ActivityControls& activity, ActivityLog& log, WindowWaits& waits, RunState& run, WindowIcon& icon, const ListenerFigures& figures,
                           clsInternetConnection& connection, PlayoutInput& input, StreamingServers& servers,
                           WindowSignals& signals)
    : beforeServers(reporting())
    , atOnce(reporting())
    , afterServers(reporting())
    , afterTurn(reporting())
    , m_streams(streams)
    , m_activity(activity)
    , m_log(log)
    , m_waits(waits)
    , m_run(run)
    , m_icon(icon)
    , m_figures(figures)
    , m_tick(tick)
    , m_connection(connection)
    , m_input(input)
    , m_servers(servers)
    , m_signals(signals)
    , m_stageStart(devices.createTimer())
{
    m_stageStart->setInterval(1);
    m_stageStart->setTickHandler([this] {
        m_stageStart->setEnabled(false);
        runStages();
    });
    m_servers.onTurnEnded = [this](int i, ServerOutcome outcome) {
        afterTurn.tell(i, outcome, m_servers.turnRun(i));
        turnEnded();
    };
}

bool UpdateRunner::UpdateRun(const std::string& customText, int serverIndex)
{
    return runUpdate(customText, serverIndex).published;
}

UpdateRunner::RunReport UpdateRunner::runUpdate(const std::string& customText, int serverIndex)
{
    // Nothing new is published once the operator has chosen to quit.
    if (m_waits.Quitting)
        return {};

    std::string connectionInfo;
    bool connected = false;
    skipOnFailure([&] { connected = m_connection.IsConnected(connectionInfo); });
    if (!connected) {
        m_log.LogActivity("**NO INTERNET CONNECTION FOUND");
        ensureTickRuns();
        return {};
    }
    // A run that started meanwhile (while a wait let events in) is not joined; nor is the input's read.
    if (m_run.InUpdateRun || m_run.Uploading || m_input.busy())
        return {};

    m_run.InUpdateRun = true;
    m_run.TickCounter = 0;
    const auto report = reporting();

    if (m_activity.lstHistory.count() > kMaxHistoryItems)
        m_activity.lstHistory.clear();
    skipOnFailure([&] { m_icon.set("icons/start.ico"); }, report);
    skipOnFailure([&] { m_signals.SetTrayTip("Updating"); }, report);
    skipOnFailure([&] { m_tick.setEnabled(false); }, report);
    m_log.LogActivity("Attempting Update....");
    skipOnFailure([&] { m_signals.SetReady(false); }, report);
    m_run.Uploading = true;

    std::vector<std::string> recentItems;
    std::string text;
    skipOnFailure([&] { text = m_input.latestInfo(&recentItems); }, report);
    if (text.empty()) {
        // Nothing is published without a readable log, not even a custom text.
        skipOnFailure([&] { m_signals.SetReady(true); }, report);
        skipOnFailure([&] { m_icon.set("icons/MISC02.ICO"); }, report);
        skipOnFailure([&] { m_signals.SetTrayTip("NO CARTWELL SONG INFO!"); }, report);
        endEarly();
        return {true, false};
    }

    const auto [first, last] = serversServed(serverIndex);
    const bool custom = customTextTakesOver(customText, first, last);
    if (custom)
        text = customText;
    RunPublished published{++m_runs, std::move(text), std::move(recentItems), m_input.latestSong(), custom};
    beforeServers.tell(published);
    if (!serveServers(first, last, published.text, published.run)) {
        endEarly();
        return {true, false};
    }
    m_run.Uploading = false;
    atOnce.tell(published);

    // From here a newer song may start a run of its own: the scheduler watches again.
    ensureTickRuns();
    m_run.InUpdateRun = false;
    const bool sameAsRunning = m_runningStage && m_runningStage->text == published.text &&
                               m_runningStage->recentItems == published.recentItems;
    m_waitingStage.reset();
    if (!sameAsRunning)
        m_waitingStage = std::move(published);
    if (!m_run.Publishing)
        m_stageStart->setEnabled(true);
    return {true, true};
}

void UpdateRunner::runStages()
{
    m_run.Publishing = true;
    while (m_waitingStage && !m_waits.Quitting) {
        m_runningStage = std::move(m_waitingStage);
        m_waitingStage.reset();
        afterServers.tell(*m_runningStage);
    }
    m_runningStage.reset();
    m_waitingStage.reset();
    m_run.Publishing = false;

    skipOnFailure([this] { m_signals.SetReady(true); });
    // With no server turn to wait for, the runs' outcome is known now.
    if (!m_servers.busy())
        turnEnded();
}

void UpdateRunner::waitForStages()
{
    while ((m_run.Publishing || m_stageStart->enabled()) && !m_waits.Quitting)
        m_waits.pass(20);
}

bool UpdateRunner::newerRunWaits() const
{
    return m_waitingStage.has_value();
}

bool UpdateRunner::customTextTakesOver(const std::string& customText, int first, int last) const
{
    if (customText.empty())
        return false;
    for (int i = first; i <= last; ++i)
        if (m_streams.chkServer[static_cast<std::size_t>(i)].ticked())
            return true;
    return false;
}

bool UpdateRunner::serveServers(int first, int last, const std::string& text, std::uint64_t run)
{
    for (int i = first; i <= last; ++i) {
        if (!m_streams.chkServer[static_cast<std::size_t>(i)].ticked() || feedsTheInput(i))
            continue;
        if (m_servers.UpdateStreamingServer(i, text, run) == ServerOutcome::ConfigError)
            return false;
    }
    return true;
}

bool UpdateRunner::feedsTheInput(int i)
{
    const ServerRow row = m_servers.row(i);
    const bool fedBack = m_input.readsFrom(row.address, row.mount);
    bool& told = m_feedbackTold.at(static_cast<std::size_t>(i));
    if (fedBack && !told)
        m_log.LogActivity("Server " + std::to_string(i + 1) +
                          " is the stream the input reads its songs from: nothing is sent to it.");
    told = fedBack;
    return fedBack;
}

bool UpdateRunner::allActiveServersTookTheirSong() const
{
    for (int i = 0; i < kServerCount; ++i) {
        const std::optional<ServerOutcome> outcome = m_servers.lastOutcome(i);
        if (m_streams.chkServer[static_cast<std::size_t>(i)].ticked() && outcome && *outcome != ServerOutcome::Succeeded)
            return false;
    }
    return true;
}

void UpdateRunner::turnEnded()
{
    if (!allActiveServersTookTheirSong())
        return;
    skipOnFailure([this] { m_icon.set("icons/eye.ico"); });
    skipOnFailure([this] { m_signals.SetTrayTip(m_figures.trayTip()); });
}

bool UpdateRunner::waitForServers()
{
    while (m_servers.busy() && !m_waits.Quitting)
        m_waits.pass(20);
    return allActiveServersTookTheirSong();
}

void UpdateRunner::endEarly()
{
    m_run.InUpdateRun = false;
    m_run.Uploading = false;
    ensureTickRuns();
}

void UpdateRunner::ensureTickRuns()
{
    skipOnFailure([this] {
        if (!m_tick.enabled())
            m_tick.setEnabled(true);
    });
}

void UpdateRunner::reportStepFailure(const std::exception& failure)
{
    m_log.LogActivity("Error in UpdateRun: " + std::string(failure.what()));
}

std::function<void(const std::exception&)> UpdateRunner::reporting()
{
    return [this](const std::exception& failure) { reportStepFailure(failure); };
}

} // namespace tv
