#pragma once

#include "platform/encoder_link.h"
#include "platform/services.h"
#include "radio/encoder_reply_lines.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tv {

// How an encoder's link stands, as told to the log: each change once.
struct RdsLinkState {
    bool working = false; // open and taking commands
    std::string text;     // for the activity log
    friend bool operator==(const RdsLinkState&, const RdsLinkState&) = default;
};

// The kept link to one encoder row: opened at start, opened again when lost,
// commands queued and handed over as the link takes them. Nothing here waits.
class RdsEncoderLink final {
public:
    static constexpr int kRetryMs = 5000;
    // Commands an encoder has not taken yet, at most; the oldest go first.
    static constexpr std::size_t kMostQueuedBytes = 64 * 1024;

    struct Events {
        std::function<void(const RdsLinkState& state)> changed;
        // The link opened at start or came back after a loss that was told:
        // what an encoder must hear first goes now. A connection an encoder
        // closed after taking commands is opened again quietly, without it.
        std::function<void()> opened;
        // A line the encoder answered.
        std::function<void(const std::string& line)> reply;
    };

    // `name` starts each text told ("RDS encoder 1").
    RdsEncoderLink(platform::DeviceFactory& devices, std::string name, Events events);
    ~RdsEncoderLink();
    RdsEncoderLink(const RdsEncoderLink&) = delete;
    RdsEncoderLink& operator=(const RdsEncoderLink&) = delete;

    // Opens the link at `address` (the setting's text) and keeps it open until stop().
    void start(const std::string& address, int baud = 9600);
    void stop();
    // Queues one command (over UDP: one datagram); returns at once. Commands
    // sent while the link is down go out when it is back.
    void send(const std::string& bytes);

    bool isOpen() const { return m_link->isOpen(); }
    std::size_t queuedBytes() const { return m_queuedBytes; }

private:
    void open();
    void onOpened();
    void onSent();
    void onClosed(const std::string& why);
    void onReceived(const std::string& bytes);
    void pump();
    void reopenQuietly();
    void tell(RdsLinkState state);
    std::string where() const;
    RdsLinkState workingState() const;

    std::unique_ptr<platform::EncoderLink> m_link;
    std::unique_ptr<platform::Timer> m_retry;
    std::string m_name;
    Events m_events;
    std::string m_addressText;
    std::optional<platform::EncoderAddress> m_address;
    std::deque<std::string> m_queue;
    std::size_t m_queuedBytes = 0;
    std::size_t m_droppedBytes = 0; // since the encoder last took all
    bool m_handing = false;         // commands given to the link are not all taken yet
    bool m_carried = false;         // this opening of the link took a command
    bool m_closedQuietly = false;   // the encoder closed after taking commands: opened again with the next
    bool m_quietReopen = false;     // the opening under way is such a one
    bool m_down = false;            // a loss was told and the link is not back yet
    EncoderReplyLines m_replies;
    std::optional<RdsLinkState> m_told;
};

} // namespace tv
