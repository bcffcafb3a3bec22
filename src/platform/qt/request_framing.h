#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tv::platform::qt {

// Follows the requests on one connection as their bytes arrive, before the HTTP library reads them, so a request
// over the limits is refused by its head alone and a huge body is never held. It finds where each head ends
// (RFC 9112 2.1: an empty line) and how long its body is (RFC 9112 6.3: Content-Length).
class RequestFraming final {
public:
    enum class Verdict {
        Reading,
        HeadTooLarge,   // 431
        BodyTooLarge,   // 413
        LengthRequired, // 411: a body in chunks, whose size is not known in advance
    };

    // Takes the next bytes of the connection; anything but Reading ends it.
    Verdict take(std::string_view bytes);
    // The requests that have arrived whole so far.
    std::uint64_t completed() const { return m_completed; }

private:
    Verdict endHead();

    std::string m_head;
    std::uint64_t m_bodyLeft = 0;
    std::uint64_t m_completed = 0;
};

} // namespace tv::platform::qt
