/*
 * Checks the pages built from album-art lookups. CreateAmazonTable writes the US or UK table under
 * the output folder's Amazon folder, plus one large-picture page per usable picture. The
 * picture-pages part fills HTML templates from the Uploads folder with the stored lookups and
 * sends them by FTP. The Amazon tab's buttons and boxes answer with the dialogs shown. Expected
 * tables are assembled from amazonTableHead, amazonTableRow and amazonTableEnd, so the checks
 * cover which rows appear and in what order.
 */
#include "album_art_window.h"

#include "album_art/album_art_pages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tv::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using Items = std::vector<std::string>;

// Names of the entries directly in a folder, sorted because directory_iterator gives no set order.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AmazonTablesTest : public ::testing::Test, public AlbumArtWindow {
protected:
    // The prompt of each message box shown, in the order shown.
    std::vector<std::string> prompts() const
    {
        std::vector<std::string> out;
        for (const platform::Message& message : platform.dialogs.messages)
            out.push_back(message.prompt);
        return out;
    }
};

// ---- The table pages ----

TEST_F(AmazonTablesTest, NothingIsBuiltWhileAlbumArtUpdatingIsOff)
{
    // With the box unticked the call returns without creating the Amazon folder, logging or asking
    // the shop.
    window.ui.chkAmazonEnable.setTicked(false);
    tables.CreateAmazonTable({"A - B"}, false, "Playing Now and Recently:");
    EXPECT_FALSE(fs::exists(folder / "Amazon"));
    EXPECT_THAT(logged.lines(), IsEmpty());
    EXPECT_THAT(service.requests, IsEmpty());
}

TEST_F(AmazonTablesTest, TheUsTableHasARowPerRecentSongAndAPageForEachLargePicture)
{
    service.answer(pictures("one"));
    // The two no-match replies belong to Unknown - Song: the title search, then the artist alone.
    service.answer(noMatch());
    service.answer(noMatch());
    service.answer(found("http://img.example/three.S.jpg", "http://img.example/three.M.jpg", "javascript:alert(1)",
                         "http://shop.example/three?xm2"));
    service.answer(pictures("four"));
    // No separator has no " - " to split on and asks nothing; " - Untitled" has an empty artist
    // and asks nothing either, so five replies serve the four songs that are asked.
    const Items recent{"One - Song", "Unknown - Song", "No separator", " - Untitled", "Three - Song", "Four - Song"};

    tables.CreateAmazonTable(recent, false, "Playing Now and Recently:");

    // Builds one expected row from split names and the expected entry, or nullptr for a song
    // without pictures.
    const auto row = [](const std::string& artist, const std::string& title, const cAmazonInfo* found) {
        return amazonTableRow(SongNames{artist, title}, found, false);
    };
    const cAmazonInfo one{"http://img.example/one.S.jpg", "http://img.example/one.M.jpg",
                          "http://img.example/one.L.jpg", "http://shop.example/one?xm2", "One - Song"};
    const cAmazonInfo three{"http://img.example/three.S.jpg", "http://img.example/three.M.jpg", "javascript:alert(1)",
                            "http://shop.example/three?xm2", "Three - Song"};
    const cAmazonInfo four{"http://img.example/four.S.jpg", "http://img.example/four.M.jpg",
                           "http://img.example/four.L.jpg", "http://shop.example/four?xm2", "Four - Song"};
    // The line without a separator still gets a row, built with no names.
    EXPECT_EQ(folder.read("Amazon/ATableUS.htm"),
              amazonTableHead("Playing Now and Recently:") + row("One", "Song", &one) +
                  row("Unknown", "Song", nullptr) + amazonTableRow(std::nullopt, nullptr, false) +
                  row("", "Untitled", nullptr) + row("Three", "Song", &three) + row("Four", "Song", &four) +
                  amazonTableEnd());
    EXPECT_TRUE(logged.has("US Amazon Table Updated."));
    // The third song's large picture is no page address: its number is used up, no page written.
    EXPECT_EQ(tables.LargePicURLs,
              (Items{"http://img.example/one.L.jpg", "javascript:alert(1)", "http://img.example/four.L.jpg"}));
    // Unknown - Song has no large picture and takes no place in LargePicURLs, so pages are
    // numbered from the three places there, 1 and 3 being written.
    EXPECT_THAT(namesIn(folder / "Amazon/TracksPicsLarge"), ElementsAre("Pics1.htm", "Pics3.htm"));
    EXPECT_EQ(folder.read("Amazon/TracksPicsLarge/Pics3.htm"), largePicturePage("http://img.example/four.L.jpg"));
    // Four entries: the two songs that asked nothing add none, while the song with no match adds
    // an empty one.
    EXPECT_EQ(lookup.AmazonLookups.size(), 4u);
}

