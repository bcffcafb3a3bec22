#pragma once

#include "input/input_settings.h"
#include "input/playout_input.h"
#include "input/song_source.h"
#include "net/http_server.h"
#include "net/web_fetch.h"
#include "platform/http_listener.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "playlog/played_log_reader.h"
#include "playlog/song_rules.h"
#include "shell/activity_log.h"
#include "shell/server_time_out.h"
#include "shell/settings.h"

#include <memory>
#include <string>

namespace tv {

// What the inputs are built from.
struct InputParts {
    Settings& settings;
    platform::DeviceFactory& devices;
    ActivityLog& log;
    const platform::Clock& clock;
    const SongRules& rules;
    PlayedLogReader& reader;
    WebFetch& web;
    const ServerTimeOut& timeOut;
};

// The input "PlayoutInput" names: "cartwell" (the default, the played log), "rivendell", "file", "http" or
// "stream"; another name reads nothing and says so. It is chosen when the settings are loaded, and again when
// they change, while the parts of the cycle keep this one input.
class ChosenInput final : public PlayoutInput {
public:
    explicit ChosenInput(const InputParts& parts);

    // Builds the input the settings name, when it is not the one running, and starts it.
    void start() override;
    // Builds and starts the input again, its settings read anew.
    void restart();
    // The setting's value the running input was built for.
    const std::string& name() const { return m_name; }

    bool changed() override { return m_input->changed(); }
    std::string latestInfo(std::vector<std::string>* recentItems) override { return m_input->latestInfo(recentItems); }
    const std::optional<Song>& latestSong() const override { return m_input->latestSong(); }
    bool busy() const override { return m_input->busy(); }
    std::optional<std::int64_t> lastChanged() const override { return m_input->lastChanged(); }
    void markChanged() override { m_input->markChanged(); }
    std::vector<Song> songsBefore(const Song& newest, std::optional<std::size_t> afterOffset) override
    {
        return m_input->songsBefore(newest, afterOffset);
    }
    bool awaitReading(WindowWaits& waits, const TimeLimit& limit) override
    {
        return m_input->awaitReading(waits, limit);
    }
    bool readsFrom(std::string_view serverAddress, std::string_view mount) const override
    {
        return m_input->readsFrom(serverAddress, mount);
    }
    std::string caption(const platform::LocalDateTime& now) const override { return m_input->caption(now); }

private:
    void build(const InputSettings& chosen);
    std::unique_ptr<SongSource> sourceNamed(const InputSettings& chosen);

    InputParts m_parts;
    std::string m_name;
    // The web server a push input listens on, kept only while that input runs.
    std::unique_ptr<platform::HttpListener> m_listener;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<PlayoutInput> m_input;
};

} // namespace tv
