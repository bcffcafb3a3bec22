/*
 * Tests produceReport: where the report goes, what reaches standard output and error, and the exit
 * code. ProduceReport runs two plays from an in-memory store through standard output, a
 * default-named file in a folder, a replaced file and two failures. In ReportOutputs, each Output
 * row has make() build something at "out" beside a real SQLite history. The test snapshots the
 * folder without following links, runs the report, and requires that only the report's own file
 * changed and that the history still holds both plays. Rows aimed at the history, its companion
 * files or the journal, directly or through links, must end with exit code 2 and nothing written.
 */
#include "history/report_command.h"

#include "history/play_journal.h"
#include "history/sqlite_history_store.h"
#include "history_fakes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

namespace tv::history {
namespace {

using namespace std::chrono;

// The whole month, which the default name below spells as 20261201_20261231.
constexpr Day kFirst{year{2026}, December, day{1}};
constexpr Day kLast{year{2026}, December, day{31}};

// Two plays of a December evening, the second counted by no stream.
std::vector<PlayRecord> eveningPlays()
{
    PlayRecord heard;
    heard.id = "a";
    heard.start = startAt(platform::LocalDateTime{2026, 12, 12, 21, 0, 0}, 0);
    heard.artist = "Nora Vale";
    heard.title = "Harbour Lights";
    // The SoundExchange line checked below ends with 6 from these figures.
    heard.listeners = {{0, 4, 6}};
    // A copy with a new id and no listener figures, so 1 of the 2 plays draws the warning.
    PlayRecord unheard = heard;
    unheard.id = "b";
    unheard.listeners.clear();
    return {heard, unheard};
}

class ProduceReport : public ::testing::Test {
protected:
    ProduceReport()
    {
        // Fills both the map by id and the order list of the fake store.
        for (const PlayRecord& play : eveningPlays()) {
            store.kept[play.id] = play;
            store.order.push_back(play.id);
        }
    }

    int produce(ReportFormat format, const std::filesystem::path& output = {})
    {
        // No output path means standard output; the empty braces give no history or journal paths,
        // which ReportOutputs fills in.
        return produceReport({kFirst, kLast, format, output, {}}, store, {"KQFN", "B"}, out, err);
    }