TEST_F(AmazonTablesTest, TheUkTableFollowsTheUsBuildsLargePictures)
{
    service.answer(pictures("us"));
    tables.CreateAmazonTable({"A - B"}, false, "t");
    service.answer(noMatch());
    service.answer(noMatch());
    // The UK lookup finds nothing, yet Pics1 still holds the US large picture after the UK build.
    tables.CreateAmazonTable({"A - B"}, true, "t");

    EXPECT_TRUE(fs::exists(folder / "Amazon/ATableUK.htm"));
    EXPECT_TRUE(logged.has("UK Amazon Table Updated."));
    EXPECT_EQ(folder.read("Amazon/TracksPicsLarge/Pics1.htm"), largePicturePage("http://img.example/us.L.jpg"));
    // The UK table contains the browse page from kAmazonBrowsePage.
    EXPECT_THAT(folder.read("Amazon/ATableUK.htm"), HasSubstr(kAmazonBrowsePage));
}

TEST_F(AmazonTablesTest, APageThatCannotBeWrittenIsToldAsAFailure)
{
    // A file named Amazon stands where the folder must go, so neither folder can be made.
    folder.write("Amazon", "a file where the folder should be");
    tables.CreateAmazonTable({}, false, "t");
    EXPECT_THAT(prompts(), ElementsAre("Why am I unable to create a directory called Amazon?",
                                       "Why am I unable to create a directory called Amazon\\TracksPicsLarge ?"));
    EXPECT_EQ(platform.dialogs.messages[0].title, "Check Security Permissions.");
    EXPECT_EQ(platform.dialogs.messages[0].icon, platform::Icon::Question);
    // rfind from position 0 tests only for a prefix: some line must start with Unable to write and
    // name ATableUS.htm.
    EXPECT_TRUE(std::any_of(logged.lines().begin(), logged.lines().end(), [](const std::string& line) {
        return line.rfind("Unable to write ", 0) == 0 && line.find("ATableUS.htm") != std::string::npos;
    }));
    EXPECT_FALSE(logged.has("US Amazon Table Updated."));
}

TEST_F(AmazonTablesTest, TheLargePicturesFolderIsRemadeWithoutFollowingALinkInIt)
{
    TempFolder outside;
    outside.write("keep.htm", "not ours");
    fs::create_directories(folder / "Amazon/TracksPicsLarge/old");
    folder.write("Amazon/TracksPicsLarge/old/Pics9.htm", "old");
    // A link inside the large-pictures folder points at a folder outside the output.
    fs::create_directory_symlink(outside.path(), folder / "Amazon/TracksPicsLarge/link");

    tables.CreateAmazonTable({}, false, "t");

    // The folder ends empty, the old subfolder and the link both gone, while the file behind the
    // link is untouched, so the link itself was removed rather than what it points to.
    EXPECT_THAT(namesIn(folder / "Amazon/TracksPicsLarge"), IsEmpty());
    EXPECT_EQ(outside.read("keep.htm"), "not ours");
}

// ---- The picture pages ----

class PicturePagesTest : public AmazonTablesTest {
protected:
    void SetUp() override
    {
        // Two stored lookups supply the medium pictures and links the templates are filled with.
        lookup.AmazonLookups = {
            {"s1", "http://img.example/1.M.jpg", "l1", "http://shop.example/1?xm2", "One - Song"},
            {"s2", "http://img.example/2.M.jpg", "l2", "http://shop.example/2?xm2", "Two - Song"}};
    }
};

TEST_F(PicturePagesTest, EachTemplateIsFilledAndUploadedUnderItsOwnName)
{
    // Fantastic.jpg and REPLACE_WITH_AMAZON_LINK_INFO are the placeholders that each lookup's
    // medium picture and link replace.
    const std::string block = "<img src=\"Fantastic.jpg\"><a href=\"REPLACE_WITH_AMAZON_LINK_INFO\">buy</a>";
    folder.write("Uploads/pictures.htm", "<p><!--Pics-->" + block + "\r\n" + block + "<!--Pics--></p>");
    // Only .htm files directly in Uploads are filled: the text file and the file in sub are not
    // uploaded.
    folder.write("Uploads/notes.txt", "not a template");
    fs::create_directories(folder / "Uploads/sub");
    folder.write("Uploads/sub/inner.htm", "<!--Pics-->x\r\ny<!--Pics-->");
    // The connection is kept in another folder by an earlier upload.
    ASSERT_TRUE(parts.webServer.open());
    ASSERT_TRUE(ftp.enterFolder("/elsewhere/"));

    parts.picturePages.DoUpdatesInFolder();

    const std::string expected = "<p><img src=\"http://img.example/1.M.jpg\"><a href=\"http://shop.example/1?xm2\">"
                                 "buy</a>\r\n<img src=\"http://img.example/2.M.jpg\"><a href=\"http://shop.example/2?"
                                 "xm2\">buy</a>\r\n</p>";
    // The markers are removed and each lookup yields one filled block ending in CR LF; the result
    // is written to temp.html.
    EXPECT_EQ(folder.read("temp.html"), expected);
    // The upload keeps the template's file name under /pages/ and gains a final CR LF.
    EXPECT_THAT(ftpServer.stored, ::testing::Contains(::testing::Pair("/pages/pictures.htm", expected + "\r\n")));
    EXPECT_EQ(ftpServer.stored.count("/pages/inner.htm"), 0u);
    // The kept connection is moved from /elsewhere/ to the web tab's folder before storing.
    EXPECT_THAT(ftpServer.commands, ::testing::Contains("CWD /pages/"));
    // The template file itself is left as it was.
    EXPECT_EQ(folder.read("Uploads/pictures.htm"), "<p><!--Pics-->" + block + "\r\n" + block + "<!--Pics--></p>");
}

