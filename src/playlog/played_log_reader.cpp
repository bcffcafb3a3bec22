#include "playlog/played_log_reader.h"

#include "shell/busy_scope.h"
#include "shell/date_text.h"
#include "shell/failure.h"
#include "shell/text.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

namespace tv {
namespace {

constexpr const char* kFailureTitle = "Failed in LatestInfo";
constexpr std::size_t kReadChunk = 64 * 1024;

// The lines of a text split on LF, from the last one back to the first; the
// empty text has no lines.
class LinesFromEnd final {
public:
    explicit LinesFromEnd(std::string_view text) : m_text(text), m_done(text.empty()) {}

    bool next(std::string_view& line)
    {
        if (m_done)
            return false;
        const std::size_t lf = m_text.rfind('\n');
        if (lf == std::string_view::npos) {
            line = m_text;
            m_done = true;
        } else {
            line = m_text.substr(lf + 1);
            m_text = m_text.substr(0, lf);
        }
        return true;
    }

private:
    std::string_view m_text;
    bool m_done;
};

std::string dayFileName(const platform::Clock& clock)
{
    return std::to_string(clock.localNow().day) + ".mlog";
}

int lastErrorOr(int fallback)
{
    return errno != 0 ? errno : fallback;
}

} // namespace

PlayedLogReader::PlayedLogReader(platform::Timer& tick, Label& logPath, MenuItem& cartwellPathItem, Settings& settings,
                                 ActivityLog& log, WindowWaits& waits, const platform::Clock& clock,
                                 platform::Dialogs& dialogs, RunState& run, const ProgramFolder& folder,
                                 const SongRules& rules)
    : m_logPath(logPath)
    , m_settings(settings)
    , m_log(log)
    , m_waits(waits)
    , m_clock(clock)
    , m_dialogs(dialogs)
    , m_run(run)
    , m_folder(folder)
    , m_tick(tick)
    , m_rules(rules)
{
    cartwellPathItem.onClick = [this] { mnuCartwellPath_Click(); };
}

void PlayedLogReader::setCartwellPath(const std::string& folder)
{
    m_cartwellPath = folder;
    rebuildPlayedLogPath();
    m_logPath.setCaption(m_playedLogPath);
    m_settings.SaveSetting("CartwellPath", folder);
}

void PlayedLogReader::rebuildPlayedLogPath()
{
    const platform::LocalDateTime today = m_clock.localNow();
    m_playedLogPath = (std::filesystem::path(m_cartwellPath) / "logs" / (std::to_string(today.day) + ".mlog")).string();
    m_playedLogDay = isoDay(today);
}

bool PlayedLogReader::FileExists(const std::filesystem::path& path)
{
    std::error_code error;
    static_cast<void>(std::filesystem::file_size(path, error));
    return !error;
}

void PlayedLogReader::markLogChanged()
{
    m_logLastChanged = m_clock.monotonicMs();
}

bool PlayedLogReader::LogChanged()
{
    if (!FileExists(m_playedLogPath))
        return false;
    std::error_code error;
    const auto length = static_cast<std::int64_t>(std::filesystem::file_size(m_playedLogPath, error));
    if (error) {
        showFailure(error.value(), error.message());
        return false;
    }
    if (length == m_lastLogSize)
        return false;
    markLogChanged();
    m_lastLogSize = length;
    return true;
}

std::string PlayedLogReader::LatestInfo(std::vector<std::string>* recentItems)
{
    if (m_inLatestInfo)
        return {};
    const BusyScope busy(m_inLatestInfo);
    m_latestSong.reset();

    if (!FileExists(m_playedLogPath)) {
        m_log.LogActivity("**PlayedLogPath Does Not exist!**");
        m_log.LogActivity("To repair, go to the configure menu...");
        m_log.LogActivity("And use Find/Change Cartwell Path.");
        m_log.LogActivity("If Cartwell is Running, waiting for mlog creation...");
        m_tick.setEnabled(true);
        return {};
    }

    // Nothing that goes wrong with a log (no memory for a hostile one, say)
    // may end the program: the log then gives no text, and nothing is published.
    try {
        const std::size_t recentLines = recentItems ? recentLineCount() : 0;
        // The end of the log is enough for the newest items: a log grows all day,
        // and reading it whole for every song would cost more with every song.
        int passedRejected = 0;
        for (std::uintmax_t window = kReadChunk;; window *= 2) {
            const std::optional<LogTail> log = readPlayedLog(window);
            if (!log) {
                if (recentItems)
                    recentItems->clear();
                return {};
            }
            const auto newest = newestAcceptedItem(log->bytes, passedRejected);
            const bool enough = newest && holdsLines(log->bytes, recentLines);
            if (!enough && log->from > 0 && !m_waits.Quitting)
                continue;
            if (newest) {
                const auto& [item, line] = *newest;
                const std::size_t offset = log->from + static_cast<std::size_t>(line.data() - log->bytes.data());
                m_latestSong = songOf(item, line, offset);
            }
            if (recentItems)
                *recentItems = recentItemsOf(log->bytes);
            if (!m_latestSong)
                return {};
            return m_latestSong->text();
        }
    } catch (const std::bad_alloc&) {
        reportReadFailure(ENOMEM, "Out of memory");
    } catch (const std::exception& failure) {
        reportReadFailure(0, failure.what());
    }
    if (recentItems)
        recentItems->clear();
    return {};
}

Song PlayedLogReader::songOf(const PlayedItem& item, std::string_view line, std::size_t offset) const
{
    Song song;
    song.loggedArtist = item.Artist;
    song.loggedTitle = item.Title;
    song.artist = song.loggedArtist;
    song.title = song.loggedTitle;
    // Artist and title are shaped each on its own, as they were read.
    m_rules.shapeInPlace(song.artist);
    m_rules.shapeInPlace(song.title);
    // Name by name into one text: a path of a million names makes no million strings.
    bool first = true;
    item.Categories.any([&song, &first](std::string_view name) {
        song.categories.append(first ? "" : "/").append(name);
        first = false;
        return false;
    });
    if (const std::optional<ClockTime> time = readLineTime(line)) {
        platform::LocalDateTime at{};
        std::sscanf(m_playedLogDay.c_str(), "%d-%d-%d", &at.year, &at.month, &at.day);
        at.hour = time->hour;
        at.minute = time->minute;
        at.second = time->second;
        song.start = at;
    }
    song.input = kInputName;
    song.identity = {m_playedLogPath, m_playedLogDay, offset, stableHash(line)};
    return song;
}

std::vector<Song> PlayedLogReader::songsBefore(const Song& newest,
                                                              std::optional<std::size_t> afterOffset) const
{
    std::vector<Song> songs;
    const PlayIdentity& place = newest.identity;
    if (place.source != m_playedLogPath || place.day != m_playedLogDay || (afterOffset && *afterOffset >= place.offset))
        return songs;
    try {
        std::ifstream in(place.source, std::ios::binary);
        const std::size_t from = afterOffset.value_or(0);
        if (!in.seekg(static_cast<std::streamoff>(from)))
            return songs;
        // Up to the end: the newest line's length is not kept, only its bytes' hash.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        if (afterOffset) {
            // The line at `afterOffset` itself is not one of them.
            const std::size_t lf = bytes.find('\n');
            if (lf == std::string::npos)
                return songs;
            start = lf + 1;
        }
        while (start <= bytes.size()) {
            const std::size_t lf = bytes.find('\n', start);
            const std::size_t offset = from + start;
            std::string_view line(bytes.data() + start, (lf == std::string::npos ? bytes.size() : lf) - start);
            if (offset == place.offset)
                return stableHash(line) == place.bytesHash ? songs : std::vector<Song>{};
            if (offset > place.offset || lf == std::string::npos)
                break;
            if (const PlayedItem item = readNewestItem(line); accepted(item))
                songs.push_back(songOf(item, line, offset));
            start = lf + 1;
        }
    } catch (const std::exception&) {
        // An unreadable log loses no play it was already told of; what lies between is left out.
    }
    return {};
}

