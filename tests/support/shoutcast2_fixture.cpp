#include "shoutcast2_fixture.h"

#include <optional>

namespace tv::test {
namespace {

std::string reply(const std::string& status, const std::string& contentType, const std::string& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
}

std::string jsonEscaped(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// A sid as the server reads it: digits only; anything else names no stream.
std::optional<int> sidOf(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

std::map<int, Shoutcast2Stream> streamsOf(const Shoutcast2Fixture::Options& options)
{
    std::map<int, Shoutcast2Stream> streams;
    for (const int sid : options.sids)
        streams.emplace(sid, options.stream);
    return streams;
}

} // namespace

std::string shoutcast2StatsXml(int sid, const Shoutcast2Stream& s)
{
    const auto element = [](const std::string& name, const std::string& value) {
        return "<" + name + ">" + value + "</" + name + ">";
    };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<SHOUTCASTSERVER>" +
           element("CURRENTLISTENERS", std::to_string(s.listeners)) +
           element("PEAKLISTENERS", std::to_string(s.peak)) +
           element("MAXLISTENERS", std::to_string(s.maxListeners)) +
           element("UNIQUELISTENERS", std::to_string(s.listeners)) + element("AVERAGETIME", "0") +
           element("SERVERGENRE", "Misc") + element("SERVERURL", "http://127.0.0.1/") +
           element("SERVERTITLE", "Trackvane Test Stream " + std::to_string(sid)) +
           element("SONGTITLE", markupEscaped(s.title)) + element("STREAMHITS", "0") + element("STREAMSTATUS", "1") +
           element("BACKUPSTATUS", "0") + element("STREAMPATH", "/stream/" + std::to_string(sid) + "/") +
           element("STREAMUPTIME", "0") + element("BITRATE", "128") + element("CONTENT", "audio/mpeg") +
           "</SHOUTCASTSERVER>\n";
}

std::string shoutcast2StatsJson(int sid, const Shoutcast2Stream& s)
{
    return "{\"currentlisteners\":" + std::to_string(s.listeners) + ",\"peaklisteners\":" + std::to_string(s.peak) +
           ",\"maxlisteners\":" + std::to_string(s.maxListeners) + ",\"uniquelisteners\":" +
           std::to_string(s.listeners) +
           ",\"averagetime\":0,\"servergenre\":\"Misc\",\"serverurl\":\"http://127.0.0.1/\","
           "\"servertitle\":\"Trackvane Test Stream " +
           std::to_string(sid) + "\",\"songtitle\":\"" + jsonEscaped(s.title) +
           "\",\"streamhits\":0,\"streamstatus\":1,\"backupstatus\":0,\"streampath\":\"/stream/" +
           std::to_string(sid) + "/\",\"streamuptime\":0,\"bitrate\":\"128\",\"content\":\"audio/mpeg\"}";
}

Shoutcast2Fixture::Shoutcast2Fixture(Options options)
    : m_password(options.password), m_streams(streamsOf(options)),
      m_server([this](const std::string& head) { return replyTo(head); }, options.port, options.behaviour,
               options.slowMs)
{
}

std::string Shoutcast2Fixture::title(int sid) const
{
    const std::lock_guard lock(m_mutex);
    const auto stream = m_streams.find(sid);
    return stream == m_streams.end() ? std::string() : stream->second.title;
}

std::string Shoutcast2Fixture::replyTo(const std::string& head)
{
    const std::optional<GetTarget> target = getTarget(head);
    if (!target)
        return reply("400 Bad Request", "text/plain", "Bad request\r\n");
    std::map<std::string, std::string> query = queryParameters(target->query);
    const std::optional<int> sid = query.count("sid") ? sidOf(query["sid"]) : 1;

    const std::lock_guard lock(m_mutex);
    const auto stream = sid ? m_streams.find(*sid) : m_streams.end();
    if ((target->path != "/admin.cgi" && target->path != "/stats") || stream == m_streams.end())
        return reply("404 Not Found", "text/plain", "Not found\r\n");
    if (target->path == "/stats") {
        if (query["json"] == "1")
            return reply("200 OK", "application/json;charset=utf-8", shoutcast2StatsJson(*sid, stream->second));
        return reply("200 OK", "text/xml", shoutcast2StatsXml(*sid, stream->second));
    }
    if (query["pass"] != m_password)
        return reply("401 Unauthorized", "text/plain", "Invalid password\r\n");
    if (query["mode"] != "updinfo")
        return reply("400 Bad Request", "text/plain", "Unknown mode\r\n");
    stream->second.title = query["song"];
    return reply("200 OK", "text/plain", "Updated\r\n");
}

} // namespace tv::test
