#pragma once

#include "input/playout_input.h"
#include "input/song_source.h"
#include "platform/clock.h"
#include "playlog/song_rules.h"
#include "shell/activity_log.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace tv {

// Another playout system as the input: its source hands songs in, and this side makes each the program's song
// value (the category list, the song rules), tells a new play from the same one told again, keeps the recent
// items, and tells the source's state in the activity log once per change.
class SourceInput final : public PlayoutInput, private SongSink {
public:
    // `name` is the setting's value ("rivendell", "file", ...).
    SourceInput(std::string name, std::unique_ptr<SongSource> source, const SongRules& rules, ActivityLog& log,
                const platform::Clock& clock);

    void start() override;
    bool changed() override;
    std::string latestInfo(std::vector<std::string>* recentItems) override;
    const std::optional<Song>& latestSong() const override { return m_latest; }
    bool busy() const override { return false; }
    std::optional<std::int64_t> lastChanged() const override { return m_lastChanged; }
    void markChanged() override { m_lastChanged = m_clock.monotonicMs(); }
    std::vector<Song> songsBefore(const Song& newest, std::optional<std::size_t> afterOffset) override;
    bool awaitReading(WindowWaits& waits, const TimeLimit& limit) override;
    bool readsFrom(std::string_view serverAddress, std::string_view mount) const override
    {
        return m_source->readsFrom(serverAddress, mount);
    }
    std::string caption(const platform::LocalDateTime& now) const override;

    const SourceState& state() const { return m_state; }

private:
    void deliver(IncomingSong song) override;
    void endPlay() override;
    void stateChanged(const SourceState& state) override;

    bool samePlay(const IncomingSong& song) const;
    Song songOf(const IncomingSong& incoming);

    std::string m_name;
    std::unique_ptr<SongSource> m_source;
    const SongRules& m_rules;
    ActivityLog& m_log;
    const platform::Clock& m_clock;
    std::optional<Song> m_latest;
    std::string m_latestKey;
    std::deque<std::string> m_recent; // newest first
    // The plays delivered, oldest first, that the play history has not yet been handed.
    std::deque<Song> m_unhanded;
    std::optional<std::int64_t> m_lastChanged;
    std::optional<platform::LocalDateTime> m_lastUpdate;
    std::uint64_t m_plays = 0;
    bool m_changed = false;
    bool m_started = false;
    SourceState m_state{false, "starting"};
};

} // namespace tv