// A template text that must be refused, and the one log line it gives.
struct TemplateRow {
    const char* name;
    std::string text;
    std::string logged;
};

void PrintTo(const TemplateRow& row, std::ostream* out)
{
    *out << row.name;
}

class RejectedTemplateTest : public PicturePagesTest, public ::testing::WithParamInterface<TemplateRow> {};

TEST_P(RejectedTemplateTest, IsLoggedAndNotUploaded)
{
    // An upper-case .HTM name is still read as a template.
    folder.write("Uploads/page.HTM", GetParam().text);
    EXPECT_FALSE(parts.picturePages.UpdateImages(folder / "Uploads/page.HTM"));
    EXPECT_THAT(logged.lines(), ElementsAre(GetParam().logged));
    // A refused template never opens an FTP connection.
    EXPECT_EQ(ftpServer.connections, 0);
}

// Markers are counted in any letter case, so <!--pics--> makes a third; exactly two markers with a
// line break between them are needed.
INSTANTIATE_TEST_SUITE_P(
    Templates, RejectedTemplateTest,
    ::testing::Values(TemplateRow{"NoMarker", "<p>x</p>", "No <!--Pics--> found in: page.HTM"},
                      TemplateRow{"OneMarker", "<!--Pics-->x\r\ny", "Cant find at least two <!--Pics--> in: page.HTM"},
                      TemplateRow{"ThreeMarkers", "<!--Pics-->a\r\nb<!--Pics-->c<!--pics-->",
                                  "Need EXACTLY TWO <!--Pics--> in: page.HTM"},
                      TemplateRow{"NoLineBreak", "<!--Pics-->Fantastic.jpg<!--Pics-->", "No NEWLINES to split!"}),
    [](const ::testing::TestParamInfo<TemplateRow>& info) { return std::string(info.param.name); });

TEST_F(PicturePagesTest, NoUploadsFolderIsNothingToDo)
{
    // Without an Uploads folder nothing is logged and no temp.html is written.
    parts.picturePages.DoUpdatesInFolder();
    EXPECT_THAT(logged.lines(), IsEmpty());
    EXPECT_FALSE(fs::exists(folder / "temp.html"));
}

// ---- The Amazon tab ----

TEST_F(AmazonTablesTest, TestUpdatingTicksTheBoxWithoutStoringItAndUpdates)
{
    window.ui.chkAmazonEnable.setTicked(false);
    // The test button ticks the box on screen, does not store the AmazonEnabled setting, and
    // starts one update.
    window.ui.cmdTestAmazonFTPUp.click();
    EXPECT_TRUE(window.ui.chkAmazonEnable.ticked());
    EXPECT_EQ(platform.settings.values.count("AmazonEnabled"), 0u);
    EXPECT_EQ(logged.count("Attempting Update...."), 1);
}

TEST_F(AmazonTablesTest, ViewingALocalTableAsksWhichOne)
{
    folder.write("Amazon/ATableUS.htm", "us");
    // The answers are used in turn: No opens the US table, Yes finds no UK table and adds its
    // notice, and Cancel does nothing, giving four prompts and one file opened.
    platform.dialogs.answers = {platform::Answer::No, platform::Answer::Yes, platform::Answer::Cancel};
    for (int i = 0; i < 3; ++i)
        window.ui.cmdViewLocalAmazon.click();

    EXPECT_THAT(platform.desktop.opened, ElementsAre((folder / "Amazon/ATableUS.htm").string()));
    EXPECT_THAT(prompts(), ElementsAre("Click Yes to view UK Amazon Table, No to view US version.",
                                       "Click Yes to view UK Amazon Table, No to view US version.",
                                       "Currently, No UK Amazon Table Exists.",
                                       "Click Yes to view UK Amazon Table, No to view US version."));
    EXPECT_EQ(platform.dialogs.messages[0].title, "Choose which table to view.");
    EXPECT_EQ(platform.dialogs.messages[0].buttons, platform::Buttons::YesNoCancel);
}

TEST_F(AmazonTablesTest, TheRemoteFolderBoxPointsToTheWebTabOnce)
{
    // The box shows the web tab's remote path, here /.
    EXPECT_EQ(window.ui.txtAmazonFTPRemotePath.text(), "/");
    window.ui.txtAmazonFTPRemotePath.setText("/typed");
    // The typed text is undone, leaving the box empty, and one message names the tab where the
    // path is set.
    EXPECT_EQ(window.ui.txtAmazonFTPRemotePath.text(), "");
    EXPECT_THAT(prompts(), ElementsAre("Uses the same remote path as the WebServer (Internet Page) Tab"));
    EXPECT_EQ(platform.dialogs.messages[0].title, "Switch Tabs to change.");
}

} // namespace
} // namespace tv::test
