#include "update/update_scheduler.h"

#include "shell/date_text.h"
#include "shell/numbers.h"
#include "shell/text.h"
#include "shell/busy_scope.h"
#include "shell/skip_failure.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>

namespace tv {
namespace {

constexpr int kTickMs = 200;
constexpr std::int64_t kLogCheckMs = 400;
constexpr int kArrivalCheckMs = 1;
constexpr std::int64_t kReminderMs = 60000;
constexpr std::int64_t kCountdownStepMs = 4000;
constexpr std::size_t kMaxHistoryItems = 30000;
constexpr int kShortestInterval = 2;
constexpr int kLongestInterval = 60;

bool positiveMultiple(std::int64_t value, std::int64_t of)
{
    return value > 0 && value % of == 0;
}

} // namespace

UpdateScheduler::UpdateScheduler(platform::DeviceFactory& devices, platform::Timer& tick, platform::Timer& interval,
                                 StreamsTabControls& streams, ActivityControls& activity, MenuBarControls& menus,
                                 Settings& settings, ActivityLog& log, const platform::Clock& clock,
                                 platform::Dialogs& dialogs, RunState& run, PlayoutInput& input,
                                 UpdateRunner& runner, SongRules& rules)
    : m_streams(streams)
    , m_activity(activity)
    , m_settings(settings)
    , m_log(log)
    , m_clock(clock)
    , m_dialogs(dialogs)
    , m_run(run)
    , m_tick(tick)
    , m_interval(interval)
    , m_input(input)
    , m_runner(runner)
    , m_rules(rules)
    , m_intervalRecheck(devices.createTimer())
    , m_arrival(devices.createTimer())
{
    // A burst of arrivals is one look, taken once whatever told of it has returned (a push is answered at
    // once) and the run under way, if any, has started its servers' turns.
    m_arrival->setInterval(kArrivalCheckMs);
    m_arrival->setTickHandler([this] {
        if (m_run.InUpdateRun || m_run.Uploading || m_input.busy())
            return;
        m_arrival->setEnabled(false);
        checkLog();
    });
    m_input.arrived.follow([this] {
        if (m_watching && !m_arrival->enabled())
            m_arrival->setEnabled(true);
    });
    m_input.ended.follow([this] { publishEnded(); });
    m_input.captionChanged.follow([this] { m_activity.lbllogpath.setCaption(m_input.caption(m_clock.localNow())); });
    m_intervalRecheck->setInterval(kIntervalRecheckMs);
    m_intervalRecheck->setTickHandler([this] { checkInterval(true); });

    // The box's value as the window is designed, before its change handling exists.
    streams.txtInt.setText("60");
    m_tick.setTickHandler([this] { Timer2_Tick(); });
    m_interval.setTickHandler([this] { Timer1_Tick(); });
    streams.chkAuto.onClick = [this] { chkAuto_Click(); };
    streams.txtInt.onChange = [this] { txtInt_Change(); };
    streams.txtInt.onKeyUp = [this] { txtInt_KeyUp(); };
    menus.mnuNoActivityText.onClick = [this] { mnuNoActivityText_Click(); };
    menus.mnunoActivityPeriod.onClick = [this] { mnunoActivityPeriod_Click(); };
}

void UpdateScheduler::Timer2_Tick()
{
    skipOnFailure([this] {
        if (m_activity.lstHistory.count() > kMaxHistoryItems)
            m_activity.lstHistory.clear();
    });
    m_run.TickCounter += kTickMs;

    if (positiveMultiple(m_run.TickCounter, kLogCheckMs))
        checkLog();

    // A run started above has reset the counter; the reminders follow its value now.
    if (positiveMultiple(m_run.TickCounter, kReminderMs) && AutoUpdate)
        m_log.LogActivity("Auto update is on.");

    const std::int64_t interval = m_interval.interval();
    const std::int64_t remaining = interval - m_run.TickCounter;
    if (positiveMultiple(remaining, kCountdownStepMs) && remaining != interval && !AutoUpdate)
        m_log.LogActivity(" Will Update in: " + std::to_string(remaining / 1000) + " seconds.");
}

void UpdateScheduler::checkLog()
{
    // A run that reads the log or starts the servers' turns lets events in: a change found meanwhile would find
    // the runner busy and be lost, so the next check looks instead. A run's publishing stage lets checks in: a
    // new song goes out at once.
    if (m_checking || m_run.InUpdateRun || m_run.Uploading || m_input.busy())
        return;
    bool changed = false;
    {
        const BusyScope checking(m_checking);
        skipOnFailure([&] { changed = m_input.changed(); });
    }
    if (changed) {
        skipOnFailure([this] {
            m_activity.lbllogpath.setCaption(m_input.caption(m_clock.localNow()));
        });
        if (m_streams.chkAuto.ticked())
            skipOnFailure([this] { publishIfNewItem(); });
    } else if (noActivityPeriodPassed()) {
        skipOnFailure([this] { publishNoActivity(); });
    }
}

void UpdateScheduler::publishIfNewItem()
{
    if (const std::string text = m_input.latestInfo(nullptr); text::equalsIgnoreCase(text, LastAutoText)) {
        if (const std::optional<Song>& song = m_input.latestSong())
            itemAlreadyOut.tell(*song);
        return;
    }
    const std::string newest = m_input.latestInfo(nullptr);
    // Only a run that really started publishes the item; one turned away (off
    // line, busy) leaves it for the next check.
    if (m_runner.runUpdate("", -1).started)
        LastAutoText = newest;
}

bool UpdateScheduler::noActivityPeriodPassed() const
{
    const std::optional<std::int64_t> last = m_input.lastChanged();
    if (!last)
        return true;
    const std::int64_t seconds = (m_clock.monotonicMs() - *last) / 1000;
    return seconds >= NoActivityPeriod;
}

void UpdateScheduler::publishNoActivity()
{
    m_log.LogActivity("Log Not changed in " + numbers::decimalText(NoActivityPeriod / 60.0) + " mins");
    m_log.LogActivity("...so updating server with " + NoActivityText);
    m_input.markChanged();
    m_runner.UpdateRun(NoActivityText, -1);
}

void UpdateScheduler::publishEnded()
{
    if (NoActivityText.empty())
        return;
    m_log.LogActivity("The input says nothing plays now...so updating server with " + NoActivityText);
    m_runner.UpdateRun(NoActivityText, -1);
}

void UpdateScheduler::Timer1_Tick()
{
    m_runner.UpdateRun("", -1);
}

void UpdateScheduler::chkAuto_Click()
{
    const bool on = m_streams.chkAuto.ticked();
    AutoUpdate = on;
    m_streams.txtInt.setEnabled(!on);
    m_interval.setEnabled(false);
    m_settings.SaveSetting("AutoUpdate", std::to_string(m_streams.chkAuto.value()));
}

void UpdateScheduler::txtInt_Change()
{
    checkInterval(false);
}

void UpdateScheduler::checkInterval(bool recheck)
{
    // Whatever this edit is, it replaces a re-check still pending for an earlier one.
    m_intervalRecheck->setEnabled(false);
    TextBox& box = m_streams.txtInt;
    const std::optional<double> number = numbers::parseNumber(box.text());
    if (!number) {
        if (!recheck)
            m_dialogs.message({"Numeric Values only!", "", platform::Buttons::Ok, platform::Icon::None});
        box.setText("2");
        return;
    }
    const double seconds = numbers::roundHalfEven(*number);
    if (seconds < kShortestInterval) {
        // Maybe the first digit of a longer number: look again shortly.
        if (!recheck) {
            m_intervalRecheck->setEnabled(true);
            return;
        }
        m_dialogs.message(
            {"2 seconds is the most frequent update interval ", "", platform::Buttons::Ok, platform::Icon::Critical});
        box.setText("2");
        return;
    }
    if (seconds <= kLongestInterval) {
        applyInterval(static_cast<int>(seconds));
        return;
    }
    m_dialogs.message({"Number entered is out of range!", "Maximum is 60 seconds.", platform::Buttons::Ok,
                       platform::Icon::Exclamation});
    box.setText("60");
}

void UpdateScheduler::applyInterval(int seconds)
{
    m_settings.SaveSetting("Interval", m_streams.txtInt.text());
    // Interval mode first: leaving auto mode stops Timer1, so it is started after.
    m_streams.chkAuto.setTicked(false);
    m_interval.setInterval(seconds * 1000);
    m_interval.setEnabled(false);
    m_interval.setEnabled(true);
}

void UpdateScheduler::txtInt_KeyUp()
{
    m_runner.UpdateRun("", -1);
}

void UpdateScheduler::mnunoActivityPeriod_Click()
{
    const double storedSeconds = numbers::parseNumber(m_settings.GetSetting("NoActivityPeriod", "600"))
                                     .value_or(static_cast<double>(NoActivityPeriod));
    const std::string minutes = numbers::decimalText(numbers::roundHalfEven(storedSeconds / 60));
    const std::string answer = m_dialogs.input(
        "Enter the period after which, if the played log \r\nhasn't changed, to display the no activity text.",
        "Enter MINS for no activity", minutes);

    const std::optional<double> entered = numbers::parseNumber(answer);
    if (!entered || *entered < 1)
        return;
    const double seconds = numbers::roundHalfEven(*entered * 60);
    if (seconds > std::numeric_limits<std::int32_t>::max())
        return;
    NoActivityPeriod = static_cast<std::int32_t>(seconds);
    m_settings.SaveSetting("NoActivityPeriod", std::to_string(NoActivityPeriod));
}

void UpdateScheduler::mnuNoActivityText_Click()
{
    const std::string answer =
        m_dialogs.input("Enter the text you wish to display\r\nWhen the log hasn't changed for x minutes.\r\n\r\n\r\n"
                        "You can change x in the next menu option\r\nThe default is 10 minutes.",
                        "Enter text display when no log activity.", m_settings.GetSetting("NoActivity", ""));
    NoActivityText = m_rules.shape(answer);
    m_settings.SaveSetting("NoActivity", NoActivityText);
}

} // namespace tv
