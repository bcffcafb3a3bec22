#include "input/source_input.h"

#include "shell/date_text.h"
#include "shell/failure.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tv {

SourceInput::SourceInput(std::string name, std::unique_ptr<SongSource> source, const SongRules& rules,
                         ActivityLog& log, const platform::Clock& clock)
    : m_name(std::move(name)), m_source(std::move(source)), m_rules(rules), m_log(log), m_clock(clock)
{
}

void SourceInput::start()
{
    // Loading the settings again starts nothing twice.
    if (std::exchange(m_started, true))
        return;
    m_source->start(*this);
}

bool SourceInput::changed()
{
    return std::exchange(m_changed, false);
}

std::string SourceInput::latestInfo(std::vector<std::string>* recentItems)
{
    if (recentItems) {
        recentItems->assign(m_recent.begin(), m_recent.end());
        int count = 0;
        try {
            count = m_rules.SongHistoryCount();
        } catch (const Failure&) {
            recentItems->clear(); // a stored count that is no number gives no recent items
        }
        // The newest item and the count before it, as the played log gives them.
        if (recentItems->size() > static_cast<std::size_t>(count) + 1)
            recentItems->resize(static_cast<std::size_t>(count) + 1);
    }
    return m_latest ? m_latest->text() : std::string();
}

std::vector<Song> SourceInput::songsBefore(const Song& newest, std::optional<std::size_t>)
{
    const auto at = std::find_if(m_unhanded.begin(), m_unhanded.end(),
                                 [&newest](const Song& song) { return song.identity == newest.identity; });
    if (at == m_unhanded.end())
        return {};
    std::vector<Song> before(std::make_move_iterator(m_unhanded.begin()), std::make_move_iterator(at));
    m_unhanded.erase(m_unhanded.begin(), at + 1);
    return before;
}

bool SourceInput::awaitReading(WindowWaits& waits, const TimeLimit& limit)
{
    if (!m_source->readsOnItsOwn())
        return false;
    waits.until([this] { return m_latest.has_value(); }, 20, limit);
    return true;
}

std::string SourceInput::caption(const platform::LocalDateTime&) const
{
    std::string text = "Input: " + m_name + " (" + (m_state.connected ? "" : "waiting: ") + m_state.detail + ")";
    if (m_lastUpdate)
        text += "               Last Updated: " + generalDate(*m_lastUpdate);
    return text;
}

bool SourceInput::samePlay(const IncomingSong& song) const
{
    if (!m_latest)
        return false;
    if (!song.playKey.empty() || !m_latestKey.empty())
        return song.playKey == m_latestKey;
    return song.artist == m_latest->loggedArtist && song.title == m_latest->loggedTitle;
}

Song SourceInput::songOf(const IncomingSong& incoming)
{
    Song song;
    song.loggedArtist = incoming.artist;
    song.loggedTitle = incoming.title;
    song.artist = m_rules.shape(incoming.artist);
    song.title = m_rules.shape(incoming.title);
    song.categories = incoming.category;
    song.album = {incoming.album, incoming.label, incoming.isrc};
    song.durationMs = incoming.lengthMs;
    const platform::LocalDateTime now = m_clock.localNow();
    song.start = incoming.start.value_or(now);
    song.input = m_name;
    // A play the source names is the same play in every run and process; one it does not name is a play of
    // its own each time it arrives.
    const std::string key = incoming.playKey.empty()
                                ? song.text() + "@" + std::to_string(m_clock.wallNow().utcMs) + "#" +
                                      std::to_string(++m_plays)
                                : incoming.playKey;
    song.identity = {m_name, isoDay(*song.start), 0, stableHash(key)};
    return song;
}

void SourceInput::deliver(IncomingSong song)
{
    if (song.title.empty() && song.artist.empty())
        return;
    // The category list filters the source's category as one name, "/" and all.
    if (!song.category.empty() && m_rules.isRejected(song.category))
        return;
    if (samePlay(song))
        return;
    m_latest = songOf(song);
    m_latestKey = song.playKey;
    // A burst of plays keeps its newest ones for the history; the servers only ever get the newest.
    constexpr std::size_t kMostUnhanded = 1024;
    m_unhanded.push_back(*m_latest);
    if (m_unhanded.size() > kMostUnhanded)
        m_unhanded.pop_front();
    m_recent.push_front(m_latest->text());
    // The recent items never need more than the longest count the settings allow.
    constexpr std::size_t kMostRecent = 32768;
    if (m_recent.size() > kMostRecent)
        m_recent.pop_back();
    m_changed = true;
    markChanged();
    m_lastUpdate = m_clock.localNow();
    arrived.tell();
}

void SourceInput::endPlay()
{
    if (!m_latest)
        return;
    markChanged();
    ended.tell();
}

void SourceInput::stateChanged(const SourceState& state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_log.LogActivity("Input " + m_name + ": " + state.detail);
    captionChanged.tell();
}

} // namespace tv
