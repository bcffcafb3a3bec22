#include "history/play_history_browser.h"

#include "history/history_settings.h"
#include "history/report_days.h"
#include "history/report_output.h"
#include "shell/failure.h"
#include "shell/files.h"
#include "shell/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <sstream>

namespace tv::history {
namespace {

std::string durationText(std::int64_t seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

std::string targetsText(const std::vector<TargetOutcome>& outcomes)
{
    std::string taken;
    std::string missed;
    for (const TargetOutcome& outcome : outcomes) {
        std::string& list = outcome.published ? taken : missed;
        list += (list.empty() ? "" : ", ") + outcome.target;
    }
    if (missed.empty())
        return taken;
    return taken + (taken.empty() ? "" : "; ") + "not: " + missed;
}

bool holdsEveryWord(const PlayRecord& play, const std::string& filter)
{
    const std::array<const std::string*, 7> fields{&play.artist,     &play.title, &play.album,    &play.label,
                                                   &play.isrc,       &play.categories, &play.published};
    std::istringstream words(filter);
    for (std::string word; words >> word;)
        if (std::none_of(fields.begin(), fields.end(),
                         [&word](const std::string* field) { return text::containsIgnoreCase(*field, word); }))
            return false;
    return true;
}

} // namespace

PlayHistoryBrowser::PlayHistoryBrowser(MenuItem& menuItem, PlayHistory& history, const Settings& settings,
                                       const platform::Clock& clock)
    : m_menuItem(menuItem), m_history(history), m_settings(settings), m_clock(clock), m_first(today()),
      m_last(m_first)
{
    m_menuItem.setCaption("Play History...");
    m_menuItem.setEnabled(false);
    m_menuItem.onClick = [this] { mnuPlayHistory_Click(); };
}

void PlayHistoryBrowser::setWindow(PlayHistoryWindow& window)
{
    m_window = &window;
    m_menuItem.setEnabled(true);
}

void PlayHistoryBrowser::mnuPlayHistory_Click()
{
    if (!m_window)
        return;
    m_plays.clear();
    m_first = m_last = today();
    m_window->show(*this);
    // The plays of the days shown are not kept for the next time.
    m_plays.clear();
}

Day PlayHistoryBrowser::today() const
{
    return dayOf(m_clock.localNow());
}

std::string PlayHistoryBrowser::load(Day first, Day last)
{
    m_plays.clear();
    m_first = first;
    m_last = last;
    const long days = daysSpanned(first, last);
    if (days < 1)
        return "The last day comes before the first.";
    if (days > ReportDays::kMostDays)
        return "At most " + std::to_string(ReportDays::kMostDays) + " days can be shown at once.";
    PlayList found;
    try {
        m_history.withStore([&](HistoryStore& store) { found = store.plays(first, last); });
    } catch (const HistoryError& e) {
        return std::string("The play history cannot be read: ") + e.what();
    }
    m_plays = std::move(found.plays);
    if (found.unreadable.empty())
        return {};
    return std::to_string(found.unreadable.size()) + " kept plays cannot be read and are left out: " +
           found.unreadable.front() + (found.unreadable.size() > 1 ? " (and more)" : "");
}

std::vector<PlayRecord> PlayHistoryBrowser::matching(const std::string& filter) const
{
    std::vector<PlayRecord> plays;
    std::copy_if(m_plays.begin(), m_plays.end(), std::back_inserter(plays),
                 [&filter](const PlayRecord& play) { return holdsEveryWord(play, filter); });
    return plays;
}

std::vector<PlayRow> PlayHistoryBrowser::rows(const std::string& filter) const
{
    std::vector<PlayRow> rows;
    const std::vector<PlayRecord> plays = matching(filter);
    for (auto play = plays.rbegin(); play != plays.rend(); ++play) {
        const std::optional<std::int64_t> reached = listenersReached(*play);
        rows.push_back({dayText(play->start.local) + " " + timeText(play->start.local),
                        play->durationSeconds ? durationText(*play->durationSeconds) : std::string(),
                        cleanText(play->artist), cleanText(play->title), cleanText(play->album),
                        reached ? std::to_string(*reached) : std::string(), cleanText(targetsText(play->outcomes))});
    }
    return rows;
}

PlayHistoryBrowser::Export PlayHistoryBrowser::exportTo(const std::string& filter, ReportFormat format,
                                                        const std::filesystem::path& file) const
{
    std::ostringstream text;
    const ReportFigures figures = writeReport(text, format, matching(filter), reportService(m_settings));
    try {
        writeReportOutput(reportOutput(file, m_history.files()), text.view());
    } catch (const ReportOutputRefused& e) {
        return {false, e.what()};
    } catch (const Failure& e) {
        return {false, "The report cannot be written to " + file.string() + ": " + e.description()};
    }
    std::string message = std::to_string(figures.plays) + " plays written to " + file.string() + ".";
    if (format == ReportFormat::SoundExchange && figures.withoutListeners > 0)
        message += '\n' + std::to_string(figures.withoutListeners) + " of them have no listener figure and are "
                   "reported with 0 performances.";
    return {true, message};
}

std::string PlayHistoryBrowser::exportName(ReportFormat format) const
{
    return defaultReportName(format, reportService(m_settings), m_first, m_last);
}

} // namespace tv::history