std::optional<PlayedLogReader::LogTail> PlayedLogReader::readPlayedLog(std::uintmax_t window)
{
    errno = 0;
    std::ifstream in(m_playedLogPath, std::ios::binary);
    if (!in) {
        const int number = lastErrorOr(ENOENT);
        reportReadFailure(number, std::generic_category().message(number));
        return std::nullopt;
    }
    std::error_code unknownLength;
    const std::uintmax_t length = std::filesystem::file_size(m_playedLogPath, unknownLength);
    LogTail tail;
    if (!unknownLength && length > window) {
        tail.from = static_cast<std::size_t>(length - window);
        in.seekg(static_cast<std::streamoff>(tail.from));
    }
    // Read to the end rather than to the length seen before: the playout
    // system may append or truncate meanwhile. One read call normally
    // takes it all.
    std::string& bytes = tail.bytes;
    bytes.assign(unknownLength ? kReadChunk : length - tail.from + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + std::max(bytes.size(), kReadChunk));
        in.read(bytes.data() + filled, static_cast<std::streamsize>(bytes.size() - filled));
        filled += static_cast<std::size_t>(in.gcount());
        if (!in)
            break;
    }
    if (in.bad()) {
        const int number = lastErrorOr(EIO);
        reportReadFailure(number, std::generic_category().message(number));
        return std::nullopt;
    }
    bytes.resize(filled);
    if (!bytes.empty() && bytes.back() == '\n')
        bytes.pop_back();
    if (tail.from > 0) {
        // The first line may have begun before the window: only whole lines are kept.
        const std::size_t lf = bytes.find('\n');
        const std::size_t cut = lf == std::string::npos ? bytes.size() : lf + 1;
        bytes.erase(0, cut);
        tail.from += cut;
    }
    m_readFailureReported = false;
    return tail;
}

