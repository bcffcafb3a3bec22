#include "input/now_playing_file_source.h"

#include "fake_platform.h"
#include "recording_sink.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::RecordingSink;

class NowPlayingFileSourceTest : public ::testing::Test {
protected:
    std::string path() const { return (folder / "nowplaying.txt").string(); }
    void startSource(const std::string& format = "text", const std::string& fields = "")
    {
        source = std::make_unique<NowPlayingFileSource>(NowPlayingFileConfig{path(), format, fields}, platform);
        source->start(sink);
    }
    void write(const std::string& bytes) { folder.write("nowplaying.txt", bytes); }
    void folderChanged() { platform.watchers.at(0)->fire(); }
    void check() { platform.loop.runFor(NowPlayingFileSource::kCheckMs); }
    std::string reading() const { return "state on: reading " + path(); }
    std::string fault(const std::string& why) const { return "state off: the now-playing file " + path() + " " + why; }

    test::TempFolder folder;
    test::FakePlatform platform;
    RecordingSink sink;
    std::unique_ptr<NowPlayingFileSource> source;
};

TEST_F(NowPlayingFileSourceTest, DeliversOnStartAndAtOnceWhenTheFolderChanges)
{
    write("A - One\n");
    startSource();
    EXPECT_EQ(platform.watchers.at(0)->watched, folder.path().string());
    EXPECT_THAT(sink.events, ElementsAre(reading(), "song A - One"));

    write("B - Two\n");
    folderChanged();
    EXPECT_THAT(sink.events, ElementsAre(reading(), "song A - One", "song B - Two"));

    // Another file of the folder, or the same bytes written again, is no new reading.
    folder.write("other.txt", "x");
    folderChanged();
    write("B - Two\n");
    folderChanged();
    check();
    EXPECT_EQ(sink.events.size(), 3U);
}

TEST_F(NowPlayingFileSourceTest, ReadsAFileReplacedByRename)
{
    write("A - One");
    startSource();
    folder.write("nowplaying.tmp", "B - Two");
    std::filesystem::rename(folder / "nowplaying.tmp", path());
    folderChanged();
    EXPECT_THAT(sink.events, ElementsAre(reading(), "song A - One", "song B - Two"));
}

TEST_F(NowPlayingFileSourceTest, ThePeriodicCheckFindsAChangeTheWatchMissed)
{
    write("A - One");
    startSource();
    write("B - Two, a longer title");
    platform.loop.runFor(NowPlayingFileSource::kCheckMs - 10);
    EXPECT_EQ(sink.events.size(), 2U);
    platform.loop.runFor(10);
    EXPECT_THAT(sink.events, ElementsAre(reading(), "song A - One", "song B - Two, a longer title"));
}

TEST_F(NowPlayingFileSourceTest, AFileCaughtHalfWrittenIsNoFault)
{
    write(R"({"artist": "A", "title": "One"})");
    startSource("json");
    write("");
    folderChanged();
    write(R"({"artist": "B", "ti)");
    folderChanged();
    write(R"({"artist": "B", "title": "Two"})");
    folderChanged();
    check();
    EXPECT_THAT(sink.events, ElementsAre(reading(), "song A - One", "song B - Two"));
}

TEST_F(NowPlayingFileSourceTest, TellsAFaultThatStaysOnceAndKeepsTheSongPlaying)
{
    write(R"({"artist": "A", "title": "One"})");
    startSource("json");
    write(R"({"artist": "B", "ti)");
    folderChanged();
    check();
    check();
    folderChanged();
    check();
    EXPECT_THAT(sink.events, ElementsAre(reading(), "song A - One", fault("holds no valid JSON")));

    write(R"({"artist": "B", "title": "Two"})");
    check();
    EXPECT_THAT(sink.events,
                ElementsAre(reading(), "song A - One", fault("holds no valid JSON"), reading(), "song B - Two"));
}

TEST_F(NowPlayingFileSourceTest, ReadsAgainWhenADeletedFileComesBack)
{
    write("A - One");
    startSource();
    std::filesystem::remove(path());
    folderChanged();
    EXPECT_EQ(sink.events.size(), 2U);
    check();
    check();
    write("A - One");
    folderChanged();
    EXPECT_THAT(
        sink.events, ElementsAre(reading(), "song A - One", fault("does not exist"), reading(), "song A - One"));
}

TEST_F(NowPlayingFileSourceTest, TellsAFileMissingFromTheStartAfterOneCheck)
{
    startSource();
    EXPECT_TRUE(sink.events.empty());
    check();
    check();
    EXPECT_THAT(sink.events, ElementsAre(fault("does not exist")));
}

TEST_F(NowPlayingFileSourceTest, RefusesAFileOverTheLimitWithoutReadingIt)
{
    write("A - One");
    startSource();
    std::filesystem::resize_file(path(), 50 * 1024 * 1024);
    folderChanged();
    check();
    EXPECT_THAT(sink.events, ElementsAre(reading(), "song A - One",
                                         fault("holds more than the 1024 KB a now-playing file may hold")));
}

TEST_F(NowPlayingFileSourceTest, TellsFaultsOfTheFileItself)
{
    struct Row {
        std::string bytes;
        std::string why;
    };
    for (const Row& row : {Row{"", "is empty"}, Row{std::string("A - B\0", 6), "holds NUL bytes: it is no text file"},
                           Row{"\n - ", "names no title"}}) {
        RecordingSink faults;
        write(row.bytes);
        NowPlayingFileSource faulty({path(), "text", ""}, platform);
        faulty.start(faults);
        check();
        EXPECT_THAT(faults.events, ElementsAre(fault(row.why))) << row.why;
    }
}

TEST_F(NowPlayingFileSourceTest, TellsALayoutItCannotReadAndWatchesNothing)
{
    write("A - One");
    startSource("json", "title=now/title");
    check();
    ASSERT_EQ(sink.events.size(), 1U);
    EXPECT_THAT(sink.events[0], HasSubstr("state off: the now-playing file's place for title, \"now/title\""));
    EXPECT_EQ(platform.watchers.at(0)->watched, "");
}

} // namespace
} // namespace tv
