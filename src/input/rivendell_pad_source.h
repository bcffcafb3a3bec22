#pragma once

#include "input/pad_update.h"
#include "input/song_source.h"
#include "platform/services.h"

#include <memory>
#include <optional>
#include <string>

namespace tv {

// The settings of the Rivendell input.
struct RivendellPadConfig {
    std::string address = "127.0.0.1:34289"; // "host" or "host:port"
    int machine = 1;
    bool onAirOnly = true;
};

// A client of Rivendell's PAD service: it follows the now playing of one log machine, and keeps reconnecting
// while the service cannot be reached.
class RivendellPadSource final : public SongSource {
public:
    static constexpr int kDefaultPort = 34289;
    static constexpr int kRetryMs = 5000;

    RivendellPadSource(RivendellPadConfig config, platform::DeviceFactory& devices);
    ~RivendellPadSource() override;
    RivendellPadSource(const RivendellPadSource&) = delete;
    RivendellPadSource& operator=(const RivendellPadSource&) = delete;

    void start(SongSink& sink) override;

private:
    void connect();
    void onConnected();
    void onData();
    void take(const std::string& document);
    // Closes the connection, says why and tries again in kRetryMs.
    void retryLater(const std::string& why);
    void tell(SourceState state);
    std::string service() const;
    SourceState connectedState(const std::string& note = {}) const;

    RivendellPadConfig m_config;
    std::unique_ptr<platform::TcpSocket> m_socket;
    std::unique_ptr<platform::Timer> m_retry;
    SongSink* m_sink = nullptr;
    std::string m_host;
    int m_port = kDefaultPort;
    PadFrames m_frames;
    std::optional<SourceState> m_told;
    bool m_connected = false;
    bool m_reading = false;     // the sink is being handed what one read brought
    bool m_moreArrived = false; // bytes came meanwhile
};

} // namespace tv