void PlayedLogReader::reportReadFailure(int number, const std::string& description)
{
    showFailure(number, description);
    // Once until the log reads again: the scheduler asks several times a second.
    if (m_readFailureReported)
        return;
    m_readFailureReported = true;
    m_log.LogActivity("**Unable to read the played log!** " + m_playedLogPath + ": " + description);
}

bool PlayedLogReader::accepted(const PlayedItem& item) const
{
    return !item.namesNothing() &&
           !item.Categories.any([this](std::string_view category) { return m_rules.isRejected(category); });
}

std::optional<std::pair<PlayedItem, std::string_view>> PlayedLogReader::newestAcceptedItem(std::string_view log,
                                                                                          int& passedRejected)
{
    LinesFromEnd lines(log);
    std::string_view line;
    int rejected = 0;
    while (!m_waits.Quitting && lines.next(line)) {
        PlayedItem item = readNewestItem(line);
        if (accepted(item))
            return std::pair{item, line};
        // Keeps the window responsive while a run of rejected items is skipped;
        // a line already passed over in a shorter end of the log is not waited on again.
        if (rejected++ < passedRejected)
            continue;
        m_waits.pass(passedRejected < kPausedRejectedLines ? kRejectedLinePauseMs : 0);
        ++passedRejected;
    }
    return std::nullopt;
}

std::size_t PlayedLogReader::recentLineCount() const
{
    try {
        return static_cast<std::size_t>(std::max(0, m_rules.SongHistoryCount() + 1));
    } catch (const Failure&) {
        return 0;
    }
}

bool PlayedLogReader::holdsLines(std::string_view log, std::size_t count)
{
    LinesFromEnd lines(log);
    std::string_view line;
    for (std::size_t held = 0; held < count; ++held)
        if (!lines.next(line))
            return false;
    return true;
}

std::vector<std::string> PlayedLogReader::recentItemsOf(std::string_view log) const
{
    std::vector<std::string> recent;
    int count = 0;
    try {
        count = m_rules.SongHistoryCount();
    } catch (const Failure&) {
        return recent; // a stored count that is no number gives no recent items
    }
    // The last count + 1 lines, walked newest first.
    LinesFromEnd lines(log);
    std::string_view line;
    for (int taken = 0; taken <= count && lines.next(line); ++taken) {
        const std::optional<PlayedItem> item = readHistoryItem(line);
        if (item && accepted(*item)) {
            std::string text = item->text();
            m_rules.shapeInPlace(text);
            recent.push_back(std::move(text));
        }
    }
    return recent;
}

void PlayedLogReader::showFailure(int number, const std::string& description) const
{
    if (!m_folder.diagnosticsOn())
        return;
    m_dialogs.message({std::to_string(number) + " " + description, kFailureTitle});
}

void PlayedLogReader::mnuCartwellPath_Click()
{
    if (m_run.refuseWhileUploading())
        return;
    platform::Dialogs& dialogs = m_dialogs;
    if (!m_cartwellPath.empty()) {
        const std::string prompt =
            "The Current CartwellPath is: \r\n" + m_cartwellPath + "\r\nDo you really want to change it?";
        const platform::Answer answer =
            dialogs.message({prompt, "Really Change Path?", platform::Buttons::YesNoCancel});
        if (answer != platform::Answer::Yes)
            return;
    }
    const std::optional<std::string> folder =
        dialogs.browseForFolder("Point Trackvane to the Cartwell folder on your system.",
                                "Trackvane needs to know where to look for the " + dayFileName(m_clock) + " file.");
    // The picker gives nothing, or an empty text, when cancelled.
    if (folder && !folder->empty())
        setCartwellPath(*folder);
}

} // namespace tv
