#include "fake_web.h"

namespace tv::test {

void FakeWeb::answer(const std::string& urlPrefix, int status, std::string body, std::string retryAfter)
{
    serve(urlPrefix, [status, body = std::move(body), retryAfter = std::move(retryAfter)](const platform::WebRequest&) {
        Answer answer;
        answer.reply.status = status;
        answer.reply.body = body;
        answer.reply.retryAfter = retryAfter;
        return answer;
    });
}

void FakeWeb::silence(const std::string& urlPrefix)
{
    serve(urlPrefix, [](const platform::WebRequest&) { return Answer{{}, 0, true}; });
}

FakeWeb::Answer FakeWeb::take(const platform::WebRequest& request)
{
    requests.push_back(request);
    requestTimesMs.push_back(nowMs);
    const Handler* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [prefix, handler] : m_handlers) {
        if (request.url.starts_with(prefix) && (!best || prefix.size() > bestLength)) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    if (!best) {
        Answer refused;
        refused.reply.error = "Connection refused";
        return refused;
    }
    Answer answer = (*best)(request);
    if (answer.reply.finalUrl.empty())
        answer.reply.finalUrl = request.url;
    return answer;
}

FakeWebClient::~FakeWebClient()
{
    for (const auto& [id, handle] : m_pending)
        m_loop.cancel(handle);
}

platform::WebClient::Id FakeWebClient::start(const platform::WebRequest& request, Done done)
{
    const Id id = m_next++;
    FakeWeb::Answer answer;
    if (!request.url.starts_with("http://") && !request.url.starts_with("https://")) {
        answer.reply.error = "Protocol \"" + request.url.substr(0, request.url.find(':')) + "\" is unknown";
    } else {
        m_web.nowMs = m_clock.monotonicMs();
        answer = m_web.take(request);
    }
    if (answer.silent)
        return id;
    if (answer.reply.body.size() > request.maxBodyBytes) {
        answer.reply = {};
        answer.reply.error = "reply larger than " + std::to_string(request.maxBodyBytes) + " bytes";
    }
    m_pending[id] = m_loop.post(
        [this, id, reply = std::move(answer.reply), done = std::move(done)]() mutable {
            m_pending.erase(id);
            done(std::move(reply));
        },
        answer.delayMs);
    return id;
}

void FakeWebClient::cancel(Id id)
{
    if (const auto pending = m_pending.find(id); pending != m_pending.end()) {
        m_loop.cancel(pending->second);
        m_pending.erase(pending);
    }
    ++m_web.cancelled;
}

} // namespace tv::test
