// An update run whose program folder is full or read-only while it writes
// the pages, the album-art tables, the now-playing files and log.txt: nothing
// crashes, every old file stays whole, the failure is told.
#include "main_window/main_window.h"

#include "activity_messages.h"
#include "fake_platform.h"
#include "played_log.h"
#include "small_file_system.h"
#include "temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::HasSubstr;

// Marks both ends of the replaceable region in a page.
constexpr const char* kMarker = "<!-- Trackvane Insert Point -->";
// An old page whose marked region holds "old". A failed update must leave this text exactly as it
// is.
constexpr const char* kOldPage = "<p><!-- Trackvane Insert Point -->old<!-- Trackvane Insert Point --></p>";
// The old log: one entry ending CR LF, then one trailing blank that the log keeps at its end.
const std::string kOldLog = "12/12/2026 20:00:00    an earlier line\r\n ";

using test::SmallFileSystem;

class ProgramFolderFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Mounting needs root. Without it the whole fixture is skipped instead of failing.
        if (!disk.mounted())
            GTEST_SKIP() << "needs root to mount a small tmpfs as the program folder";
        // Turns on web and album-art updating and puts the now-playing files in the program
        // folder, so every write of a run lands on the small disk.
        fake.settings.values = {{"CartwellPath", (logs / "cartwell").string()},
                                {"Webactivate", "True"},
                                {"AmazonEnabled", "1"},
                                {"AlbumArtProvider", "itunes"},
                                {"NowPlayingFolder", program.string()},
                                {"SongHistoryCount", "5"},
                                {"ProperCase", "False"}};
        fake.web.answer("https://itunes.apple.com/", 200,
                        R"({"results":[{"artistName":"Nora Vale","trackName":"Harbour Lights","artworkUrl100":"https://i/100x100.jpg","collectionViewUrl":"https://m/a"}]})");
        test::appendToLog(logs / "cartwell/logs/12.mlog", test::playedLogLine("Nora Vale", "Harbour Lights"));
        write("local.htm", kOldPage);
        write("SongHistory.htm", kOldPage);
        write("Amazon/ATableUS.htm", "old table");
        write("nowplaying.txt", "old song");
        write("log.txt", kOldLog);
        // The window is built only after the old files are written, so it starts from them on the
        // mounted folder.
        window = std::make_unique<MainWindow>(fake.services, fake.windowDialogs, program);
        window->loadSettings();
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories((program / name).parent_path());
        std::ofstream(program / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(program / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void run()
    {
        // Waits for both the stages and the web queue, so every write of the run has finished
        // before anything is checked.
        window->runner().UpdateRun("", -1);
        window->runner().waitForStages();
        window->web().waitUntilIdle();
    }
    bool told(const std::string& part) const
    {
        // Matches part of any history line, because the system error text follows the file name in
        // the message.
        const std::vector<std::string> lines = test::activityMessages(window->window().ui.lstHistory);
        return std::any_of(lines.begin(), lines.end(),
                           [&part](const std::string& line) { return line.find(part) != std::string::npos; });
    }
    // Whole entries only: each line a dated entry ending CR LF, one blank at the end.
    void expectLogWhole() const
    {
        const std::string log = read("log.txt");
        // Compares without the old final blank, because the next entry is written where that blank
        // stood.
        ASSERT_TRUE(log.starts_with(kOldLog.substr(0, kOldLog.size() - 1)));
        ASSERT_TRUE(log.ends_with("\r\n ")) << log;
        // Steps from one line start to the next: at becomes the index after each CR LF. The loop
        // stops at the final blank, since at + 1 then reaches the size. Each line must begin with
        // the same 11-character date-and-space prefix.
        for (std::size_t at = 0; at + 1 < log.size(); at = log.find("\r\n", at) + 2)
            EXPECT_EQ(log.compare(at, 11, "12/12/2026 "), 0) << "a torn line: " << log.substr(at, 40);
    }
    void expectOldFilesKept() const
    {
        EXPECT_EQ(read("local.htm"), kOldPage);
        EXPECT_EQ(read("SongHistory.htm"), kOldPage);
        EXPECT_EQ(read("Amazon/ATableUS.htm"), "old table");
        EXPECT_EQ(read("nowplaying.txt"), "old song");
    }

    test::TempFolder logs;
    test::TempFolder folder;
    // Declared before disk, because members are built in declaration order and disk mounts on this
    // path.
    std::filesystem::path program = folder / "program";
    SmallFileSystem disk{program};
    test::FakePlatform fake;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ProgramFolderFaults, AFullFolderKeepsEveryOldFileWholeAndTellsWhy)
{
    // log.txt ends a few bytes before its last page does: the next entry
    // starts there and runs out of room in the middle.
    std::string log = read("log.txt");
    const std::string head = "12/12/2026 20:59:59    ";
    // Worked example: if the log held 45 bytes, wanted is 4096 * (0 + 1) - 6 = 4090, six bytes
    // short of a full page.
    const std::size_t wanted = 4096 * (log.size() / 4096 + 1) - 6;
    // With 44 bytes left after pop_back, a 23-byte head and a 3-byte ending, padding is (4090 +
    // 4096 - 70) % 4096 = 4020. Then 44 + 23 + 4020 + 3 = 4090 bytes.
    const std::size_t padding = (wanted + 4096 - (log.size() - 1 + head.size() + 3)) % 4096;
    log.pop_back();
    log += head + std::string(padding, 'p') + "\r\n ";
    write("log.txt", log);
    ASSERT_EQ(read("log.txt").size() % 4096, 4090u);
    // The disk is now full, so the run's next log entry begins in the last six bytes of the page
    // and runs out of room in the middle.
    disk.fill();
    run();

    expectOldFilesKept();
    expectLogWhole();
    EXPECT_TRUE(told("Unable to write ")) << ::testing::PrintToString(test::activityMessages(window->window().ui.lstHistory));
    EXPECT_TRUE(told("No space left on device"));

    // With room again, a second run must write the page and keep the log made of whole entries.
    disk.empty();
    run();
    EXPECT_THAT(read("local.htm"), HasSubstr("Playing Now: Nora Vale - Harbour Lights"));
    EXPECT_EQ(read("nowplaying.txt"), "old song"); // the song was sent once; the next new song writes it
    expectLogWhole();
}

TEST_F(ProgramFolderFaults, AReadOnlyFolderKeepsEveryOldFileAndTellsWhy)
{
    const std::string logBefore = read("log.txt");
    // Prints errno's text if the remount fails, so the cause shows in the assertion.
    ASSERT_TRUE(disk.remountReadOnly()) << std::strerror(errno);
    run();

    expectOldFilesKept();
    // On a read-only folder even the log must stay byte for byte as it was.
    EXPECT_EQ(read("log.txt"), logBefore);
    EXPECT_TRUE(told("Read-only file system"));
}

} // namespace
} // namespace tv
