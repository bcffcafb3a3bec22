#pragma once

#include "fake_event_loop.h"
#include "platform/web_client.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tv::test {

// The web of today's services as the core tests script it: handlers by URL
// prefix answer after a virtual delay, or never.
class FakeWeb final {
public:
    struct Answer {
        platform::WebReply reply;
        std::int64_t delayMs = 5;
        bool silent = false; // the request is taken and never answered
    };
    using Handler = std::function<Answer(const platform::WebRequest&)>;

    // Requests whose URL starts with `urlPrefix` go to `handler`; the longest
    // prefix wins. A URL nobody serves is refused.
    void serve(const std::string& urlPrefix, Handler handler) { m_handlers[urlPrefix] = std::move(handler); }
    // The same prefix answers `status` with `body` to every request.
    void answer(const std::string& urlPrefix, int status, std::string body, std::string retryAfter = {});
    void silence(const std::string& urlPrefix);

    // What the handler of `request` makes of it.
    Answer take(const platform::WebRequest& request);

    std::vector<platform::WebRequest> requests; // every request, in order
    std::vector<std::int64_t> requestTimesMs;   // the virtual time each came
    int cancelled = 0;

    std::int64_t nowMs = 0; // kept by the clients from their loop's clock

private:
    std::map<std::string, Handler> m_handlers;
};

// A web client on the fake web: the reply comes inside a later wait, after
// the answer's delay in virtual time. Replies over the request's cap, and
// URLs of other schemes, end with an error as they do on the real client.
class FakeWebClient final : public platform::WebClient {
public:
    FakeWebClient(FakeEventLoop& loop, const FakeClock& clock, FakeWeb& web) : m_loop(loop), m_clock(clock), m_web(web)
    {
    }
    ~FakeWebClient() override;

    Id start(const platform::WebRequest& request, Done done) override;
    void cancel(Id id) override;

private:
    FakeEventLoop& m_loop;
    const FakeClock& m_clock;
    FakeWeb& m_web;
    std::map<Id, FakeEventLoop::Handle> m_pending;
    Id m_next = 1;
};

} // namespace tv::test
