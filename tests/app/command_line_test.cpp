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
    for (const char* option : {"--settings-file FILE", "--program-folder DIR", "--dry-run", "--once", "--version",
                               "--help"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

} // namespace
} // namespace tv::app
