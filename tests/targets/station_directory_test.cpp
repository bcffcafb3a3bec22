// What the station directory's answers leave in the activity log: never a
// piece of the partner key, however the answer writes it.
#include "targets/station_directory.h"
#include "main_window/window_parts.h"

#include "activity_messages.h"
#include "fake_platform.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace tv {
namespace {

constexpr const char* kDirectory = "https://air.radiotime.com/Playing.ashx";
constexpr const char* kKey = "k&y secret";
constexpr std::size_t kCut = 200;

struct EchoRow {
    const char* name;
    std::string echoedKey; // the key as the answer writes it
};

void PrintTo(const EchoRow& row, std::ostream* os)
{
    *os << row.name;
}

class StationDirectoryTest : public ::testing::Test {
protected:
    StationDirectoryTest()
    {
        fake.settings.values = {{"TuneInStationId", "s123"}, {"TuneInPartnerId", "p456"}};
        fake.secrets.values = {{"TuneInPartnerKey", kKey}};
    }

    // The refusal the directory answers, the key written `echoed` from byte `at` of the answer.
    void refuseEchoing(const std::string& echoed, std::size_t at)
    {
        const std::string head = "<status>403</status>";
        answer = head + std::string(at - head.size(), '.') + echoed + std::string(100, '.');
        fake.web.answer(kDirectory, 200, answer);
    }

    std::string sendAndTell(const DirectoryAccount& account)
    {
        std::string told;
        directory.send(account, {"Beyonc\xC3\xA9", "Halo", "Beyonc\xC3\xA9 - Halo"},
                       [&told](const std::string& failure) { told = failure; });
        web.waitUntilIdle();
        return told;
    }

    test::TempFolder folder;
    test::FakePlatform fake;
    WindowParts parts{fake.services, fake.windowDialogs, folder.path()};
    WindowContext& window = parts.window;
    WebFetch& web = parts.web;
    StationDirectory& directory = parts.targets.directory;
    std::string answer;
};

class DirectoryEcho : public StationDirectoryTest, public ::testing::WithParamInterface<EchoRow> {};

TEST_P(DirectoryEcho, TheAnswerIsCutAfterTheKeyIsMasked)
{
    for (std::size_t at = kCut - GetParam().echoedKey.size() - 1; at <= kCut; ++at) {
        refuseEchoing(GetParam().echoedKey, at);
        const std::string told = sendAndTell(directory.account());
        const std::string expected =
            "the directory answered " + (answer.substr(0, at) + "****" + std::string(100, '.')).substr(0, kCut);
        EXPECT_EQ(told, expected) << "at " << at;
        EXPECT_EQ(test::activityMessages(window.ui.lstHistory).back(), "TuneIn refused the song: " + expected)
            << "at " << at;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, DirectoryEcho,
                         ::testing::Values(EchoRow{"Plain", kKey},
                                           EchoRow{"PercentLowerCase", "%6b%26%79%20%73%65%63%72%65%74"},
                                           EchoRow{"FormEncoded", "k%26y+secret"},
                                           EchoRow{"HtmlReferences", "k&amp;y&#32;s&#x65;cret"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StationDirectoryTest, AKeyJustTypedIsMaskedThoughNotYetSaved)
{
    refuseEchoing("typed key 42 typed%20key%2042", 40);
    const std::string told = sendAndTell({"s123", "p456", "typed key 42"});
    EXPECT_THAT(told, ::testing::HasSubstr("...**** ****..."));
    EXPECT_THAT(test::activityMessages(window.ui.lstHistory).back(), ::testing::Not(::testing::HasSubstr("typed")));
}

} // namespace
} // namespace tv