    test::MemoryHistoryStore store;
    ::tv::test::TempFolder folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ProduceReport, PrintsToStandardOutputAndWarnsOfPlaysWithoutListeners)
{
    // Exit code 0, and the warning counts 1 of 2 because the second play has no listeners.
    EXPECT_EQ(produce(ReportFormat::SoundExchange), 0);
    EXPECT_NE(out.str().find("KQFN\tB\tNora Vale\tHarbour Lights\t\t\t\t6\r\n"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "Warning: 1 of 2 plays have no listener figure and are reported with 0 performances\n");
}

TEST_F(ProduceReport, AFolderTakesTheReportUnderItsDefaultName)
{
    // Given a folder, the report gets a name built from KQFN, the first and last day and B, and
    // nothing goes to standard output.
    EXPECT_EQ(produce(ReportFormat::SoundExchange, folder.path()), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(folder.read("KQFN20261201_20261231_B.txt").find("\tHarbour Lights\t"), std::string::npos);
    EXPECT_NE(err.str().find("2 plays written to " + (folder / "KQFN20261201_20261231_B.txt").string()),
              std::string::npos);
}

TEST_F(ProduceReport, AFileIsReplacedWhole)
{
    // The older text is longer than the new report, so any leftover tail would show the file was
    // not replaced whole.
    folder.write("december.csv", "an older report that was much longer than the new one");
    EXPECT_EQ(produce(ReportFormat::Csv, folder / "december.csv"), 0);
    EXPECT_TRUE(folder.read("december.csv").starts_with("date,start_time,"));
    EXPECT_EQ(folder.read("december.csv").find("older"), std::string::npos);
    EXPECT_EQ(err.str().find("Warning"), std::string::npos) << "only SoundExchange counts performances";
}

TEST_F(ProduceReport, AStoreOrAFileThatFailsGivesOne)
{
    // A path under a missing folder gives exit code 1, as does a store that fails below.
    EXPECT_EQ(produce(ReportFormat::Csv, folder / "no such folder" / "r.csv"), 1);
    EXPECT_NE(err.str().find("The report cannot be written to "), std::string::npos) << err.str();

    // The fake store now fails with this message; err is cleared so the next check sees only the
    // new line.
    store.failure = "file is not a database";
    err.str("");
    EXPECT_EQ(produce(ReportFormat::Csv), 1);
    EXPECT_EQ(err.str(), "The play history cannot be read: file is not a database\n");
    EXPECT_EQ(out.str(), "");
}

// What a test makes at "out" in its folder before the report, beside the play history, which is
// program/history.sqlite there.
enum class Made {
    Nothing,
    File,          // an older report, readable by its owner and group only
    Folder,
    LinkToFile,    // to old.csv, an older report
    LinkToNoFile,  // to new.csv, which does not exist yet
    Pipe,          // with a reader
    Terminal,      // a pseudo-terminal (a character device), read at its other end; not at "out"
    Socket,
    // A symbolic link and a hard link to the history, which must both be recognised as the
    // history.
    LinkToHistory,
    HardLinkToHistory,
    LinkToNoWal,       // to the history's write-ahead log, which does not exist now
    HistoryBehindLink, // program/history.sqlite is a link to data/real.sqlite
};

struct Output {
    const char* name;
    Made made;
    std::string output; // in the folder; "{terminal}" is the terminal's device
    int exitCode;
    std::string report; // the file in the folder that holds the report afterwards; "{reader}" the reader's end
};

// Lets GoogleTest name a row by its name alone in failure messages.
void PrintTo(const Output& o, std::ostream* os)
{
    *os << o.name;
}

// What a folder holds, links not followed: enough to see any file replaced, made or turned into another kind.
struct Entry {
    std::filesystem::file_type type;
    std::filesystem::perms perms;
    // snapshot() takes 1 for a symbolic link, so only real files can show an extra hard link.
    std::uintmax_t links;
    std::filesystem::path target; // of a symbolic link

    // The defaulted comparison makes whole snapshots comparable field by field.
    friend bool operator==(const Entry&, const Entry&) = default;
};

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "type " << static_cast<int>(e.type) << ", mode " << std::oct << static_cast<unsigned>(e.perms) << std::dec
        << ", " << e.links << " names" << (e.target.empty() ? "" : ", to " + e.target.string());
}

class ReportOutputs : public ::testing::TestWithParam<Output> {
protected:
    ReportOutputs()
    {
        std::filesystem::create_directory(folder / "program");
        // Writes the two plays into a real SQLite history, then renders their CSV report in memory
        // as the text each successful output must hold.
        SqliteHistoryStore(history(), "KQFN").write(eveningPlays());
        std::ostringstream text;
        writeReport(text, ReportFormat::Csv, eveningPlays(), {"KQFN", "B"});
        expected = text.str();
    }
    ~ReportOutputs() override
    {
        // Closes the pipe or pseudo-terminal ends that make() opened; -1 means none was opened.
        for (const int fd : {reader, terminal})
            if (fd >= 0)
                ::close(fd);
    }

    std::filesystem::path history() const { return folder / "program/history.sqlite"; }
    std::filesystem::path journal() const { return folder / "program" / PlayJournal::kFileName; }

    void make(Made made)
    {
        namespace fs = std::filesystem;
        const fs::path out = folder / "out";
        switch (made) {
        case Made::Nothing:
            break;
        case Made::File:
            folder.write("out", "an older report that was much longer than the new one");
            // Mode 640, which a replaced report must keep, as the snapshot comparison checks.
            fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            break;
        case Made::Folder:
            fs::create_directory(out);
            break;
        case Made::LinkToFile:
            folder.write("old.csv", "an older report that was much longer than the new one");
            // A relative target resolves from the link's own folder, here the test folder.
            fs::create_symlink("old.csv", out);
            break;
        case Made::LinkToNoFile:
            fs::create_symlink("new.csv", out);
            break;
        case Made::Pipe:
            ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0) << std::strerror(errno);
            // Opening the read end nonblocking first gives the FIFO a reader, so the report's open
            // for writing neither fails nor waits for one.
            reader = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0) << std::strerror(errno);
            break;
        case Made::Terminal: {
            // The master end becomes the reader, so readerText() gets what the report writes to
            // the device named by ptsname.
            reader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(reader, 0) << std::strerror(errno);
            ASSERT_EQ(::grantpt(reader), 0);
            ASSERT_EQ(::unlockpt(reader), 0);
            terminalName = ::ptsname(reader);
            // Held open so the terminal stays up after the report closes it, and raw so it passes bytes as they are.
            terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(terminal, 0) << std::strerror(errno);
            termios mode{};
            ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
            ::cfmakeraw(&mode);
            ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &mode), 0);
            break;
        }
        case Made::Socket: {
            // Binding leaves a socket file at out, which stays after the descriptor is closed.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(fd, 0) << std::strerror(errno);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // sun_path must hold the path and its terminating null.
            ASSERT_LT(out.string().size(), sizeof(address.sun_path));
            std::strcpy(address.sun_path, out.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
                << std::strerror(errno);
            ::close(fd);
            break;
        }
        case Made::LinkToHistory:
            fs::create_symlink("program/history.sqlite", out);
            break;
        case Made::HardLinkToHistory:
            fs::create_hard_link(history(), out);
            break;
        case Made::LinkToNoWal:
            // A dangling link to the write-ahead log, which opening it for writing would create.
            fs::create_symlink("program/history.sqlite-wal", out);
            break;
        case Made::HistoryBehindLink:
            // The history becomes a link to data/real.sqlite, so that database's companion files
            // sit in data/ and must be kept from the report too.
            fs::create_directory(folder / "data");
            fs::rename(history(), folder / "data/real.sqlite");
            fs::create_symlink("../data/real.sqlite", history());
            break;
        }
    }

