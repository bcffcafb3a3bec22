// One suite for both stores: an SQLite file in a temporary folder, and a fresh database on this process's
// private PostgreSQL cluster.
#include "history/postgres_history_store.h"
#include "history/sqlite_history_store.h"

#include "postgres_cluster.h"
#include "temp_folder.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tv::history {
namespace {

using namespace std::chrono;
using namespace std::string_literals;

// The plays table as the stores first kept it (schema version 2).
constexpr const char* kLandedSchema =
    "CREATE TABLE plays (id TEXT PRIMARY KEY NOT NULL, station TEXT NOT NULL, start_local TEXT NOT NULL,"
    " utc_offset INTEGER NOT NULL, artist TEXT NOT NULL, title TEXT NOT NULL, categories TEXT NOT NULL,"
    " published TEXT NOT NULL, outcomes TEXT NOT NULL, listeners TEXT NOT NULL, service_listeners INTEGER,"
    " duration_s INTEGER, album TEXT NOT NULL, label TEXT NOT NULL, isrc TEXT NOT NULL)";

class SqliteBackend {
public:
    static constexpr int kSchemaVersion = SqliteHistoryStore::kSchemaVersion;

    bool prepare(std::string&) { return true; }
    std::unique_ptr<HistoryStore> store(const std::string& station) const
    {
        return std::make_unique<SqliteHistoryStore>(file(), station);
    }
    std::optional<std::string> execute(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        sqlite3_open(file().c_str(), &db);
        std::optional<std::string> first;
        char* error = nullptr;
        const int result = sqlite3_exec(
            db, sql.c_str(),
            [](void* out, int, char** values, char**) {
                auto& value = *static_cast<std::optional<std::string>*>(out);
                if (!value && values[0] != nullptr)
                    value = values[0];
                return 0;
            },
            &first, &error);
        const std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (result != SQLITE_OK)
            throw std::runtime_error(sql + ": " + message);
        return first;
    }
    int schemaVersion() const { return std::stoi(execute("PRAGMA user_version").value()); }
    void setSchemaVersion(int version) const { execute("PRAGMA user_version = " + std::to_string(version)); }
    bool hasIndex(const std::string& name) const
    {
        return execute("SELECT count(*) FROM sqlite_master WHERE name = '" + name + "'") == "1";
    }
    void setLandedSchema() const
    {
        execute(kLandedSchema);
        execute("CREATE INDEX plays_by_start ON plays (station, start_local)");
        setSchemaVersion(2);
    }
    std::filesystem::path file() const { return m_folder / "history.sqlite"; }

private:

    ::tv::test::TempFolder m_folder;
};

class PostgresBackend {
public:
    static constexpr int kSchemaVersion = PostgresHistoryStore::kSchemaVersion;

    bool prepare(std::string& whyNot)
    {
        m_cluster = test::PostgresCluster::shared(whyNot);
        if (m_cluster == nullptr)
            return false;
        m_address = m_cluster->newDatabase();
        return true;
    }
    std::unique_ptr<HistoryStore> store(const std::string& station) const
    {
        return std::make_unique<PostgresHistoryStore>(m_address, test::PostgresCluster::kPassword, station);
    }
    std::optional<std::string> execute(const std::string& sql) const
    {
        return m_cluster->execute(m_address.database, sql);
    }
    int schemaVersion() const { return std::stoi(execute("SELECT version FROM trackvane_schema").value()); }
    void setSchemaVersion(int version) const
    {
        execute("UPDATE trackvane_schema SET version = " + std::to_string(version));
    }
    bool hasIndex(const std::string& name) const
    {
        return execute("SELECT count(*) FROM pg_indexes WHERE indexname = '" + name + "'") == "1";
    }
    void setLandedSchema() const
    {
        execute(kLandedSchema);
        execute("CREATE INDEX plays_by_start ON plays (station, start_local)");
        execute("CREATE TABLE trackvane_schema (version integer NOT NULL)");
        execute("INSERT INTO trackvane_schema VALUES (2)");
    }

private:
    test::PostgresCluster* m_cluster = nullptr;
    PostgresAddress m_address;
};

template <typename Backend>
class HistoryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!backend.prepare(whyNot))
            GTEST_SKIP() << whyNot;
        store = backend.store("KQFN");
    }

    Backend backend;
    std::unique_ptr<HistoryStore> store;
};

class BackendNames {
public:
    template <typename T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, SqliteBackend> ? "Sqlite" : "Postgres";
    }
};

