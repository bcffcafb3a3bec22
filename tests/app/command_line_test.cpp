#include "app/command_line.h"

#include <gtest/gtest.h>

namespace tv::app {
namespace {

using Mode = CommandLine::Mode;

struct Parse {
    const char* name;
    std::vector<std::string> arguments;
    Mode mode;
    std::optional<std::string> settingsFile;
    std::optional<std::string> programFolder;
    bool help;
    std::string error;
};

class ParseCommandLine : public ::testing::TestWithParam<Parse> {};

TEST_P(ParseCommandLine, GivesTheModeAndFolders)
{
    const CommandLine line = parseCommandLine(GetParam().arguments);
    EXPECT_EQ(line.error, GetParam().error);
    if (!GetParam().error.empty())
        return;
    EXPECT_EQ(line.mode, GetParam().mode);
    EXPECT_EQ(line.settingsFile, GetParam().settingsFile);
    EXPECT_EQ(line.programFolder, GetParam().programFolder);
    EXPECT_EQ(line.help, GetParam().help);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLine,
    ::testing::Values(
        Parse{"Nothing", {}, Mode::Window, std::nullopt, std::nullopt, false, ""},
        Parse{"DryRun", {"--dry-run"}, Mode::DryRun, std::nullopt, std::nullopt, false, ""},
        Parse{"OnceWithFiles",
              {"--settings-file", "/srv/s.ini", "--once", "--program-folder=/opt/tv"},
              Mode::Once, "/srv/s.ini", "/opt/tv", false, ""},
        Parse{"SameModeTwice", {"--once", "--once"}, Mode::Once, std::nullopt, std::nullopt, false, ""},
        Parse{"Help", {"--dry-run", "--help"}, Mode::DryRun, std::nullopt, std::nullopt, true, ""},
        Parse{"BothModes", {"--dry-run", "--once"}, Mode::Window, std::nullopt, std::nullopt, false,
              "choose one of --dry-run and --once"},
        Parse{"MissingValue", {"--settings-file"}, Mode::Window, std::nullopt, std::nullopt, false,
              "Missing value after '--settings-file'."},
        Parse{"EmptyValue", {"--program-folder="}, Mode::Window, std::nullopt, std::nullopt, false,
              "--program-folder needs a value"},
        Parse{"Misspelt", {"--dryrun"}, Mode::Window, std::nullopt, std::nullopt, false,
              "Unknown option 'dryrun'."},
        Parse{"ShortUnknown", {"-x"}, Mode::Window, std::nullopt, std::nullopt, false, "Unknown option 'x'."},
        Parse{"Stray", {"settings.ini"}, Mode::Window, std::nullopt, std::nullopt, false,
              "unknown argument: settings.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReportParse {
    const char* name;
    std::vector<std::string> arguments;
    history::ReportFormat format;
    std::string output;
};

class ParseReport : public ::testing::TestWithParam<ReportParse> {};

TEST_P(ParseReport, GivesTheDaysFormatAndOutput)
{
    const CommandLine line = parseCommandLine(GetParam().arguments);
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.mode, Mode::Report);
    EXPECT_EQ(history::dayText(line.report.first), "2026-12-01");
    EXPECT_EQ(history::dayText(line.report.last), "2026-12-31");
    EXPECT_EQ(line.report.format, GetParam().format);
    EXPECT_EQ(line.report.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseReport,
    ::testing::Values(
        ReportParse{"Csv", {"--report", "2026-12-01", "2026-12-31"}, history::ReportFormat::Csv, ""},
        ReportParse{"SoundExchangeToAFile",
                    {"--format=soundexchange", "--report", "2026-12-01", "2026-12-31", "--output", "/srv/r.txt"},
                    history::ReportFormat::SoundExchange, "/srv/r.txt"},
        ReportParse{"Json", {"--report", "2026-12-01", "2026-12-31", "--format", "json"}, history::ReportFormat::Json,
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadReport {
    const char* name;
    std::vector<std::string> arguments;
    std::string error;
};

class RefuseReport : public ::testing::TestWithParam<BadReport> {};

TEST_P(RefuseReport, SaysWhy)
{
    EXPECT_EQ(parseCommandLine(GetParam().arguments).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, RefuseReport,
    ::testing::Values(
        BadReport{"OneDate", {"--report", "2026-12-01"}, "--report needs two dates, FROM and TO (YYYY-MM-DD)"},
        BadReport{"ThreeDates", {"--report", "2026-12-01", "2026-12-02", "2026-12-03"},
                  "--report needs two dates, FROM and TO (YYYY-MM-DD)"},
        BadReport{"Reversed", {"--report", "2026-12-31", "2026-12-01"},
                  "--report: the report ends (2026-12-01) before it begins (2026-12-31)"},
        BadReport{"NoSuchDay", {"--report", "2026-02-30", "2026-03-01"},
                  "--report: \"2026-02-30\" is no date: write it YYYY-MM-DD, such as 2026-12-31"},
        BadReport{"TenYears", {"--report", "2016-01-01", "2025-12-31"},
                  "--report: the report spans 3653 days; ask for at most 366 at a time"},
        BadReport{"UnknownFormat", {"--report", "2026-12-01", "2026-12-31", "--format", "xlsx"},
                  "--format is csv, soundexchange or json"},
        BadReport{"EmptyOutput", {"--report", "2026-12-01", "2026-12-31", "--output="}, "--output needs a value"},
        BadReport{"WithOnce", {"--once", "--report", "2026-12-01", "2026-12-31"},
                  "--report goes alone, without --dry-run or --once"},
        BadReport{"FormatAlone", {"--format", "csv"}, "--format and --output go with --report"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseCommandLine, TellsTheVersionAsked)
{
    EXPECT_TRUE(parseCommandLine({"--version"}).version);
    EXPECT_FALSE(parseCommandLine({}).version);
    EXPECT_EQ(versionText("trackvane"), std::string("trackvane ") + TRACKVANE_VERSION + "\n");
}

TEST(ParseCommandLine, KeepsPathsWithBlanksAndAccents)
{
    const CommandLine line = parseCommandLine({"--settings-file=/srv/caf\xC3\xA9 s.ini", "--program-folder", "-dir"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.settingsFile, "/srv/caf\xC3\xA9 s.ini");
    EXPECT_EQ(line.programFolder, "-dir");
}

TEST(Usage, NamesEveryOption)
{
    const std::string text = usage("trackvane");
    for (const char* option : {"--settings-file FILE", "--program-folder DIR", "--dry-run", "--once",
                               "--report FROM TO", "--format F", "--output FILE", "--version", "--help"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

} // namespace
} // namespace tv::app
