#include "net/shoutcast_servers.h"

#include "net/server_address.h"
#include "net/server_feedback.h"
#include "shell/numbers.h"
#include "shell/text.h"

#include <exception>
#include <optional>

namespace tv {
namespace {

std::size_t at(int i)
{
    return static_cast<std::size_t>(i);
}

std::string slotKey(const char* name, int i)
{
    return name + std::to_string(i);
}

// The password is percent-encoded byte by byte, blanks kept: no byte of it
// can end the request line, and letters and digits go out unchanged.
std::string statusPath(const std::string& password)
{
    return "admin.cgi?pass=" + percentEncode(password);
}

// A status page escapes what it shows, so the song may appear with entities.
bool showsSong(const std::string& reply, const std::string& songText)
{
    return text::containsIgnoreCase(reply, songText) || text::containsIgnoreCase(reply, htmlEscape(songText));
}

} // namespace

ShoutcastServers::ShoutcastServers(WindowContext& window, HttpClient& http, WindowSignals& windowSignals,
                                   const SongRules& rules)
    : m_window(window), m_http(http), m_signals(windowSignals), m_rules(rules)
{
    for (int i = 0; i < kServerCount; ++i)
        installRowEvents(i);
    window.ui.mnuServerTimeOut.onClick = [this] { mnuServerTimeOut_Click(); };
}

void ShoutcastServers::installRowEvents(int i)
{
    WindowControls& ui = m_window.ui;
    TextBox& server = ui.TxtServer.at(at(i));
    TextBox& password = ui.TxtPassword.at(at(i));
    CheckBox& active = ui.chkServer.at(at(i));
    MenuItem& browser = ui.mnuServerBrowser.at(at(i));

    server.onChange = [this, &server, &browser, i] {
        m_window.settings.SaveSetting(slotKey("Server", i), server.text());
        if (server.text().empty()) {
            browser.setEnabled(false);
            return;
        }
        browser.setCaption(server.text());
        browser.setEnabled(true);
    };
    // Editing an address or a password takes the server out of the runs
    // until the operator ticks it again.
    server.onKeyDown = [&active] { active.setValue(0); };
    password.setMasked(true);
    password.onChange = [this, &password, i] { m_window.settings.SaveSetting(slotKey("Password", i), password.text()); };
    password.onKeyPress = [&active] { active.setValue(0); };
    active.onClick = [this, i] { chkServer_Click(i); };
    browser.onClick = [this, i] { mnuServerBrowser_Click(i); };
}

void ShoutcastServers::chkServer_Click(int i)
{
    WindowControls& ui = m_window.ui;
    const bool ticked = ui.chkServer.at(at(i)).ticked();
    const Rgb colour = ticked ? kWhite : kLightGrey;
    ui.TxtServer.at(at(i)).setBackColour(colour);
    ui.TxtPassword.at(at(i)).setBackColour(colour);
    const std::string slot = std::to_string(i + 1);
    ui.panel(i + 1).setCaption(ticked ? "Server" + slot + "Connecting.." : "Server" + slot + " Disconnected");
}

ServerOutcome ShoutcastServers::UpdateShoutcastServer(int i, const std::string& songText)
{
    ServerErrorText.at(at(i)).clear();
    std::string reply;
    TextBox& box = m_window.ui.TxtServer.at(at(i));

    serverStep(i, [&] {
        if (!text::startsWithIgnoreCase(box.text(), "http://"))
            box.setText("http://" + box.text());
    });
    const std::optional<ServerAddress> address = parseServerAddress(box.text());
    if (!address)
        return configError();

    std::int32_t port = 0;
    const bool portValid = serverStep(i, [&] { port = toPort(address->portText); });
    const std::string password = m_window.ui.TxtPassword.at(at(i)).text();
    std::string song;
    const bool songEncoded = serverStep(i, [&] { song = UrlEncode(m_rules.PrependText() + songText); });

    const auto fillRequest = [&](std::string path) {
        m_http.prepare(SocketPurpose::Shoutcast, address->host, port, std::move(path));
    };
    // Whether the server took the song is judged from its status page alone.
    if (portValid && songEncoded)
        serverStep(i, [&] {
            fillRequest(statusPath(password) + "&mode=updinfo&song=" + song);
            m_http.HttpSend();
        });
    if (portValid)
        serverStep(i, [&] {
            fillRequest(statusPath(password));
            reply = m_http.HttpGet();
        });

    ServerOutcome outcome = ServerOutcome::Succeeded;
    if (!showsSong(reply, songText) || text::containsIgnoreCase(ServerErrorText.at(at(i)), "error")) {
        m_window.LogActivity("Server" + std::to_string(i + 1) + "**Upload Not Successful!**");
        outcome = ServerOutcome::Failed;
        reply.clear();
    }
    serverStep(i, [&] {
        if (ParseServerFeedback(m_window, m_signals, reply, i))
            m_window.LogActivity("Server " + address->host + " updated with: " + songText);
    });
    return outcome;
}

bool ShoutcastServers::serverStep(int i, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& failure) {
        recordFailure(i, failure.what());
        return false;
    }
}

