// The SQLite store on files that are not what it wrote, or that it cannot write: it says what is wrong, leaves
// the file as it found it, and writes again once it can. Through the recorder no play is lost or doubled.
#include "history/play_recorder.h"
#include "history/sqlite_history_store.h"

#include "history_fakes.h"

#include "fake_event_loop.h"
#include "fake_timer.h"
#include "log_recorder.h"
#include "small_file_system.h"
#include "temp_folder.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace tv::history {
namespace {

using namespace std::chrono;

const Day kDay{year{2026}, December, day{12}};

std::vector<PlayRecord> playsNamed(const std::string& prefix, int count)
{
    std::vector<PlayRecord> plays;
    for (int i = 0; i < count; ++i) {
        PlayRecord play;
        play.id = prefix + std::to_string(i);
        play.start = startAt(platform::LocalDateTime{2026, 12, 12, 21, i / 60 % 60, i % 60}, 0);
        play.artist = "Nora Vale";
        play.title = std::string(200, 'x');
        plays.push_back(play);
    }
    return plays;
}

// Another program's connection to the same file.
class OtherConnection final {
public:
    explicit OtherConnection(const std::filesystem::path& file) { sqlite3_open(file.c_str(), &m_db); }
    ~OtherConnection() { sqlite3_close(m_db); }
    void execute(const char* sql) { ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* m_db = nullptr;
};

class SqliteFaults : public ::testing::Test {
public:
    // A folder made read-only by its permissions is removed at the end all the same.
    ~SqliteFaults() override { ::chmod(disk.c_str(), 0755); }

    std::filesystem::path file() const { return disk / "history.sqlite"; }
    std::unique_ptr<SqliteHistoryStore> store() const
    {
        return std::make_unique<SqliteHistoryStore>(file(), "KQFN", 0);
    }
    std::string bytes() const { return folder.read("disk/history.sqlite"); }
    // A file with plays in it, closed.
    void writePlays(int count) const { store()->write(playsNamed("p", count)); }

    ::tv::test::TempFolder folder;
    std::filesystem::path disk = folder / "disk";
    ::tv::test::SmallFileSystem small{disk};
};

struct Fault {
    const char* name;
    // Spoils the file or its folder; the reason when this machine cannot.
    std::function<std::string(SqliteFaults&)> spoil;
    std::string error; // a part of what the store says
    // Makes it writable again, when it can be.
    std::function<void(SqliteFaults&)> mend;
};

void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.name;
}

class SqliteFileFault : public SqliteFaults, public ::testing::WithParamInterface<Fault> {};

TEST_P(SqliteFileFault, IsToldAndTheFileLeftAsItWas)
{
    if (const std::string whyNot = GetParam().spoil(*this); !whyNot.empty())
        GTEST_SKIP() << whyNot;
    const std::string before = bytes();
    const auto spoilt = store();

    try {
        spoilt->write(playsNamed("new", 50));
        FAIL() << "written";
    } catch (const HistoryError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with(file().string() + ": ")) << message;
        EXPECT_NE(message.find(GetParam().error), std::string::npos) << message;
    }
    EXPECT_EQ(bytes(), before);
    if (!GetParam().mend)
        return;
    GetParam().mend(*this);
    spoilt->write(playsNamed("new", 50));
    EXPECT_EQ(spoilt->plays(kDay, kDay).plays.size(), 50u + (before.empty() ? 0 : 20));
}

// Sets the folder read-only: a read-only mount as root, who passes over permissions, else permissions.
std::string readOnlyFolder(SqliteFaults& f)
{
    f.writePlays(20);
    if (f.small.mounted())
        return f.small.remountReadOnly() ? "" : "the small file system cannot be made read-only";
    ::chmod(f.disk.c_str(), 0555);
    return ::access(f.disk.c_str(), W_OK) == 0 ? "the folder stays writable" : "";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SqliteFileFault,
    ::testing::Values(
        Fault{"NotADatabase",
              [](SqliteFaults& f) {
                  f.folder.write("disk/history.sqlite", std::string(4096, 'x') + "a text, not a database\n");
                  return std::string();
              },
              "file is not a database", {}},
        Fault{"Truncated",
              [](SqliteFaults& f) {
                  f.writePlays(400);
                  std::filesystem::resize_file(f.file(), std::filesystem::file_size(f.file()) / 2);
                  return std::string();
              },
              "malformed", {}},
        Fault{"ReadOnlyFolder", readOnlyFolder, "unable to open database file", {}},
        Fault{"DiskFull",
              [](SqliteFaults& f) {
                  if (!f.small.mounted())
                      return std::string("needs root to mount a small tmpfs");
                  f.writePlays(20);
                  f.small.fill();
                  return std::string();
              },
              "No space left on device", [](SqliteFaults& f) { f.small.empty(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SqliteFaults, AFileLockedByAnotherConnectionIsWrittenOnceTheLockGoes)
{
    writePlays(1);
    const auto locked = store();
    OtherConnection other(file());
    other.execute("BEGIN EXCLUSIVE");

    EXPECT_THROW(locked->write(playsNamed("new", 3)), HistoryError);
    other.execute("COMMIT");
    locked->write(playsNamed("new", 3));
    EXPECT_EQ(locked->plays(kDay, kDay).plays.size(), 4u);
}

TEST_F(SqliteFaults, AskingForPlaysMakesNoFile)
{
    EXPECT_TRUE(store()->plays(kDay, kDay).plays.empty());
    EXPECT_EQ(store()->removeBefore(kDay), 0u);
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SqliteFaults, TheRecorderKeepsPlaysWhileTheFileIsLockedAndWritesEachOnce)
{
    ::tv::test::FakeClock clock{{2026, 12, 12, 21, 0, 0}};
    ::tv::test::FakeEventLoop loop{clock};
    ListBox list;
    ActivityLog log{list, clock, folder.path()};
    ::tv::test::LogRecorder logged{log};
    const auto history = store();
    test::TestRunner runner;
    PlayRecorder recorder{*history, runner, clock, std::make_unique<::tv::test::FakeTimer>(loop), log};

    OtherConnection other(file());
    other.execute("BEGIN EXCLUSIVE");
    for (const char* title : {"One", "Two", "Three"}) {
        recorder.playBegan({"Nora Vale", title, "MUSIC"}, title);
        loop.runFor(60'000);
    }
    EXPECT_EQ(recorder.waiting(), 3u);
    EXPECT_EQ(logged.startingWith("The play history cannot be written (" + file().string() + ": ").size(), 1u);

    other.execute("COMMIT");
    loop.runFor(PlayRecorder::kRetryMs);

    EXPECT_EQ(recorder.waiting(), 0u);
    std::string titles;
    for (const PlayRecord& play : history->plays(kDay, kDay).plays)
        titles += play.title + " ";
    EXPECT_EQ(titles, "One Two Three ");
    EXPECT_TRUE(logged.has("The play history is written again."));
}

} // namespace
} // namespace tv::history
