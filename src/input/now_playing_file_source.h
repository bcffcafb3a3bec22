#pragma once

#include "input/now_playing_file.h"
#include "input/song_source.h"
#include "platform/services.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tv {

// The settings of the now-playing file input.
struct NowPlayingFileConfig {
    std::string path;
    std::string format = "text"; // "text", "json" or "xml"
    std::string fields;          // "artist=PLACE;title=PLACE", see NowPlayingLayout
};

// Reads the song from a file another program rewrites: at once when its folder changes, and on a periodic check of
// its size and time, since a folder watch can miss a change.
class NowPlayingFileSource final : public SongSource {
public:
    static constexpr std::uintmax_t kMostFileBytes = 1024 * 1024;
    static constexpr int kCheckMs = 1000;

    NowPlayingFileSource(NowPlayingFileConfig config, platform::DeviceFactory& devices);
    NowPlayingFileSource(const NowPlayingFileSource&) = delete;
    NowPlayingFileSource& operator=(const NowPlayingFileSource&) = delete;

    void start(SongSink& sink) override;

private:
    // What the file looked like when last read.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    Stamp stampNow() const;
    void check();
    void readFile();
    void readOnce();
    // The file's bytes, or nothing with `fault` saying why.
    std::optional<std::string> fileBytes(std::string& fault) const;
    // A fault is told when the file is still as it was at the next check: a file caught half written is no
    // fault, a file that stays faulty is.
    void tellFault();
    void tell(SourceState state);

    NowPlayingFileConfig m_config;
    std::unique_ptr<platform::FileWatcher> m_watcher;
    std::unique_ptr<platform::Timer> m_check;
    std::optional<NowPlayingLayout> m_layout;
    SongSink* m_sink = nullptr;
    Stamp m_stamp;
    std::optional<std::string> m_lastBytes; // of the last reading that named a song
    std::optional<std::string> m_suspectedFault;
    std::optional<SourceState> m_told;
    bool m_reading = false;  // the sink is being handed a song
    bool m_readAgain = false; // a change was seen meanwhile
};

} // namespace tv
