// The PostgreSQL store when its server is not there, refuses the login, drops the connection in the middle of
// a write, or goes down and comes back.
#include "history/postgres_history_store.h"

#include "loopback_address.h"
#include "postgres_cluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tv::history {
namespace {

using namespace std::chrono;

// The day of every play below, so reading from kDay to kDay sees all of them.
const Day kDay{year{2026}, December, day{12}};

// Only id and title vary; each play starts at 21:00 on kDay.
PlayRecord playTitled(const std::string& id, const std::string& title)
{
    PlayRecord play;
    play.id = id;
    play.start = startAt(platform::LocalDateTime{2026, 12, 12, 21, 0, 0}, 0);
    play.title = title;
    return play;
}

// Returns the HistoryError message, or empty when the write succeeds, so tests can check both the
// outcome and its text.
std::string writeError(HistoryStore& store, const std::vector<PlayRecord>& plays)
{
    try {
        store.write(plays);
    } catch (const HistoryError& e) {
        return e.what();
    }
    return {};
}

class PostgresFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skips rather than fails when no cluster can run here, showing the reason; otherwise each
        // test gets a new database of its own.
        std::string whyNot;
        cluster = test::PostgresCluster::shared(whyNot);
        if (cluster == nullptr)
            GTEST_SKIP() << whyNot;
        address = cluster->newDatabase();
    }

    test::PostgresCluster* cluster = nullptr;
    PostgresAddress address;
};

TEST_F(PostgresFaults, AServerThatIsNotThereOrRefusesTheLoginIsToldWithoutThePassword)
{
    // A free port that nothing listens on, so the connection is refused.
    PostgresAddress nobody = address;
    nobody.port = ::tv::test::freeLoopbackPorts(1);
    PostgresHistoryStore down(nobody, "down pw 1", "KQFN", 2);
    const std::string refused = writeError(down, {playTitled("a", "A")});
    // The error must begin with the address text and mention the refusal.
    EXPECT_TRUE(refused.starts_with(nobody.text() + ": ")) << refused;
    EXPECT_NE(refused.find("refused"), std::string::npos) << refused;

    PostgresHistoryStore wrong(address, "wrong pw 2", "KQFN");
    const std::string login = writeError(wrong, {playTitled("a", "A")});
    // The server's rejection must come through, but never the password given, and all on one line.
    EXPECT_NE(login.find("password authentication failed"), std::string::npos) << login;
    EXPECT_EQ(login.find("wrong pw 2"), std::string::npos) << login;
    EXPECT_EQ(login.find('\n'), std::string::npos) << login;
}

TEST_F(PostgresFaults, AConnectionDroppedInTheMiddleOfAWriteKeepsNoneAndTheRepeatKeepsEachOnce)
{
    PostgresHistoryStore store(address, test::PostgresCluster::kPassword, "KQFN");
    store.plays(kDay, kDay); // the schema, so the trap below has a table
    // The trigger ends its own backend when a row titled 'drop me' is inserted, cutting the
    // connection in the middle of the batch.
    cluster->execute(address.database,
                     "CREATE FUNCTION drop_connection() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                     " IF NEW.title = 'drop me' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;"
                     " RETURN NEW; END $$");
    cluster->execute(address.database, "CREATE TRIGGER drop_connection BEFORE INSERT ON plays FOR EACH ROW"
                                       " EXECUTE FUNCTION drop_connection()");
    const std::vector<PlayRecord> batch{playTitled("a", "first"), playTitled("b", "drop me")};

    // The write must fail, and the next check requires that the first play, inserted before the
    // cut, is not kept either.
    EXPECT_NE(writeError(store, batch), "");
    EXPECT_TRUE(store.plays(kDay, kDay).plays.empty());

    cluster->execute(address.database, "DROP TRIGGER drop_connection ON plays");
    // The count of two after writing the same batch twice requires the repeat to add nothing.
    store.write(batch);
    store.write(batch);
    EXPECT_EQ(store.plays(kDay, kDay).plays.size(), 2u);
}