using Backends = ::testing::Types<SqliteBackend, PostgresBackend>;
TYPED_TEST_SUITE(HistoryStoreTest, Backends, BackendNames);

Day dayOf(int y, unsigned m, unsigned d)
{
    return Day{year{y}, month{m}, day{d}};
}

PlayRecord playAt(const std::string& id, platform::LocalDateTime start)
{
    PlayRecord play;
    play.id = id;
    play.start = startAt(start, 60);
    play.artist = "Nora Vale";
    play.title = "Harbour Lights " + id;
    return play;
}

TYPED_TEST(HistoryStoreTest, KeepsEveryFieldAsUtf8)
{
    PlayRecord full = playAt("full", {2026, 12, 12, 21, 5, 3});
    full.start.utcOffsetMinutes = -330;
    full.artist = "Caf\xE9 Tacvba, \"Los\"";
    full.title = "It's\tA\r\nNu\0ll'); DROP TABLE plays; --"s;
    full.categories = "MUSIC/LATIN";
    full.published = "Now: \xE2\x80\x9CIngrata\xE2\x80\x9D";
    full.outcomes = {{"Stream 1", true, ""}, {"Station service", false, "refused: \x93no\x94"}};
    full.listeners = {{0, 12, 15}, {3, 0, 2}};
    full.serviceListeners = 9;
    full.durationSeconds = 214;
    full.album = "Re";
    full.label = "Warner Music M\xE9xico";
    full.isrc = "MXF019900123";
    full.lengthMs = 214'500;
    const PlayRecord bare = playAt("bare", {2026, 12, 12, 21, 9, 0});
    this->store->write(std::vector{full, bare});

    const std::vector<PlayRecord> plays = this->store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays;
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0], inUtf8(full));
    EXPECT_EQ(plays[0].artist, "Caf\xC3\xA9 Tacvba, \"Los\"");
    EXPECT_EQ(plays[1], bare);
    EXPECT_EQ(this->backend.execute("SELECT count(*) FROM plays"), "2");
}

TYPED_TEST(HistoryStoreTest, WritingAPlayAgainReplacesIt)
{
    PlayRecord play = playAt("p", {2026, 12, 12, 21, 0, 0});
    this->store->write(std::vector{play});
    play.durationSeconds = 200;
    play.listeners = {{0, 4, 9}};
    this->store->write(std::vector{play, play});
    this->store->write(std::vector{play});

    EXPECT_EQ(this->store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays, std::vector{play});
}

TYPED_TEST(HistoryStoreTest, ReadsLocalDaysBothIncludedInTimeOrder)
{
    const std::vector<PlayRecord> plays{
        playAt("d", {2026, 12, 13, 0, 0, 0}), playAt("c", {2026, 12, 12, 23, 59, 59}),
        playAt("b", {2026, 12, 12, 0, 0, 0}), playAt("a", {2026, 12, 11, 23, 59, 59})};
    this->store->write(plays);

    const auto ids = [this](Day first, Day last) {
        std::string found;
        for (const PlayRecord& play : this->store->plays(first, last).plays)
            found += play.id;
        return found;
    };
    EXPECT_EQ(ids(dayOf(2026, 12, 12), dayOf(2026, 12, 12)), "bc");
    EXPECT_EQ(ids(dayOf(2026, 12, 11), dayOf(2026, 12, 13)), "abcd");
    EXPECT_EQ(ids(dayOf(2026, 12, 14), dayOf(2026, 12, 31)), "");
}

TYPED_TEST(HistoryStoreTest, StationsSharingADatabaseStayApart)
{
    const auto other = this->backend.store("KXYZ");
    this->store->write(std::vector{playAt("ours", {2026, 12, 12, 21, 0, 0})});
    other->write(std::vector{playAt("theirs", {2026, 12, 12, 21, 0, 0})});

    EXPECT_EQ(other->removeBefore(dayOf(2026, 12, 13)), 1u);
    const std::vector<PlayRecord> ours = this->store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays;
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].id, "ours");
    EXPECT_TRUE(other->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays.empty());
}

TYPED_TEST(HistoryStoreTest, RemovesThePlaysOfTheDaysBefore)
{
    this->store->write(std::vector{playAt("a", {2026, 12, 10, 23, 59, 59}), playAt("b", {2026, 12, 11, 0, 0, 0}),
                                   playAt("c", {2026, 12, 12, 12, 0, 0})});
    EXPECT_EQ(this->store->removeBefore(dayOf(2026, 12, 11)), 1u);
    EXPECT_EQ(this->store->removeBefore(dayOf(2026, 12, 11)), 0u);
    EXPECT_EQ(this->store->plays(dayOf(2026, 1, 1), dayOf(2026, 12, 31)).plays.size(), 2u);
}

