#include "input/http_push_source.h"

#include "input/pushed_song.h"
#include "net/http_message.h"
#include "net/url_encoding.h"
#include "shell/text.h"

namespace tv {
namespace {

using platform::HttpAnswer;

// Equal texts, in a time that tells nothing of where a guess first differs.
bool sameSecret(std::string_view given, std::string_view secret)
{
    unsigned difference = given.size() == secret.size() ? 0U : 1U;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const char expected = secret.empty() ? '\0' : secret[i % secret.size()];
        difference |= static_cast<unsigned char>(given[i] ^ expected);
    }
    return difference == 0;
}

HttpAnswer plainText(int status, std::string text)
{
    return {status, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(text) + "\n"};
}

HttpAnswer onlyMethods(const char* allowed)
{
    HttpAnswer answer = plainText(405, std::string("use ") + allowed);
    answer.headers.emplace_back("Allow", allowed);
    return answer;
}

// Icecast 2's own answers to its metadata request.
HttpAnswer icecastError(int status, const std::string& message)
{
    return {status,
            {{"Content-Type", "text/html; charset=utf-8"}},
            "<html><head><title>Error " + std::to_string(status) + "</title></head><body><b>" + std::to_string(status)
                + " - " + message + "</b></body></html>\r\n"};
}

HttpAnswer icecastUnauthorized()
{
    return {401,
            {{"Content-Type", "text/plain; charset=utf-8"}, {"WWW-Authenticate", "Basic realm=\"Icecast2 Server\""}},
            "You need to authenticate\r\n"};
}

HttpAnswer icecastSuccess()
{
    return {200,
            {{"Content-Type", "text/xml; charset=utf-8"}},
            "<?xml version=\"1.0\"?>\n<iceresponse><message>Metadata update successful</message><return>1</return>"
            "</iceresponse>\n"};
}

// RFC 6750 2.1: "Authorization: Bearer <token>", the scheme in any case.
std::string_view bearerToken(const platform::HttpRequest& request)
{
    const std::string_view value = text::trimmedView(request.header("Authorization"));
    constexpr std::string_view kScheme = "bearer ";
    if (!text::startsWithIgnoreCase(value, kScheme))
        return {};
    return text::trimmedView(value.substr(kScheme.size()));
}

// RFC 7617 2: Basic credentials "source:<token>", compared in their base64 form.
bool hasSourceCredentials(const platform::HttpRequest& request, const std::string& token)
{
    const std::string_view value = text::trimmedView(request.header("Authorization"));
    const std::string expected = basicAuthorization("source", token);
    constexpr std::size_t kScheme = 6; // "Basic "
    if (value.size() < kScheme || !text::equalsIgnoreCase(value.substr(0, kScheme), expected.substr(0, kScheme)))
        return false;
    return sameSecret(text::trimmedView(value.substr(kScheme)), std::string_view(expected).substr(kScheme));
}

} // namespace

HttpPushSource::HttpPushSource(HttpServer& server) : m_server(server) {}

void HttpPushSource::start(SongSink& sink)
{
    m_sink = &sink;
    m_server.route("/api/input", [this](const platform::HttpRequest& request) { return input(request); });
    m_server.route("/admin/metadata", [this](const platform::HttpRequest& request) { return icecastMetadata(request); });
    m_server.route("/admin.cgi", [this](const platform::HttpRequest& request) { return shoutcastAdmin(request); });
    if (const std::string& why = m_server.open(); !why.empty())
        sink.stateChanged({false, why});
    else
        sink.stateChanged({true, "listening on " + m_server.address()});
}

// Without a token the server listens on loopback only, and only this machine's playouts are taken.
bool HttpPushSource::allowed(const platform::HttpRequest& request, bool showsToken) const
{
    return m_server.token().empty() ? isLoopbackHost(request.peerAddress) : showsToken;
}

HttpAnswer HttpPushSource::input(const platform::HttpRequest& request) const
{
    if (request.method != "GET" && request.method != "POST")
        return onlyMethods("GET, POST");
    const std::string& token = m_server.token();
    if (!allowed(request, sameSecret(bearerToken(request), token) || sameSecret(request.queryValue("token"), token)))
        return plainText(401, token.empty() ? "only this machine may push" : "no or wrong token");
    PushedSong pushed;
    if (request.method == "GET")
        pushed = songFromFields(request.query);
    else if (text::startsWithIgnoreCase(request.header("Content-Type"), "application/x-www-form-urlencoded"))
        pushed = songFromFields(decodeForm(request.body));
    else
        pushed = songFromJson(request.body);
    if (!pushed.refusal.empty())
        return plainText(400, pushed.refusal);
    m_sink->deliver(std::move(pushed.song));
    return {204, {}, {}};
}

HttpAnswer HttpPushSource::icecastMetadata(const platform::HttpRequest& request) const
{
    return streamTitle(request, allowed(request, hasSourceCredentials(request, m_server.token())));
}

HttpAnswer HttpPushSource::shoutcastAdmin(const platform::HttpRequest& request) const
{
    return streamTitle(request, allowed(request, sameSecret(request.queryValue("pass"), m_server.token())));
}

HttpAnswer HttpPushSource::streamTitle(const platform::HttpRequest& request, bool authorized) const
{
    if (request.method != "GET")
        return onlyMethods("GET");
    if (!authorized)
        return icecastUnauthorized();
    if (!request.hasQuery("mode") || !request.hasQuery("song"))
        return icecastError(400, "Missing parameter");
    if (request.queryValue("mode") != "updinfo")
        return icecastError(400, "illegal metadata call");
    PushedSong pushed = songFromStreamTitle(request.queryValue("song"), request.queryValue("charset"));
    if (!pushed.refusal.empty())
        return icecastError(400, pushed.refusal);
    m_sink->deliver(std::move(pushed.song));
    return icecastSuccess();
}

} // namespace tv
