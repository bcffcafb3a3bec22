#pragma once

#include <functional>
#include <string>
#include <utility>

namespace tv::platform {

// Where an encoder takes its commands, taken apart.
struct EncoderAddress {
    enum class Kind { Tcp, Udp, Serial, Pipe };
    Kind kind = Kind::Tcp;
    std::string host; // Tcp, Udp
    int port = 0;     // Tcp, Udp
    std::string path; // Serial: the device; Pipe: the named pipe
    int baud = 9600;  // Serial

    bool operator==(const EncoderAddress&) const = default;
};

// A byte link to an encoder: a TCP connection, UDP datagrams, a serial line
// or a named pipe. Nothing here waits: every call returns at once and every
// event comes from a later pass of the event loop, never inside a call.
class EncoderLink {
public:
    struct Events {
        std::function<void()> opened;
        // What the encoder answered, as it came (a serial line or TCP may split it anywhere).
        std::function<void(const std::string& bytes)> received;
        // Everything sent so far has been handed to the system.
        std::function<void()> sent;
        // The link could not be opened, or was lost (the peer closed, the device
        // vanished, the pipe's reader left): why, for the log. It is closed now.
        std::function<void(const std::string& why)> closed;
        // A fault that leaves the link open (a datagram refused, say).
        std::function<void(const std::string& why)> error;
    };

    virtual ~EncoderLink() = default;
    // Closes any earlier link and starts opening this one: `opened` or `closed` follows.
    virtual void open(const EncoderAddress& address) = 0;
    // Queues bytes for the encoder while the link is open (ignored otherwise);
    // over UDP each call is one datagram.
    virtual void send(const std::string& bytes) = 0;
    // Closes the link; no event follows.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    void setEvents(Events events) { m_events = std::move(events); }

protected:
    const Events& events() const { return m_events; }

private:
    Events m_events;
};

} // namespace tv::platform
