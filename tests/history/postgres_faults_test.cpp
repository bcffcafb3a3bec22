// The PostgreSQL store when its server is not there, refuses the login, drops the connection in the middle of
// a write, or goes down and comes back.
#include "history/postgres_history_store.h"

#include "loopback_address.h"
#include "postgres_cluster.h"

#include <gtest/gtest.h>

namespace tv::history {
namespace {

using namespace std::chrono;

const Day kDay{year{2026}, December, day{12}};

PlayRecord playTitled(const std::string& id, const std::string& title)
{
    PlayRecord play;
    play.id = id;
    play.start = {{2026, 12, 12, 21, 0, 0}, 0};
    play.title = title;
    return play;
}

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
    PostgresAddress nobody = address;
    nobody.port = ::tv::test::freeLoopbackPorts(1);
    PostgresHistoryStore down(nobody, "down pw 1", "KQFN", 2);
    const std::string refused = writeError(down, {playTitled("a", "A")});
    EXPECT_TRUE(refused.starts_with(nobody.text() + ": ")) << refused;
    EXPECT_NE(refused.find("refused"), std::string::npos) << refused;

    PostgresHistoryStore wrong(address, "wrong pw 2", "KQFN");
    const std::string login = writeError(wrong, {playTitled("a", "A")});
    EXPECT_NE(login.find("password authentication failed"), std::string::npos) << login;
    EXPECT_EQ(login.find("wrong pw 2"), std::string::npos) << login;
    EXPECT_EQ(login.find('\n'), std::string::npos) << login;
}

TEST_F(PostgresFaults, AConnectionDroppedInTheMiddleOfAWriteKeepsNoneAndTheRepeatKeepsEachOnce)
{
    PostgresHistoryStore store(address, test::PostgresCluster::kPassword, "KQFN");
    store.plays(kDay, kDay); // the schema, so the trap below has a table
    cluster->execute(address.database,
                     "CREATE FUNCTION drop_connection() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                     " IF NEW.title = 'drop me' THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;"
                     " RETURN NEW; END $$");
    cluster->execute(address.database, "CREATE TRIGGER drop_connection BEFORE INSERT ON plays FOR EACH ROW"
                                       " EXECUTE FUNCTION drop_connection()");
    const std::vector<PlayRecord> batch{playTitled("a", "first"), playTitled("b", "drop me")};

    EXPECT_NE(writeError(store, batch), "");
    EXPECT_TRUE(store.plays(kDay, kDay).empty());

    cluster->execute(address.database, "DROP TRIGGER drop_connection ON plays");
    store.write(batch);
    store.write(batch);
    EXPECT_EQ(store.plays(kDay, kDay).size(), 2u);
}

TEST_F(PostgresFaults, AServerThatWentDownIsWrittenAgainOnceItIsBack)
{
    PostgresHistoryStore store(address, test::PostgresCluster::kPassword, "KQFN");
    store.write(std::vector{playTitled("a", "before")});
    cluster->crash();
    const std::string down = writeError(store, {playTitled("b", "during")});
    cluster->start();

    EXPECT_NE(down, "");
    store.write(std::vector{playTitled("b", "during")});
    EXPECT_EQ(store.plays(kDay, kDay).size(), 2u);
}

} // namespace
} // namespace tv::history
