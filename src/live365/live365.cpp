#include "live365/live365.h"

#include "net/server_address.h"
#include "net/url_encoding.h"
#include "shell/date_text.h"
#include "shell/numbers.h"
#include "shell/skip_failure.h"
#include "shell/text.h"

#include <cctype>
#include <vector>

namespace tv {
namespace {

constexpr const char* kNotAccepted = "Failed to update Live365. Check UserName/Password";
constexpr const char* kListenersElement = "<Current_listeners>";
constexpr int kDigitPauseMs = 10;
// More digits than this fit no 16-bit count: reading on would only cost pauses.
constexpr std::size_t kMostDigits = 6;

// The count the element's text begins with, from `start`; 0 when there is
// none or it does not fit.
std::int16_t listenersIn(const std::string& reply, std::size_t start, WindowWaits& waits)
{
    std::string digits;
    for (std::size_t at = start; at < reply.size() && std::isdigit(static_cast<unsigned char>(reply[at])); ++at) {
        if (digits.size() == kMostDigits)
            return 0;
        digits += reply[at];
        waits.pass(kDigitPauseMs);
    }
    try {
        return digits.empty() ? 0 : numbers::toInt16(digits);
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

Live365::Live365(StationServiceMenu& menu, ListenerFigures& figures, Settings& settings, ActivityLog& log,
                 WindowWaits& waits, const platform::Clock& clock, platform::Dialogs& dialogs, HttpClient& http)
    : m_figures(figures)
    , m_settings(settings)
    , m_log(log)
    , m_waits(waits)
    , m_clock(clock)
    , m_dialogs(dialogs)
    , m_http(http)
{
    menu.mnu365UserName.onClick = [this] { mnu365UserName_Click(); };
    menu.mnu365Password.onClick = [this] { mnu365Password_Click(); };
}

void Live365::LoadLive365Credentials()
{
    Live365UserName = m_settings.GetSetting("365UserName", "");
    Live365Password = m_settings.GetSetting("365PassWord", "");
}

void Live365::SaveLive365Credentials()
{
    m_settings.SaveSetting("365UserName", Live365UserName);
    m_settings.SaveSetting("365PassWord", Live365Password);
}

void Live365::mnu365UserName_Click()
{
    Live365UserName = m_dialogs.input("Type your Live365 UserName", "Enter Live 365 UserName.", Live365UserName);
    SaveLive365Credentials();
}

void Live365::mnu365Password_Click()
{
    Live365Password = m_dialogs.inputPassword("Type your Live365 Password", "Enter Live 365 Password", Live365Password);
    SaveLive365Credentials();
}

bool Live365::Live365Update(const std::string& songText)
{
    if (m_inLive365Update)
        return false;
    m_inLive365Update = true;
    bool accepted = false;
    skipOnFailure([&] { accepted = submitSong(songText); });
    if (accepted)
        skipOnFailure([this] { readListeners(); });
    m_inLive365Update = false;
    return accepted;
}

std::string Live365::ask(std::string path)
{
    const HostAndPort service = parseHostAndPort(m_settings.GetSetting("365Host", kDefaultHost), 80);
    m_http.prepare({.name = "Live365 Server", .errorName = "Live 365 Server", .namesHost = true}, service.host,
                   service.port, std::move(path));
    return m_http.HttpGet();
}

bool Live365::submitSong(const std::string& songText)
{
    const std::vector<std::string> parts = text::split(songText, " - ");
    const std::string artist = parts.empty() ? std::string() : UrlEncode(parts[0]);
    const std::string title = parts.size() < 2 ? std::string() : UrlEncode(parts[1]);
    // Built in one pass, the credentials encoded byte by byte: no credential
    // can alter another parameter or add one.
    const std::string path = "cgi-bin/add_song.cgi?version=2&pass=" + percentEncode(Live365Password) +
                             "&handle=" + percentEncode(Live365UserName) + "&title=" + title + "&artist=" + artist +
                             "&album=Greatest%20Hits&seconds=300&fileName=" + artist + "-" + title;
    m_log.LogActivity("Attempting Live365 Update....");
    const std::string reply = ask(path);

    bool accepted = false;
    if (reply.find("\r\n") != std::string::npos)
        for (const std::string& line : text::split(reply, "\r\n"))
            accepted = accepted || text::equalsIgnoreCase(line, "OK");
    if (!accepted) {
        m_log.LogActivity(kNotAccepted);
        return false;
    }
    m_log.LogActivity("Live365 Updated with:" + songText);
    return true;
}

void Live365::readListeners()
{
    m_log.LogActivity("Retrieving Listener Stats from Live 365");
    const std::string reply = ask("cgi-bin/api_station_status.cgi?member_name=" + percentEncode(Live365UserName) +
                                  "&password=" + percentEncode(Live365Password) + "&action=listeners");
    if (reply.empty() || text::containsIgnoreCase(reply, "Failed")) {
        m_log.LogActivity(generalDate(m_clock.localNow()) + " Live365 Problem!");
        return;
    }
    const std::size_t element = text::findIgnoreCase(reply, kListenersElement);
    if (element == std::string::npos) {
        m_log.LogActivity(kNotAccepted);
        return;
    }
    const std::int16_t listeners = listenersIn(reply, element + std::string_view(kListenersElement).size(), m_waits);
    std::int16_t peak = 0;
    skipOnFailure([&] { peak = numbers::toInt16(m_settings.GetSetting("Peak365", "0")); });
    if (listeners > peak) {
        peak = listeners;
        m_settings.SaveSetting("Peak365", std::to_string(peak));
    }
    m_figures.setService({.peak = peak, .listeners = listeners});
}

} // namespace tv