void ShoutcastServers::recordFailure(int i, const std::string& description)
{
    const std::string line = "Error-Server" + std::to_string(i + 1) + " " + description;
    m_window.LogActivity(line);
    m_window.LogActivity("          Check: " + m_window.ui.TxtServer.at(at(i)).text());
    ServerErrorText.at(at(i)) = line;
}

ServerOutcome ShoutcastServers::configError()
{
    m_window.platform.dialogs.message({"The Server box should be in the format: http://servername:port", "",
                                       platform::Buttons::Ok, platform::Icon::Critical});
    m_signals.SetReady(true);
    m_window.setWindowIcon("icons/MISC02.ICO");
    m_signals.SetTrayTip("CONFIG ERROR!");
    return ServerOutcome::ConfigError;
}

void ShoutcastServers::setServerTimeOut(std::int32_t seconds)
{
    m_http.setServerTimeOut(seconds);
    const std::string text = std::to_string(seconds);
    m_window.settings.SaveSetting("ServerTimeOut", text);
    m_window.ui.mnuServerTimeOut.setCaption(text);
}

void ShoutcastServers::LoadServerActivity()
{
    for (int i = 0; i < kServerCount; ++i)
        m_window.ui.chkServer.at(at(i)).setValue(
            numbers::toInt16(m_window.settings.GetSetting(slotKey("ServerActive", i), "0")));
}

void ShoutcastServers::SaveServerActivity()
{
    for (int i = 0; i < kServerCount; ++i)
        m_window.settings.SaveSetting(slotKey("ServerActive", i),
                                      std::to_string(m_window.ui.chkServer.at(at(i)).value()));
}

void ShoutcastServers::mnuServerTimeOut_Click()
{
    const std::string answer = m_window.platform.dialogs.input("Please enter the server timeout, in seconds",
                                                               "Server TimeOut Setting, In Seconds", "30");
    const std::optional<double> number = numbers::parseNumber(answer);
    if (!number)
        return;
    const double seconds = numbers::roundHalfEven(*number);
    if (seconds < 1 || seconds > 9999)
        return;
    setServerTimeOut(static_cast<std::int32_t>(seconds));
}

void ShoutcastServers::mnuServerBrowser_Click(int i)
{
    std::string address = m_window.ui.TxtServer.at(at(i)).text();
    if (!text::startsWithIgnoreCase(address, "http://"))
        address = "http://" + address;
    address.append("/").append(statusPath(m_window.ui.TxtPassword.at(at(i)).text()));
    if (!m_window.platform.desktop.openDocument(address))
        m_window.platform.dialogs.message(
            {"Unable to open the webpage!", "", platform::Buttons::Ok, platform::Icon::None});
}

} // namespace tv
