#pragma once

#include "history/play_history.h"
#include "history/report_formats.h"
#include "platform/clock.h"
#include "shell/controls.h"
#include "shell/settings.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tv::history {

class PlayHistoryBrowser;

// The "Play History..." window, which the platform's side draws.
class PlayHistoryWindow {
public:
    virtual ~PlayHistoryWindow() = default;
    // Shows the window until the operator closes it. It asks `browser` for the plays of the days the operator
    // picks (today's first), lists the rows the filter leaves, and exports them.
    virtual void show(PlayHistoryBrowser& browser) = 0;
};

// One play as the window lists it, every text UTF-8.
struct PlayRow {
    std::string start;     // "2026-12-12 21:05:03"
    std::string duration;  // "3:30"; empty while the play lasts
    std::string artist;
    std::string title;
    std::string album;
    std::string listeners; // the listeners reached; empty when no stream counted any
    std::string targets;   // "Server 1, Web pages; not: Server 2"
    friend bool operator==(const PlayRow&, const PlayRow&) = default;
};

// What the "Play History..." window shows and does: the plays of a range of days, newest first, narrowed by a
// filter, and the export of what it lists in the report formats.
class PlayHistoryBrowser final {
public:
    struct Export {
        bool written = false;
        std::string message; // for the operator: where it went and any warning, or why it failed
    };

    // Names the menu item and takes its clicks.
    PlayHistoryBrowser(MenuItem& menuItem, PlayHistory& history, const Settings& settings,
                       const platform::Clock& clock);

    // The window the menu item opens; the item is greyed until there is one.
    void setWindow(PlayHistoryWindow& window);
    void mnuPlayHistory_Click();

    Day today() const;
    // Reads the plays that began on the local days from `first` to `last`, both included; why none could be read
    // (days reversed or more than a report takes, or the history failed) or which could not and are left out,
    // or empty. Reading waits for the write
    // the history is doing, if any.
    std::string load(Day first, Day last);
    // The loaded plays that hold each word of `filter` (in any letter case) in their artist, title, album,
    // label, ISRC, categories or published text, newest first.
    std::vector<PlayRow> rows(const std::string& filter) const;
    // The plays rows(filter) lists, as a report in `format` (oldest first, as every report is), into `file`,
    // which is replaced in one step.
    Export exportTo(const std::string& filter, ReportFormat format, const std::filesystem::path& file) const;
    // The file name the export proposes: the report's own for the loaded days.
    std::string exportName(ReportFormat format) const;

private:
    std::vector<PlayRecord> matching(const std::string& filter) const;

    MenuItem& m_menuItem;
    PlayHistory& m_history;
    const Settings& m_settings;
    const platform::Clock& m_clock;
    PlayHistoryWindow* m_window = nullptr;
    std::vector<PlayRecord> m_plays; // oldest first
    Day m_first;
    Day m_last;
};

} // namespace tv::history
