#include "history/report_command.h"

#include "history_fakes.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tv::history {
namespace {

using namespace std::chrono;

class ProduceReport : public ::testing::Test {
protected:
    ProduceReport()
    {
        PlayRecord heard;
        heard.id = "a";
        heard.start = startAt(platform::LocalDateTime{2026, 12, 12, 21, 0, 0}, 0);
        heard.artist = "Nora Vale";
        heard.title = "Harbour Lights";
        heard.listeners = {{0, 4, 6}};
        PlayRecord unheard = heard;
        unheard.id = "b";
        unheard.listeners.clear();
        store.kept = {{"a", heard}, {"b", unheard}};
        store.order = {"a", "b"};
    }

    int produce(ReportFormat format, const std::filesystem::path& output = {})
    {
        const ReportRequest request{Day{year{2026}, December, day{1}}, Day{year{2026}, December, day{31}}, format,
                                    output};
        return produceReport(request, store, {"KQFN", "B"}, out, err);
    }

    test::MemoryHistoryStore store;
    ::tv::test::TempFolder folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(ProduceReport, PrintsToStandardOutputAndWarnsOfPlaysWithoutListeners)
{
    EXPECT_EQ(produce(ReportFormat::SoundExchange), 0);
    EXPECT_NE(out.str().find("KQFN\tB\tNora Vale\tHarbour Lights\t\t\t\t6\r\n"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "Warning: 1 of 2 plays have no listener figure and are reported with 0 performances\n");
}

TEST_F(ProduceReport, AFolderTakesTheReportUnderItsDefaultName)
{
    EXPECT_EQ(produce(ReportFormat::SoundExchange, folder.path()), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(folder.read("KQFN20261201_20261231_B.txt").find("\tHarbour Lights\t"), std::string::npos);
    EXPECT_NE(err.str().find("2 plays written to " + (folder / "KQFN20261201_20261231_B.txt").string()),
              std::string::npos);
}

TEST_F(ProduceReport, AFileIsReplacedWhole)
{
    folder.write("december.csv", "an older report that was much longer than the new one");
    EXPECT_EQ(produce(ReportFormat::Csv, folder / "december.csv"), 0);
    EXPECT_TRUE(folder.read("december.csv").starts_with("date,start_time,"));
    EXPECT_EQ(folder.read("december.csv").find("older"), std::string::npos);
    EXPECT_EQ(err.str().find("Warning"), std::string::npos) << "only SoundExchange counts performances";
}

TEST_F(ProduceReport, AStoreOrAFileThatFailsGivesOne)
{
    EXPECT_EQ(produce(ReportFormat::Csv, folder / "no such folder" / "r.csv"), 1);
    EXPECT_NE(err.str().find("The report cannot be written to "), std::string::npos) << err.str();

    store.failure = "file is not a database";
    err.str("");
    EXPECT_EQ(produce(ReportFormat::Csv), 1);
    EXPECT_EQ(err.str(), "The play history cannot be read: file is not a database\n");
    EXPECT_EQ(out.str(), "");
}

} // namespace
} // namespace tv::history
