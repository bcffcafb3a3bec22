// Today's played log as the playout system may leave it: the item playing
// now and the recent items read from it, through the reader itself.
#include "playlog/played_log_reader.h"
#include "playlog/song_rules.h"
#include "shell/window_context.h"

#include "fake_platform.h"
#include "temp_folder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Reading {
    Reading()
    {
        reader.setCartwellPath(folder.path().string());
        std::filesystem::create_directories(std::filesystem::path(reader.PlayedLogPath()).parent_path());
    }

    tv::test::TempFolder folder;
    tv::test::FakePlatform platform;
    tv::WindowContext window{platform.services, folder.path()};
    tv::SongRules rules{window};
    tv::PlayedLogReader reader{window, rules};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Reading reading;
    {
        std::ofstream log(reading.reader.PlayedLogPath(), std::ios::binary | std::ios::trunc);
        log.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<std::string> recent;
    reading.reader.LatestInfo(&recent);
    // The activity log would grow without end over millions of runs.
    reading.window.ui.lstHistory.clear();
    return 0;
}