    std::map<std::string, Entry> snapshot() const
    {
        namespace fs = std::filesystem;
        std::map<std::string, Entry> entries;
        // Descends into out when it is a folder; links to folders are not followed by default.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
            const fs::file_status status = entry.symlink_status();
            const bool link = fs::is_symlink(status);
            // Keys are paths relative to the folder, e.g. program/history.sqlite; links take a
            // fixed count of 1, since hard_link_count would follow them.
            entries[entry.path().lexically_relative(folder.path()).string()] = {
                status.type(), status.permissions(), link ? 1 : entry.hard_link_count(),
                link ? fs::read_symlink(entry.path()) : fs::path()};
        }
        return entries;
    }

    // What reached the reader's end: the whole report, or what came before the bound on waiting.
    std::string readerText() const
    {
        std::string text;
        char buffer[4096];
        pollfd ready{reader, POLLIN, 0};
        // Stops once the whole report has arrived, when 10 seconds pass with nothing to read, or
        // when read returns 0 or fails.
        while (text.size() < expected.size() && ::poll(&ready, 1, 10'000) == 1) {
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

    ::tv::test::TempFolder folder;
    std::string expected; // the report of the two plays
    int reader = -1;
    int terminal = -1;
    std::string terminalName;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_P(ReportOutputs, WritesWhereItIsToldAndNeverOverTheHistory)
{
    const Output& row = GetParam();
    make(row.made);
    // An ASSERT inside make() returns only from make(), so a fatal failure there has to end the
    // test here.
    if (HasFatalFailure())
        return;
    // The terminal row names the pseudo-terminal device itself; every other row names a path under
    // the folder.
    const std::filesystem::path output =
        row.output == "{terminal}" ? std::filesystem::path(terminalName) : folder / row.output;
    // Taken after make(), so only what the report itself does counts.
    const std::map<std::string, Entry> before = snapshot();

    int status = -1;
    {
        // The store is destroyed before the checks, so the history is closed when it is opened
        // again below.
        SqliteHistoryStore store(history(), "KQFN");
        // The history and journal paths are the files the report must never write over, whatever
        // path leads to them.
        status = produceReport({kFirst, kLast, ReportFormat::Csv, output, {history(), journal()}}, store,
                               {"KQFN", "B"}, out, err);
    }

    EXPECT_EQ(status, row.exitCode) << err.str();
    // Exit code 2 must name the output with a reason, and any other code must report the two plays
    // written there.
    EXPECT_NE(err.str().find(row.exitCode == 2 ? "The report is not written to " + output.string() + ": "
                                               : "2 plays written to " + output.string()),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
    std::map<std::string, Entry> after = snapshot();
    // Pipe and terminal rows check the bytes read at the other end instead of a file.
    if (row.report == "{reader}") {
        EXPECT_EQ(readerText(), expected);
    } else if (!row.report.empty()) {
        EXPECT_EQ(folder.read(row.report), expected);
        ASSERT_TRUE(after.contains(row.report));
        EXPECT_EQ(after[row.report].type, std::filesystem::file_type::regular);
        // A file the report newly made is dropped from after, so a new file is allowed while any
        // other change, including a lost mode, fails the comparison.
        if (!before.contains(row.report))
            after.erase(row.report);
    }
    EXPECT_EQ(after, before) << "only the report's own file may change";
    // Opening the history again must still find both plays.
    EXPECT_EQ(SqliteHistoryStore(history(), "KQFN").plays(kFirst, kLast).plays.size(), 2u);
}

// Each row is named by its name field, e.g.
// Outputs/ReportOutputs.WritesWhereItIsToldAndNeverOverTheHistory/APipeWithAReader; rows with exit
// code 2 expect no report anywhere.
INSTANTIATE_TEST_SUITE_P(
    Outputs, ReportOutputs,
    ::testing::Values(
        Output{"TheHistory", Made::Nothing, "program/history.sqlite", 2, ""},
        Output{"TheHistoryByAnotherSpelling", Made::Nothing, "program/../program/./history.sqlite", 2, ""},
        Output{"ItsWriteAheadLog", Made::Nothing, "program/history.sqlite-wal", 2, ""},
        Output{"ItsSharedMemory", Made::Nothing, "program/history.sqlite-shm", 2, ""},
        Output{"ItsRollbackJournal", Made::Nothing, "program/history.sqlite-journal", 2, ""},
        Output{"TheJournalOfWaitingPlays", Made::Nothing, "program/history-journal.jsonl", 2, ""},
        Output{"ALinkToTheHistory", Made::LinkToHistory, "out", 2, ""},
        Output{"AHardLinkToTheHistory", Made::HardLinkToHistory, "out", 2, ""},
        Output{"ALinkToItsWriteAheadLog", Made::LinkToNoWal, "out", 2, ""},
        Output{"TheLogOfTheFileTheHistoryLinksTo", Made::HistoryBehindLink, "data/real.sqlite-wal", 2, ""},
        Output{"ASocket", Made::Socket, "out", 2, ""},
        Output{"APipeWithAReader", Made::Pipe, "out", 0, "{reader}"},
        Output{"ATerminal", Made::Terminal, "{terminal}", 0, "{reader}"},
        Output{"ALinkToAFile", Made::LinkToFile, "out", 0, "old.csv"},
        Output{"ALinkToNoFileYet", Made::LinkToNoFile, "out", 0, "new.csv"},
        Output{"AFolder", Made::Folder, "out", 0, "out/plays_20261201_20261231.csv"},
        Output{"AFileKeepsItsMode", Made::File, "out", 0, "out"},
        Output{"NoFileYet", Made::Nothing, "out", 0, "out"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv::history
