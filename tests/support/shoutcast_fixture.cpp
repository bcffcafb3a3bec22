#include "shoutcast_fixture.h"

namespace tv::test {
namespace {

std::string page(const std::string& status, const std::string& body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Type: text/html\r\n\r\n<html><head><title>SHOUTcast Administrator</title>"
                                  "</head><body>" +
           body + "</body></html>\r\n";
}

} // namespace

std::string shoutcastStatusPage(const ShoutcastStatus& s)
{
    const auto row = [](const std::string& name, const std::string& value) {
        return "<tr><td width=100 nowrap><font class=default>" + name +
               ": </font></td><td><font class=default><b>" + value + "</b></td></tr>\n";
    };
    return "<html><head><title>SHOUTcast Administrator</title></head><body>\n<table cellpadding=2 cellspacing=0>\n" +
           row("Server Status", "Server is currently up and public.") +
           row("Stream Status", "Stream is up at " + std::to_string(s.bitrate) + " kbps with <B>" +
                                    std::to_string(s.listeners) + " of " + std::to_string(s.maxListeners) +
                                    " listeners (" + std::to_string(s.unique) + " unique)</B>") +
           row("Listener Peak", std::to_string(s.peak)) + row("Average Listen Time", "12m 04s") +
           row("Stream Title", "Trackvane Test Stream") + row("Current Song", markupEscaped(s.song)) +
           "</table></body></html>\n";
}

ShoutcastFixture::ShoutcastFixture(Options options)
    : m_password(std::move(options.password)), m_status(std::move(options.status)),
      m_server([this](const std::string& head) { return replyTo(head); }, options.port, options.behaviour,
               options.slowMs)
{
}

void ShoutcastFixture::setStatus(const ShoutcastStatus& status)
{
    const std::lock_guard lock(m_mutex);
    m_status = status;
}

ShoutcastStatus ShoutcastFixture::status() const
{
    const std::lock_guard lock(m_mutex);
    return m_status;
}

std::string ShoutcastFixture::replyTo(const std::string& head)
{
    const std::optional<GetTarget> target = getTarget(head);
    if (!target)
        return page("400 Bad Request", "Bad request");
    if (target->path != "/admin.cgi")
        return page("404 Not Found", "Not found");

    std::map<std::string, std::string> query = queryParameters(target->query);
    const std::lock_guard lock(m_mutex);
    if (query["pass"] != m_password)
        return page("401 Unauthorized", "Invalid password");
    const std::string mode = query["mode"];
    if (mode.empty())
        return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + shoutcastStatusPage(m_status);
    if (mode == "updinfo") {
        m_status.song = query["song"];
        return page("200 OK", "Update successful");
    }
    return page("400 Bad Request", "Unknown mode");
}

} // namespace tv::test
