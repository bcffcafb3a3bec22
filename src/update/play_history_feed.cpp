#include "update/play_history_feed.h"

#include <algorithm>

namespace tv {
namespace {

// As many as the recorder keeps for late outcomes.
constexpr std::size_t kMostPlays = 8;

std::string serverTarget(int serverIndex)
{
    return "Server " + std::to_string(serverIndex + 1);
}

// The play as the history keeps it: artist and title as the input spells them, with what it told besides.
history::PlaySeen seenOf(const Song& song)
{
    return {song.loggedArtist,
            song.loggedTitle,
            song.categories,
            song.start,
            song.identity.day + " " + song.identity.source,
            static_cast<std::int64_t>(song.identity.offset),
            song.identity.bytesHash,
            song.album.album,
            song.album.label,
            song.album.isrc,
            song.durationMs};
}

} // namespace

PlayHistoryFeed::PlayHistoryFeed(history::PlayRecorder& recorder, PlayoutInput& input,
                                 const StreamingServers& servers)
    : m_recorder(recorder), m_input(input), m_servers(servers)
{
}

void PlayHistoryFeed::runPublishes(const RunPublished& run)
{
    if (run.custom || !run.song) {
        m_recorder.playEnded();
        m_playing = false;
        return;
    }
    if (!followLog(*run.song, run.text))
        return;
    // Only the latest runs' stages can still tell their outcome: one runs at a time, newest last.
    std::set<std::uint64_t>& runs = m_plays.back().runs;
    runs.insert(run.run);
    while (runs.size() > kMostPlays)
        runs.erase(runs.begin());
}

void PlayHistoryFeed::itemAlreadyOut(const Song& song)
{
    followLog(song, song.text());
}

bool PlayHistoryFeed::followLog(const Song& song, const std::string& text)
{
    if (song.identity != m_lastLine) {
        // The lines the log gained since the last one seen, or all of it before the first: each is a play.
        const bool sameLog =
            m_lastLine && m_lastLine->source == song.identity.source && m_lastLine->day == song.identity.day;
        const std::optional<std::size_t> after = sameLog ? std::optional(m_lastLine->offset) : std::nullopt;
        const bool firstLook = !m_lastLine;
        for (const Song& missed : m_input.songsBefore(song, after))
            m_recorder.playBegan(seenOf(missed), "", history::PlayRecorder::Seen::Late);
        m_lastLine = song.identity;
        const auto seen = firstLook ? history::PlayRecorder::Seen::Playing : history::PlayRecorder::Seen::Beginning;
        m_plays.push_back({m_recorder.playBegan(seenOf(song), text, seen), {}, {}});
        if (m_plays.size() > kMostPlays)
            m_plays.pop_front();
        m_playing = true;
    }
    return m_playing;
}

void PlayHistoryFeed::turnEnded(int serverIndex, ServerOutcome result, std::uint64_t run)
{
    Play* play = ofRun(run);
    if (play == nullptr)
        return;
    const std::string address = m_servers.row(serverIndex).address;
    const std::string& failure = m_servers.turnFailure(serverIndex);
    outcome(*play, serverTarget(serverIndex), result == ServerOutcome::Succeeded,
            failure.empty() ? address : address + ": " + failure);
}

void PlayHistoryFeed::stageOutcome(std::uint64_t run, const std::string& target, bool published,
                                   const std::string& detail)
{
    if (Play* play = ofRun(run))
        outcome(*play, target, published, detail);
}

void PlayHistoryFeed::albumFacts(std::uint64_t run, const AlbumFacts& facts)
{
    if (const Play* play = ofRun(run))
        m_recorder.albumInfoFound(play->id, facts.album, facts.label, facts.isrc);
}

void PlayHistoryFeed::streamSet(int serverIndex, const StreamPanel& panel)
{
    if (panel.state == StreamPanel::State::Counted)
        m_recorder.listenersRead(serverIndex + 1, panel.listeners);
}

void PlayHistoryFeed::serviceSet(const ServiceFigures& figures)
{
    m_recorder.serviceListenersRead(figures.listeners);
}

PlayHistoryFeed::Play* PlayHistoryFeed::ofRun(std::uint64_t run)
{
    const auto play = std::find_if(m_plays.begin(), m_plays.end(), [run](const Play& p) { return p.runs.contains(run); });
    return play == m_plays.end() ? nullptr : &*play;
}

void PlayHistoryFeed::outcome(Play& play, const std::string& target, bool published, const std::string& detail)
{
    if (play.taken.contains(target))
        return;
    if (published)
        play.taken.insert(target);
    m_recorder.targetOutcome(play.id, target, published, detail);
}

} // namespace tv
