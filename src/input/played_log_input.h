#pragma once

#include "input/playout_input.h"
#include "platform/file_watcher.h"
#include "platform/services.h"
#include "playlog/played_log_reader.h"

#include <memory>
#include <string>

namespace tv {

// The playout system's played log of the day, as the input: its folder is watched, so a line written is seen
// at once.
class PlayedLogInput final : public PlayoutInput {
public:
    PlayedLogInput(platform::DeviceFactory& devices, PlayedLogReader& reader);

    void start() override {}
    bool changed() override;
    std::string latestInfo(std::vector<std::string>* recentItems) override { return m_reader.LatestInfo(recentItems); }
    const std::optional<Song>& latestSong() const override { return m_reader.LatestSong(); }
    bool busy() const override { return m_reader.busy(); }
    std::optional<std::int64_t> lastChanged() const override { return m_reader.LogLastChanged(); }
    void markChanged() override { m_reader.markLogChanged(); }
    std::vector<Song> songsBefore(const Song& newest, std::optional<std::size_t> afterOffset) override
    {
        return m_reader.songsBefore(newest, afterOffset);
    }
    bool awaitReading(WindowWaits&, const TimeLimit&) override { return true; }
    bool readsFrom(std::string_view, std::string_view) const override { return false; }
    std::string caption(const platform::LocalDateTime& now) const override;

private:
    PlayedLogReader& m_reader;
    std::unique_ptr<platform::FileWatcher> m_logWatcher;
    std::string m_watchedFolder;
};

} // namespace tv