TYPED_TEST(HistoryStoreTest, TakesTheFirstSchemaForwardKeepingItsPlays)
{
    this->store.reset();
    this->backend.setLandedSchema();
    this->backend.execute("INSERT INTO plays VALUES ('old', 'KQFN', '2026-12-12 21:00:00', 60, 'Nora Vale', 'Harbour"
                          " Lights', 'MUSIC', 'Nora Vale - Harbour Lights', '[]', '[]', NULL, 180, '', '', '')");

    const auto store = this->backend.store("KQFN");
    const std::vector<PlayRecord> plays = store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays;
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].start, startAt(platform::LocalDateTime{2026, 12, 12, 21, 0, 0}, 60));
    EXPECT_EQ(plays[0].durationSeconds, 180);
    EXPECT_EQ(this->backend.schemaVersion(), TypeParam::kSchemaVersion);
    EXPECT_TRUE(this->backend.hasIndex("plays_by_start"));
    EXPECT_TRUE(this->backend.hasIndex("plays_by_line"));
}

// The version before kept no length: its plays stay and tell none, and a play that tells one keeps it.
TYPED_TEST(HistoryStoreTest, TakesTheSchemaBeforeForwardKeepingItsPlays)
{
    this->store->write(std::vector{playAt("old", {2026, 12, 12, 21, 0, 0})});
    this->store.reset();
    this->backend.execute("ALTER TABLE plays DROP COLUMN length_ms");
    this->backend.setSchemaVersion(TypeParam::kSchemaVersion - 1);

    const auto store = this->backend.store("KQFN");
    PlayRecord told = playAt("new", {2026, 12, 12, 21, 4, 0});
    told.lengthMs = 215'500;
    store->write(std::vector{told});

    const std::vector<PlayRecord> plays = store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays;
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0], playAt("old", {2026, 12, 12, 21, 0, 0}));
    EXPECT_EQ(plays[1], told);
    EXPECT_EQ(this->backend.schemaVersion(), TypeParam::kSchemaVersion);
}

// Runs of the program that see the same line of a log: the first keeps the play, a later one adds nothing and
// changes nothing but the duration it lacks; a play found late is kept only after the log's last kept play; a
// new play of a log ends the one before it.
TYPED_TEST(HistoryStoreTest, APlayOfALogIsKeptOnceWhateverRunSeesIt)
{
    const auto lineAt = [](const std::string& id, int offset, int minute, const std::string& writer) {
        PlayRecord play = playAt(id, {2026, 12, 12, 21, minute, 0});
        play.log = "2026-12-12 /cartwell/logs/12.mlog";
        play.lineOffset = offset;
        play.writer = writer;
        play.published = "sent by " + writer;
        return play;
    };
    PlayRecord first = lineAt("x", 100, 0, "run 1");
    first.outcomes = {{"Server 1", true, ""}};
    this->store->write(std::vector{first});

    PlayRecord again = lineAt("x", 100, 0, "run 2");
    this->store->write(std::vector{again});
    again.durationSeconds = 5; // never taken: the next play below ends it
    PlayRecord missed = lineAt("m", 50, 1, "run 2");
    missed.caughtUp = true;
    PlayRecord next = lineAt("y", 200, 3, "run 2");
    this->store->write(std::vector{missed, next});

    const std::vector<PlayRecord> plays = this->store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays;
    ASSERT_EQ(plays.size(), 2u) << "the late play lies before a kept one";
    EXPECT_EQ(plays[0].published, "sent by run 1");
    EXPECT_EQ(plays[0].outcomes, first.outcomes);
    EXPECT_EQ(plays[0].durationSeconds, 180) << "ended where the next play of its log began";
    EXPECT_EQ(plays[1].id, "y");

    this->store->write(std::vector{again});
    EXPECT_EQ(this->store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays[0].durationSeconds, 180);

    PlayRecord late = lineAt("z", 300, 4, "run 3");
    late.caughtUp = true;
    this->store->write(std::vector{late});
    EXPECT_EQ(this->store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays.size(), 3u);
}

