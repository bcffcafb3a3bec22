#pragma once

#include "input/song_source.h"
#include "input/stream_status.h"
#include "net/web_fetch.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "platform/timer.h"

#include <memory>
#include <optional>
#include <string>

namespace tv {

// Another streaming system's now playing, polled from its status document (Icecast, Shoutcast 2, AzuraCast).
class StreamStatusSource final : public SongSource {
public:
    struct Config {
        std::string url;  // "InputUrl": the status document's full address
        std::string kind; // "InputStreamKind"
        std::string mount; // "InputMount": Icecast's source, by the end of its listen address
        int pollSeconds = 5; // "InputPollSeconds", at least 1
    };

    StreamStatusSource(Config config, platform::DeviceFactory& devices, WebFetch& fetch,
                       const platform::Clock& clock);

    void start(SongSink& sink) override;
    bool readsFrom(std::string_view serverAddress, std::string_view mount) const override;

private:
    void poll();
    void read(const platform::WebReply& reply);
    void tell(bool connected, const std::string& detail);

    Config m_config;
    std::optional<StreamStatusKind> m_kind;
    WebFetch& m_fetch;
    const platform::Clock& m_clock;
    std::unique_ptr<platform::Timer> m_timer;
    SongSink* m_sink = nullptr;
    bool m_asking = false;
};

} // namespace tv
