#include "history/history_settings.h"

#include "memory_store.h"

#include <gtest/gtest.h>

namespace tv::history {

void PrintTo(const PostgresAddress& address, std::ostream* os)
{
    *os << address.text();
}

namespace {

const std::filesystem::path kProgram = "/opt/trackvane";

struct Database {
    const char* name;
    std::string setting;
    std::variant<std::filesystem::path, PostgresAddress> expected;
};

class HistoryDatabaseSetting : public ::testing::TestWithParam<Database> {};

TEST_P(HistoryDatabaseSetting, NamesAFileOrAServer)
{
    EXPECT_EQ(historyDatabase(GetParam().setting, kProgram), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HistoryDatabaseSetting,
    ::testing::Values(
        Database{"Unset", "", kProgram / "history.sqlite"},
        Database{"RelativeFile", "data/plays.db", kProgram / "data/plays.db"},
        Database{"AbsoluteFile", "/srv/history/kqfn.sqlite", std::filesystem::path("/srv/history/kqfn.sqlite")},
        Database{"Postgres", "postgresql://tv@127.0.0.1:5433/history",
                 PostgresAddress{"tv", "127.0.0.1", 5433, "history"}},
        Database{"ShortSchemeDefaultPort", "postgres://tv@db.station.example/history",
                 PostgresAddress{"tv", "db.station.example", 5432, "history"}},
        Database{"NoUser", "postgresql://127.0.0.1/history", PostgresAddress{"", "127.0.0.1", 5432, "history"}},
        Database{"IPv6", "postgresql://tv@[::1]:5433/history", PostgresAddress{"tv", "::1", 5433, "history"}},
        Database{"PercentEncoded", "postgresql://st%40tion@%2Fvar%2Frun%2Fpostgresql/h%C3%A9",
                 PostgresAddress{"st@tion", "/var/run/postgresql", 5432, "h\xC3\xA9"}},
        Database{"OwnSslMode", "postgresql://tv@db.station.example/history?sslmode=require",
                 PostgresAddress{"tv", "db.station.example", 5432, "history", "require"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A password sent to another host goes only inside TLS whose certificate names that host, unless the address
// says otherwise; on this machine libpq's own default stands.
TEST(PostgresSslMode, IsVerifiedForAnotherHostUnlessTheAddressNamesItsOwn)
{
    const struct {
        std::string host;
        std::string own;
        std::string expected;
    } rows[] = {{"db.station.example", "", "verify-full"}, {"127.0.0.2", "", ""},         {"localhost", "", ""},
                {"::1", "", ""},                           {"/var/run/postgresql", "", ""}, {"10.0.0.5", "", "verify-full"},
                {"db.station.example", "disable", "disable"}, {"127.0.0.1", "verify-ca", "verify-ca"}};
    for (const auto& row : rows)
        EXPECT_EQ((PostgresAddress{"tv", row.host, 5432, "history", row.own}.effectiveSslMode()), row.expected)
            << row.host << " " << row.own;
}

struct Refused {
    const char* name;
    std::string setting;
    std::string error; // a part of it
};

class RefusedDatabaseSetting : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedDatabaseSetting, SaysWhyAndNeverRepeatsAPassword)
{
    try {
        historyDatabase(GetParam().setting, kProgram);
        FAIL() << "taken";
    } catch (const HistoryError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(GetParam().error), std::string::npos) << message;
        EXPECT_EQ(message.find("s3cret"), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedDatabaseSetting,
    ::testing::Values(
        Refused{"Password", "postgresql://tv:s3cret@127.0.0.1/history",
                "keep it in the secret store as HistoryPassword"},
        Refused{"NoDatabase", "postgresql://tv@127.0.0.1:5433", "names no database"},
        Refused{"EmptyDatabase", "postgresql://tv@127.0.0.1/", "names no database"},
        Refused{"OtherParameter", "postgresql://tv@127.0.0.1/history?connect_timeout=1", "takes no parameter but"},
        Refused{"UnknownSslMode", "postgresql://tv@127.0.0.1/history?sslmode=maybe", "takes no parameter but"},
        Refused{"NoHost", "postgresql://tv@:5433/history", "names no host"},
        Refused{"PortZero", "postgresql://tv@h:0/history", "port"},
        Refused{"PortTooHigh", "postgresql://tv@h:65536/history", "port"},
        Refused{"PortNotANumber", "postgresql://tv@h:5x/history", "port"},
        Refused{"Nul", "postgresql://tv%00@h/history", "broken %-escape"},
        Refused{"HalfEscape", "postgresql://tv@h/hist%4", "broken %-escape"},
        Refused{"UnclosedBracket", "postgresql://tv@[::1:5433/history", "unclosed ["}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistorySettings, ThePasswordIsASecretAndTheStoreNamesNoPassword)
{
    ::tv::test::MemoryStore values;
    ::tv::test::MemoryStore secrets;
    Settings settings(values, secrets);
    settings.SaveSetting("HistoryPassword", "pg s3cret");
    settings.SaveSetting("HistoryDatabase", "postgresql://tv@127.0.0.1:5433/history");
    EXPECT_EQ(secrets.values, (std::map<std::string, std::string>{{"HistoryPassword", "pg s3cret"}}));
    EXPECT_FALSE(values.values.contains("HistoryPassword"));

    const auto store = openHistoryStore(settings, kProgram);
    EXPECT_EQ(store->where(), "postgresql://tv@127.0.0.1:5433/history");
}

TEST(HistorySettings, DaysAreAWholeNumberAboveZeroOrKeepEverything)
{
    ::tv::test::MemoryStore values;
    ::tv::test::MemoryStore secrets;
    const Settings settings(values, secrets);
    for (const auto& [text, days] : std::vector<std::pair<std::string, int>>{
             {"", 0}, {"0", 0}, {"30", 30}, {"-5", 0}, {"7 days", 0}, {"99999999999", 0}, {"365", 365}}) {
        values.values["HistoryDays"] = text;
        EXPECT_EQ(historyDays(settings), days) << text;
    }
    values.values.erase("HistoryDays");
    EXPECT_EQ(historyDays(settings), 0);
}

} // namespace
} // namespace tv::history