// The hour the clocks go back is lived twice: each play keeps its own offset and the plays read in the order
// they began, also within one second.
TYPED_TEST(HistoryStoreTest, ReadsPlaysInTheOrderTheyBeganAcrossAClockChange)
{
    PlayRecord summer = playAt("b", {2026, 11, 1, 1, 20, 0});
    summer.start = startAt(platform::LocalDateTime{2026, 11, 1, 1, 20, 0}, -240);
    PlayRecord winter = playAt("a", {2026, 11, 1, 1, 10, 0});
    winter.start = startAt(platform::LocalDateTime{2026, 11, 1, 1, 10, 0}, -300);
    PlayRecord sameSecond = winter;
    sameSecond.id = "0";
    sameSecond.start.utcMs += 400;
    this->store->write(std::vector{sameSecond, winter, summer});

    std::string order;
    for (const PlayRecord& play : this->store->plays(dayOf(2026, 11, 1), dayOf(2026, 11, 1)).plays)
        order += play.id + (play.start.utcOffsetMinutes == -240 ? "+" : "-");
    EXPECT_EQ(order, "b+a-0-");
}

TYPED_TEST(HistoryStoreTest, ARowThatCannotBeReadIsNamedAndTheRestRead)
{
    this->store->write(std::vector{playAt("good", {2026, 12, 12, 21, 0, 0}), playAt("bad", {2026, 12, 12, 22, 0, 0})});
    this->backend.execute("UPDATE plays SET start_local = '2026-12-12 25:99:00' WHERE id = 'bad'");

    const PlayList found = this->store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12));
    ASSERT_EQ(found.plays.size(), 1u);
    EXPECT_EQ(found.plays[0].id, "good");
    ASSERT_EQ(found.unreadable.size(), 1u);
    EXPECT_NE(found.unreadable[0].find("bad"), std::string::npos) << found.unreadable[0];
}

// A station named in Windows-1252 keeps its plays as any other: the database takes UTF-8 only.
TYPED_TEST(HistoryStoreTest, AStationNameInEitherEncodingIsKeptAsUtf8)
{
    const auto store = this->backend.store("Radio M\xE9tro");
    store->write(std::vector{playAt("p", {2026, 12, 12, 21, 0, 0})});
    EXPECT_EQ(store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)).plays.size(), 1u);
    EXPECT_EQ(this->backend.execute("SELECT station FROM plays"), "Radio M\xC3\xA9tro");
}

TYPED_TEST(HistoryStoreTest, LeavesANewerSchemaAloneAndSaysSo)
{
    this->store->write(std::vector{playAt("kept", {2026, 12, 12, 21, 0, 0})});
    this->store.reset();
    this->backend.setSchemaVersion(TypeParam::kSchemaVersion + 1);

    const auto store = this->backend.store("KQFN");
    const std::string expected = "written by a newer Trackvane (schema version " +
                                 std::to_string(TypeParam::kSchemaVersion + 1) + ", this one knows up to " +
                                 std::to_string(TypeParam::kSchemaVersion) + "); it is left as it is";
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            store->write(std::vector{playAt("new", {2026, 12, 12, 22, 0, 0})});
            FAIL() << "written";
        } catch (const HistoryError& e) {
            EXPECT_EQ(std::string(e.what()), store->where() + ": " + expected);
        }
    }
    EXPECT_THROW(store->plays(dayOf(2026, 12, 12), dayOf(2026, 12, 12)), HistoryError);
    EXPECT_EQ(this->backend.schemaVersion(), TypeParam::kSchemaVersion + 1);
    EXPECT_EQ(this->backend.execute("SELECT count(*) FROM plays"), "1");
}

// The plays quote what servers answered: the file and its companions are for their owner alone, also a file
// that was made readable before.
TEST(SqliteHistoryFile, IsReadableByItsOwnerAlone)
{
    for (const bool existedReadable : {false, true}) {
        SqliteBackend backend;
        if (existedReadable) {
            SqliteHistoryStore(backend.file(), "KQFN").write(std::vector{playAt("before", {2026, 12, 12, 20, 0, 0})});
            std::filesystem::permissions(backend.file(), std::filesystem::perms(0644));
        }
        // The companions are there while the store holds the file open.
        SqliteHistoryStore store(backend.file(), "KQFN");
        store.write(std::vector{playAt("now", {2026, 12, 12, 21, 0, 0})});
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const std::filesystem::path file = backend.file().string() + suffix;
            ASSERT_TRUE(std::filesystem::exists(file)) << file;
            EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms(077),
                      std::filesystem::perms::none)
                << file << (existedReadable ? " (readable before)" : " (new)");
        }
    }
}

} // namespace
} // namespace tv::history
