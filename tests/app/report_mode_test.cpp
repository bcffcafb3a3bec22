// --report run as the operator runs it: the built program in a process of its own, on a play history in a
// temporary folder; what it prints, writes, and exits with.
#include "history/sqlite_history_store.h"
#include "temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tv::app {
namespace {

// "{folder}" stands for the temporary folder.
struct Run {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out; // a part of standard output
    std::string err; // a part of standard error
};

void PrintTo(const Run& run, std::ostream* os)
{
    *os << run.name;
}

class ReportModeHistory : public ::testing::Test {
protected:
    ReportModeHistory()
    {
        {
            QSettings settings(path("station.ini"), QSettings::IniFormat);
            settings.setValue(QStringLiteral("Settings/StationName"), QStringLiteral("KQFN"));
            settings.setValue(QStringLiteral("Settings/TransmissionCategory"), QStringLiteral("B"));
        }
        setDatabase("plays.sqlite");
        folder.write("program/not-a-database.sqlite", std::string(2048, 'x'));

        history::PlayRecord heard;
        heard.id = "heard";
        heard.start = history::startAt(platform::LocalDateTime{2026, 12, 12, 21, 5, 3}, 60);
        heard.artist = "Caf\xE9 Tacvba";
        heard.title = "Ingrata, \"live\"";
        heard.listeners = {{0, 12, 15}};
        history::PlayRecord unheard = heard;
        unheard.id = "unheard";
        unheard.start.local.minute = 9;
        unheard.listeners.clear();
        history::SqliteHistoryStore(folder / "program/plays.sqlite", "KQFN").write(std::vector{heard, unheard});
    }

    void setDatabase(const std::string& database)
    {
        QSettings settings(path("station.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/HistoryDatabase"), QString::fromStdString(database));
    }
    QString path(const std::string& name) const { return QString::fromStdString((folder / name).string()); }
    std::string expanded(std::string text) const
    {
        if (const auto at = text.find("{folder}"); at != std::string::npos)
            text.replace(at, 8, folder.path().string());
        return text;
    }

    std::size_t plays(const std::string& history) const
    {
        return history::SqliteHistoryStore(folder / history, "KQFN")
            .plays({std::chrono::year{2026}, std::chrono::December, std::chrono::day{1}},
                   {std::chrono::year{2026}, std::chrono::December, std::chrono::day{31}})
            .plays.size();
    }

    int run(const std::vector<std::string>& arguments, std::string& out, std::string& err)
    {
        QStringList texts{QStringLiteral("--settings-file"), path("station.ini"), QStringLiteral("--program-folder"),
                          path("program")};
        for (const std::string& argument : arguments)
            texts << QString::fromStdString(expanded(argument));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(TRACKVANE_PROGRAM), texts);
        if (!program.waitForFinished(60'000)) {
            program.kill();
            program.waitForFinished();
            return -1;
        }
        out = program.readAllStandardOutput().toStdString();
        err = program.readAllStandardError().toStdString();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    test::TempFolder folder;
};

class ReportMode : public ReportModeHistory, public ::testing::WithParamInterface<Run> {};

TEST_P(ReportMode, ExitsWithItsStatusAndSaysWhy)
{
    std::string out;
    std::string err;
    EXPECT_EQ(run(GetParam().arguments, out, err), GetParam().exitCode) << err;
    EXPECT_NE(out.find(expanded(GetParam().out)), std::string::npos) << out;
    EXPECT_NE(err.find(expanded(GetParam().err)), std::string::npos) << err;
    EXPECT_EQ(plays("program/plays.sqlite"), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportMode,
    ::testing::Values(
        Run{"CsvInUtf8",
            {"--report", "2026-12-12", "2026-12-12"},
            0,
            "2026-12-12,21:05:03,,Caf\xC3\xA9 Tacvba,\"Ingrata, \"\"live\"\"\",,,,,15,\r\n",
            ""},
        Run{"SoundExchangeCountsPlaysWithoutListeners",
            {"--report", "2026-12-01", "2026-12-31", "--format", "soundexchange"},
            0,
            "KQFN\tB\tCaf\xC3\xA9 Tacvba\tIngrata, \"live\"\t\t\t\t0\r\n",
            "Warning: 1 of 2 plays have no listener figure and are reported with 0 performances"},
        Run{"IntoAFolderUnderItsDefaultName",
            {"--report", "2026-12-01", "2026-12-31", "--format", "soundexchange", "--output", "{folder}"},
            0,
            "",
            "2 plays written to {folder}/KQFN20261201_20261231_B.txt"},
        Run{"IntoStandardOutputByItsName",
            {"--report", "2026-12-12", "2026-12-12", "--output", "/dev/stdout"},
            0,
            "2026-12-12,21:05:03,,Caf\xC3\xA9 Tacvba,\"Ingrata, \"\"live\"\"\",,,,,15,\r\n",
            "2 plays written to /dev/stdout"},
        Run{"NeverOverTheHistoryTheSettingNames",
            {"--report", "2026-12-01", "2026-12-31", "--output", "{folder}/program/plays.sqlite"},
            2,
            "",
            "it would replace the play history's file {folder}/program/plays.sqlite"},
        Run{"NeverOverItsJournalBeforeItExists",
            {"--report", "2026-12-01", "2026-12-31", "--output", "{folder}/program/plays.sqlite-journal"},
            2,
            "",
            "it would replace the play history's file {folder}/program/plays.sqlite-journal"},
        Run{"OtherDays", {"--report", "2026-12-13", "2026-12-31", "--format", "json"}, 0, "[]\n", ""},
        Run{"Reversed", {"--report", "2026-12-31", "2026-12-01"}, 2, "", "before it begins"},
        Run{"NoSuchDay", {"--report", "2026-11-31", "2026-12-01"}, 2, "", "\"2026-11-31\" is no date"},
        Run{"TenYears", {"--report", "2016-01-01", "2025-12-31"}, 2, "", "ask for at most 366"},
        Run{"UnknownFormat", {"--report", "2026-12-01", "2026-12-31", "--format", "xml"}, 2, "", "--format is"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReportModeHistory, NeverOverTheDefaultHistory)
{
    std::filesystem::rename(folder / "program/plays.sqlite", folder / "program/history.sqlite");
    setDatabase("");
    for (const char* name : {"history.sqlite", "history.sqlite-wal", "history.sqlite-shm"}) {
        std::string out;
        std::string err;
        EXPECT_EQ(run({"--report", "2026-12-01", "2026-12-31", "--output", "{folder}/program/" + std::string(name)},
                      out, err),
                  2)
            << name << ": " << err;
        EXPECT_NE(err.find("it would replace the play history's file"), std::string::npos) << err;
        EXPECT_EQ(plays("program/history.sqlite"), 2u) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "program/history.sqlite-wal"));
}

TEST_F(ReportModeHistory, AHistoryThatCannotBeReadGivesOne)
{
    for (const auto& [database, error] :
         {std::pair{"not-a-database.sqlite", "file is not a database"},
          {"postgresql://tv:pw@127.0.0.1/history", "keep it in the secret store as HistoryPassword"}}) {
        setDatabase(database);
        std::string out;
        std::string err;
        EXPECT_EQ(run({"--report", "2026-12-01", "2026-12-31"}, out, err), 1) << database;
        EXPECT_NE(err.find(error), std::string::npos) << err;
        EXPECT_EQ(out, "");
    }
}

} // namespace
} // namespace tv::app
