#include "playlog/song_rules.h"
#include "main_window/window_parts.h"

#include "fake_platform.h"
#include "shell/failure.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace tv {
namespace {

class SongRulesTest : public ::testing::Test {
protected:
    std::optional<std::string> stored(const std::string& key) { return fake.settings.read(key); }

    test::TempFolder folder;
    test::FakePlatform fake;
    WindowParts parts{fake.services, fake.windowDialogs, folder.path()};
    WindowContext& window = parts.window;
    SongRules& rules = parts.rules;
};

// ---- The reject list as stored ----

struct StoredListRow {
    std::string name;
    std::optional<std::string> stored;
    std::string normalised;
    std::set<std::string> rejected;
};

void PrintTo(const StoredListRow& row, std::ostream* out)
{
    *out << row.name;
}

class LoadCategoriesTest : public SongRulesTest, public ::testing::WithParamInterface<StoredListRow> {};

TEST_P(LoadCategoriesTest, NormalisesStoresAndRebuildsTheSet)
{
    if (GetParam().stored)
        fake.settings.values["CatListToReject"] = *GetParam().stored;

    EXPECT_EQ(rules.LoadCategories(), GetParam().normalised);
    EXPECT_EQ(stored("CatListToReject"), GetParam().normalised);
    EXPECT_EQ(rules.RejectedCategories(), GetParam().rejected);
}

INSTANTIATE_TEST_SUITE_P(
    StoredLists, LoadCategoriesTest,
    ::testing::Values(
        StoredListRow{"MissingGivesTheDefault", std::nullopt,
                      "ID/TRACKED/DRY/COMM/IRNWRAP/NEWS/QUILLFEN/QUILLFENFULL",
                      {"ID", "TRACKED", "DRY", "COMM", "IRNWRAP", "NEWS", "QUILLFEN", "QUILLFENFULL"}},
        StoredListRow{"OnlyTheFirstNameIsUpperCased", "id / News", "ID/News", {"ID", "NEWS"}},
        StoredListRow{"OneNameWithoutSlash", "NEWS", "NEWS", {"NEWS"}},
        StoredListRow{"OneNameKeepsItsBlanksInTheText", " news ", " news ", {"NEWS"}},
        StoredListRow{"EmptyStaysEmpty", "", "", {}},
        StoredListRow{"DuplicatesOnce", "ID/id/ NEWS", "ID/id/NEWS", {"ID", "NEWS"}},
        StoredListRow{"EmptyPiecesRejectNothing", "/news//id/", "NEWS//id/", {"NEWS", "ID"}}),
    [](const ::testing::TestParamInfo<StoredListRow>& info) { return info.param.name; });

// ---- Matching a category ----

struct MatchRow {
    std::string name;
    std::string list;
    std::string category;
    bool rejected;
};

void PrintTo(const MatchRow& row, std::ostream* out)
{
    *out << row.name;
}

class IsRejectedTest : public SongRulesTest, public ::testing::WithParamInterface<MatchRow> {};

TEST_P(IsRejectedTest, ComparesWholeNamesTrimmedIgnoringCase)
{
    fake.settings.values["CatListToReject"] = GetParam().list;
    rules.LoadCategories();
    EXPECT_EQ(rules.isRejected(GetParam().category), GetParam().rejected);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, IsRejectedTest,
    ::testing::Values(MatchRow{"Exact", defaults::kCategoriesToReject, "NEWS", true},
                      MatchRow{"LowerCase", defaults::kCategoriesToReject, "news", true},
                      MatchRow{"Blanks", defaults::kCategoriesToReject, " News ", true},
                      MatchRow{"WholeNamesOnly", defaults::kCategoriesToReject, "NEWSY", false},
                      MatchRow{"Other", defaults::kCategoriesToReject, "MUSIC", false},
                      MatchRow{"EmptyName", "NEWS/", "", false},
                      MatchRow{"SingleStoredName", "NEWS", "news", true},
                      MatchRow{"Utf8AccentsIgnoreCase", "M\xC3\x89T\xC3\x89O", "m\xC3\xA9t\xC3\xA9o", true},
                      // The playout system may write Windows-1252 while names are typed in UTF-8.
                      MatchRow{"Cp1252LogAgainstUtf8List", "M\xC3\x89T\xC3\x89O", "m\xE9t\xE9o", true},
                      MatchRow{"Cp1252ListAgainstUtf8Log", "M\xC9T\xC9O", "M\xC3\x89T\xC3\x89O", true},
                      MatchRow{"OtherAccentDiffers", "M\xC3\x89T\xC3\x89O", "METEO", false}),
    [](const ::testing::TestParamInfo<MatchRow>& info) { return info.param.name; });

// ---- Proper case ----

struct ShapeRow {
    std::string name;
    std::string input;
    std::string proper;
};

void PrintTo(const ShapeRow& row, std::ostream* out)
{
    *out << row.name;
}

class ShapeTest : public SongRulesTest, public ::testing::WithParamInterface<ShapeRow> {};

TEST_P(ShapeTest, AppliesProperCaseOnlyWhenOn)
{
    rules.setProperCase(true);
    EXPECT_EQ(rules.shape(GetParam().input), GetParam().proper);
    rules.setProperCase(false);
    EXPECT_EQ(rules.shape(GetParam().input), GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShapeTest,
    ::testing::Values(ShapeRow{"Words", "the BEATLES - let it be", "The Beatles - Let It Be"},
                      ShapeRow{"OnlyBlanksSeparate", "o'brien ac/dc (live)", "O'brien Ac/dc (live)"},
                      ShapeRow{"TabAndNulSeparate", std::string("a\tb\0c", 5), std::string("A\tB\0C", 5)},
                      ShapeRow{"Utf8", "\xC3\x89" "COLE", "\xC3\x89" "cole"},
                      ShapeRow{"Cp1252", "\xC9" "COLE", "\xC9" "cole"}),
    [](const ::testing::TestParamInfo<ShapeRow>& info) { return info.param.name; });

TEST_F(SongRulesTest, ProperCaseIsStoredAndTicksTheMenu)
{
    rules.setProperCase(true);
    EXPECT_TRUE(rules.ProperCase());
    EXPECT_TRUE(window.ui.mnuProperCase.checked());
    EXPECT_EQ(stored("ProperCase"), "True");

    rules.mnuProperCase_Click();
    EXPECT_FALSE(rules.ProperCase());
    EXPECT_FALSE(window.ui.mnuProperCase.checked());
    EXPECT_EQ(stored("ProperCase"), "False");

    rules.mnuProperCase_Click();
    EXPECT_TRUE(rules.ProperCase());
    EXPECT_EQ(stored("ProperCase"), "True");
}

// ---- Stored properties ----

TEST_F(SongRulesTest, PrependAndHistoryCountLiveInTheStoreOnly)
{
    EXPECT_EQ(rules.PrependText(), "");
    EXPECT_EQ(rules.SongHistoryCount(), 20);

    fake.settings.values["Prepend"] = "On air: ";
    fake.settings.values["SongHistoryCount"] = "35";
    EXPECT_EQ(rules.PrependText(), "On air: ");
    EXPECT_EQ(rules.SongHistoryCount(), 35);

    rules.setSongHistoryCount(7);
    EXPECT_EQ(stored("SongHistoryCount"), "7");

    fake.settings.values["SongHistoryCount"] = "many";
    EXPECT_THROW(rules.SongHistoryCount(), Failure);
}

// ---- Menu commands ----

TEST_F(SongRulesTest, CategoriesDialogStoresTheUpperCasedAnswer)
{
    fake.settings.values["CatListToReject"] = "id / News";
    fake.dialogs.inputAnswers.push_back("news / id");

    rules.mnuCats_Click();

    ASSERT_EQ(fake.dialogs.inputs.size(), 1u);
    EXPECT_EQ(fake.dialogs.inputs[0].title, "Enter Categories To Ignore");
    EXPECT_EQ(fake.dialogs.inputs[0].prompt,
              "Please enter the categories to IGNORE \r\n\r\nSeparated by a forward slash");
    EXPECT_EQ(fake.dialogs.inputs[0].defaultAnswer, "ID/News");
    EXPECT_EQ(stored("CatListToReject"), "NEWS / ID");
    EXPECT_EQ(rules.RejectedCategories(), (std::set<std::string>{"NEWS", "ID"}));
    EXPECT_TRUE(rules.isRejected("news"));
    EXPECT_TRUE(rules.isRejected("Id"));
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

TEST_F(SongRulesTest, CategoriesDialogWithOneNameRejectsIt)
{
    fake.dialogs.inputAnswers.push_back(" jingle ");
    rules.mnuCats_Click();
    EXPECT_EQ(stored("CatListToReject"), " JINGLE ");
    EXPECT_EQ(rules.RejectedCategories(), (std::set<std::string>{"JINGLE"}));
}

TEST_F(SongRulesTest, CancellingTheCategoriesDialogChangesNothing)
{
    rules.mnuCats_Click(); // no answer queued: Cancel
    EXPECT_EQ(stored("CatListToReject"), "ID/TRACKED/DRY/COMM/IRNWRAP/NEWS/QUILLFEN/QUILLFENFULL");
    EXPECT_TRUE(rules.isRejected("NEWS"));
}

struct IllegalRow {
    std::string name;
    std::string answer;
    bool refused;
};

void PrintTo(const IllegalRow& row, std::ostream* out)
{
    *out << row.name;
}

class IllegalCharacterTest : public SongRulesTest, public ::testing::WithParamInterface<IllegalRow> {};

TEST_P(IllegalCharacterTest, RefusesTheNotSignInEitherEncoding)
{
    fake.dialogs.inputAnswers.push_back(GetParam().answer);
    rules.mnuCats_Click();

    if (GetParam().refused) {
        ASSERT_EQ(fake.dialogs.messages.size(), 1u);
        EXPECT_EQ(fake.dialogs.messages[0].prompt, "Illegal character '\xC2\xAC'");
        EXPECT_EQ(fake.dialogs.messages[0].title, "");
        EXPECT_EQ(fake.dialogs.messages[0].buttons, platform::Buttons::Ok);
        EXPECT_EQ(stored("CatListToReject"), "ID/TRACKED/DRY/COMM/IRNWRAP/NEWS/QUILLFEN/QUILLFENFULL");
        EXPECT_TRUE(rules.isRejected("COMM"));
    } else {
        EXPECT_TRUE(fake.dialogs.messages.empty());
        EXPECT_EQ(stored("CatListToReject"), GetParam().answer);
        EXPECT_FALSE(rules.isRejected("COMM"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, IllegalCharacterTest,
    ::testing::Values(IllegalRow{"Utf8", "NEWS/\xC2\xAC" "ID", true}, IllegalRow{"Cp1252", "NEWS/\xAC" "ID", true},
                      // The euro sign's UTF-8 form ends in the byte 0xAC: no refusal.
                      IllegalRow{"EuroInUtf8", "NEWS/\xE2\x82\xAC" "ID", false}),
    [](const ::testing::TestParamInfo<IllegalRow>& info) { return info.param.name; });

struct CountRow {
    std::string answer;
    int expected;
};

void PrintTo(const CountRow& row, std::ostream* out)
{
    *out << ::testing::PrintToString(row.answer) << " -> " << row.expected;
}

class HistoryCountDialogTest : public SongRulesTest, public ::testing::WithParamInterface<CountRow> {};

TEST_P(HistoryCountDialogTest, AcceptsOneToOneHundred)
{
    fake.dialogs.inputAnswers.push_back(GetParam().answer);
    rules.mnuSongHistCount_Click();

    ASSERT_EQ(fake.dialogs.inputs.size(), 1u);
    EXPECT_EQ(fake.dialogs.inputs[0].title, "Song History Scan Amount");
    EXPECT_EQ(fake.dialogs.inputs[0].prompt,
              "How many items do you wish to scan the log for the song history page?\r\n"
              "Bear in mind that, depending on the categories you have chosen to reject,\r\n"
              "Some cuts will not be shown in the songhistory.");
    EXPECT_EQ(fake.dialogs.inputs[0].defaultAnswer, "20");
    EXPECT_EQ(rules.SongHistoryCount(), GetParam().expected);
    EXPECT_TRUE(fake.dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, HistoryCountDialogTest,
                         ::testing::Values(CountRow{"0", 20}, CountRow{"101", 20}, CountRow{"-5", 20},
                                           CountRow{"many", 20}, CountRow{"", 20}, CountRow{"100.5", 20},
                                           CountRow{"100", 100}, CountRow{"1", 1}, CountRow{" 42 ", 42},
                                           CountRow{"2.5", 2}));

TEST_F(SongRulesTest, HistoryCountDialogOffersAStoredCountThatIsNoNumber)
{
    fake.settings.values["SongHistoryCount"] = "many";
    fake.dialogs.inputAnswers.push_back("30");
    rules.mnuSongHistCount_Click();
    EXPECT_EQ(fake.dialogs.inputs.at(0).defaultAnswer, "many");
    EXPECT_EQ(rules.SongHistoryCount(), 30);
}

TEST_F(SongRulesTest, PrependDialogStoresWhateverIsEntered)
{
    fake.settings.values["Prepend"] = "Now: ";
    fake.dialogs.inputAnswers.push_back("On air: ");
    rules.mnuPrepend_Click();

    ASSERT_EQ(fake.dialogs.inputs.size(), 1u);
    EXPECT_EQ(fake.dialogs.inputs[0].title, "Prepend Text");
    EXPECT_EQ(fake.dialogs.inputs[0].prompt, "Enter text to prepend to 'artist - title'.");
    EXPECT_EQ(fake.dialogs.inputs[0].defaultAnswer, "Now: ");
    EXPECT_EQ(rules.PrependText(), "On air: ");

    rules.mnuPrepend_Click(); // Cancel
    EXPECT_EQ(stored("Prepend"), "");
}

} // namespace
} // namespace tv