TEST_F(PostgresFaults, AServerThatWentDownIsWrittenAgainOnceItIsBack)
{
    PostgresHistoryStore store(address, test::PostgresCluster::kPassword, "KQFN");
    store.write(std::vector{playTitled("a", "before")});
    // The crash comes after one good write; the write during the outage must fail, and after
    // start() on the same port the same store must write again.
    cluster->crash();
    const std::string down = writeError(store, {playTitled("b", "during")});
    cluster->start();

    EXPECT_NE(down, "");
    store.write(std::vector{playTitled("b", "during")});
    EXPECT_EQ(store.plays(kDay, kDay).plays.size(), 2u);
}

// Every wait on the server ends at the time-out: a table another session locks, the schema lock another
// station holds, a server that takes the connection and says nothing. Once the lock goes, the write goes.
TEST_F(PostgresFaults, EveryWaitOnTheServerEndsAtTheTimeOut)
{
    PostgresHistoryStore store(address, test::PostgresCluster::kPassword, "KQFN", 1);
    store.write(std::vector{playTitled("a", "before")});
    {
        // A second owner session holds an exclusive table lock inside an open transaction, so the
        // store's write must end with a timeout; leaving the block destroys the session and
        // releases the lock.
        test::PostgresCluster::Session other(*cluster, address.database);
        other.execute("BEGIN");
        other.execute("LOCK TABLE plays IN ACCESS EXCLUSIVE MODE");
        const std::string locked = writeError(store, {playTitled("b", "during")});
        EXPECT_NE(locked.find("timeout"), std::string::npos) << locked;
    }
    // With the lock gone, the same play now goes in.
    store.write(std::vector{playTitled("b", "during")});
    EXPECT_EQ(store.plays(kDay, kDay).plays.size(), 2u);

    {
        test::PostgresCluster::Session other(*cluster, address.database);
        other.execute("BEGIN");
        // A transaction-scoped advisory lock held until the session closes; a store that has not
        // written yet must time out waiting on it, as the comment above the test describes.
        other.execute("SELECT pg_advisory_xact_lock(7472616)");
        PostgresHistoryStore starting(address, test::PostgresCluster::kPassword, "KQFN", 1);
        const std::string schema = writeError(starting, {playTitled("c", "schema")});
        EXPECT_NE(schema.find("timeout"), std::string::npos) << schema;
    }

    const int silentPort = ::tv::test::freeLoopbackPorts(1);
    // A loopback socket that listens but is never accepted or read: the connection completes in
    // the kernel's backlog, and then the server says nothing.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(silentPort));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    PostgresAddress silent = address;
    silent.port = silentPort;
    PostgresHistoryStore unanswered(silent, test::PostgresCluster::kPassword, "KQFN", 1);
    // Any error passes; the check is that the write returns at all.
    EXPECT_NE(writeError(unanswered, {playTitled("d", "silence")}), "");
    ::close(listener);
}

// A verified connection trusts the authority file the settings name, and refuses a server it cannot verify
// before anything of the account is sent.
TEST_F(PostgresFaults, AVerifiedConnectionTrustsTheAuthorityFileAlone)
{
    PostgresAddress verified = address;
    verified.sslMode = "verify-full";
    // Given the cluster's authority file, verification succeeds and the write and read go through.
    PostgresHistoryStore trusting(verified, test::PostgresCluster::kPassword, "KQFN", 5, cluster->caFile().string());
    trusting.write(std::vector{playTitled("a", "verified")});
    EXPECT_EQ(trusting.plays(kDay, kDay).plays.size(), 1u);

    // Without the authority file the server cannot be verified, and the error must mention the
    // certificate.
    PostgresHistoryStore doubting(verified, test::PostgresCluster::kPassword, "KQFN", 5);
    const std::string refused = writeError(doubting, {playTitled("b", "unverified")});
    EXPECT_NE(refused.find("certificate"), std::string::npos) << refused;
}

} // namespace
} // namespace tv::history
