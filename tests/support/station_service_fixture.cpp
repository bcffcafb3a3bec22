#include "station_service_fixture.h"

namespace tv::test {
namespace {

std::string reply(const std::string& status, const std::string& contentType, const std::string& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: " + contentType + "\r\n\r\n" + body;
}

std::string songBody(StationServiceFixture::SongReply songReply)
{
    using SongReply = StationServiceFixture::SongReply;
    switch (songReply) {
    case SongReply::OkLine:
        return "OK\r\n";
    case SongReply::LowerCase:
        return "ok\r\n";
    case SongReply::NoLineEnd:
        return "OK";
    case SongReply::Empty:
        break;
    }
    return {};
}

std::string statusDocument(const std::string& listeners, bool huge)
{
    // The filler holds neither "Failed" nor the listeners' element, so only the size differs.
    const std::string filler = huge ? "<Notes>" + std::string(1024 * 1024, 'n') + "</Notes>\n" : std::string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Station_status>\n" + filler +
           "<Current_listeners>" + listeners + "</Current_listeners>\n</Station_status>\n";
}

} // namespace

StationServiceFixture::StationServiceFixture(Options options)
    : m_options(std::move(options)),
      m_server([this](const std::string& head) { return replyTo(head); }, m_options.port, m_options.behaviour,
               m_options.slowMs)
{
}

std::string StationServiceFixture::artist() const
{
    const std::lock_guard lock(m_mutex);
    return m_artist;
}

std::string StationServiceFixture::title() const
{
    const std::lock_guard lock(m_mutex);
    return m_title;
}

int StationServiceFixture::songsTaken() const
{
    const std::lock_guard lock(m_mutex);
    return m_songsTaken;
}

std::string StationServiceFixture::replyTo(const std::string& head)
{
    const std::optional<GetTarget> target = getTarget(head);
    if (!target)
        return reply("400 Bad Request", "text/plain", "Bad request\r\n");
    std::map<std::string, std::string> query = queryParameters(target->query);

    if (target->path == "/cgi-bin/add_song.cgi") {
        if (query["handle"] != m_options.user || query["pass"] != m_options.password)
            return reply("200 OK", "text/plain", "Invalid login\r\n");
        const std::lock_guard lock(m_mutex);
        m_artist = query["artist"];
        m_title = query["title"];
        ++m_songsTaken;
        return reply("200 OK", "text/plain", songBody(m_options.songReply));
    }
    if (target->path == "/cgi-bin/api_station_status.cgi") {
        if (query["member_name"] != m_options.user || query["password"] != m_options.password)
            return reply("200 OK", "text/plain", "Failed");
        if (m_options.statusReply == StatusReply::Empty)
            return reply("200 OK", "text/xml", {});
        return reply("200 OK", "text/xml",
                     statusDocument(m_options.listeners, m_options.statusReply == StatusReply::Huge));
    }
    return reply("404 Not Found", "text/plain", "Not found\r\n");
}

} // namespace tv::test
