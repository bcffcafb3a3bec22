#include "playlog/played_log_reader.h"

#include "shell/failure.h"
#include "shell/text.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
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

PlayedLogReader::PlayedLogReader(platform::Timer& tick, WindowControls& ui, Settings& settings, ActivityLog& log,
                                 WindowWaits& waits, const platform::Clock& clock, platform::Dialogs& dialogs,
                                 RunState& run, const ProgramFolder& folder, const SongRules& rules)
    : m_ui(ui)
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
    ui.mnuCartwellPath.onClick = [this] { mnuCartwellPath_Click(); };
}

void PlayedLogReader::setCartwellPath(const std::string& folder)
{
    m_cartwellPath = folder;
    rebuildPlayedLogPath();
    m_ui.lbllogpath.setCaption(m_playedLogPath);
    m_settings.SaveSetting("CartwellPath", folder);
}

void PlayedLogReader::rebuildPlayedLogPath()
{
    m_playedLogPath = (std::filesystem::path(m_cartwellPath) / "logs" / dayFileName(m_clock)).string();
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
    m_inLatestInfo = true;
    struct ClearGuard {
        bool& flag;
        ~ClearGuard() { flag = false; }
    } clearGuard{m_inLatestInfo};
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
        const std::optional<std::string> log = readPlayedLog();
        if (!log) {
            if (recentItems)
                recentItems->clear();
            return {};
        }
        const auto newest = newestAcceptedItem(*log);
        if (recentItems)
            *recentItems = recentItemsOf(*log);
        if (!newest)
            return {};
        const auto& [item, line] = *newest;
        // Artist and title are shaped each on its own, as they were read.
        std::string text = item.text();
        m_rules.shapeInPlace({text.data(), item.Artist.size()});
        m_rules.shapeInPlace({text.data() + text.size() - item.Title.size(), item.Title.size()});
        // Name by name into one text: a path of a million names makes no million strings.
        std::string categories;
        bool first = true;
        item.Categories.any([&categories, &first](std::string_view name) {
            categories.append(first ? "" : "/").append(name);
            first = false;
            return false;
        });
        m_latestSong = Song{text.substr(0, item.Artist.size()), text.substr(text.size() - item.Title.size()),
                            std::move(categories),
                            {m_playedLogPath, static_cast<std::size_t>(line.data() - log->data()),
                             std::hash<std::string_view>{}(line)}};
        return text;
    } catch (const std::bad_alloc&) {
        reportReadFailure(ENOMEM, "Out of memory");
    } catch (const std::exception& failure) {
        reportReadFailure(0, failure.what());
    }
    if (recentItems)
        recentItems->clear();
    return {};
}

std::optional<std::string> PlayedLogReader::readPlayedLog()
{
    errno = 0;
    std::ifstream in(m_playedLogPath, std::ios::binary);
    if (!in) {
        const int number = lastErrorOr(ENOENT);
        reportReadFailure(number, std::generic_category().message(number));
        return std::nullopt;
    }
    // Read to the end rather than to the length seen before: the playout
    // system may append or truncate meanwhile. One read call normally
    // takes it all.
    std::error_code unknownLength;
    const std::uintmax_t length = std::filesystem::file_size(m_playedLogPath, unknownLength);
    std::string bytes(unknownLength ? kReadChunk : length + 1, '\0');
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
    m_readFailureReported = false;
    return bytes;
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

std::optional<std::pair<PlayedItem, std::string_view>> PlayedLogReader::newestAcceptedItem(std::string_view log)
{
    LinesFromEnd lines(log);
    std::string_view line;
    int rejected = 0;
    while (!m_waits.Quitting && lines.next(line)) {
        PlayedItem item = readNewestItem(line);
        if (accepted(item))
            return std::pair{item, line};
        // Keeps the window responsive while a run of rejected items is skipped.
        m_waits.pass(rejected < kPausedRejectedLines ? kRejectedLinePauseMs : 0);
        ++rejected;
    }
    return std::nullopt;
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
