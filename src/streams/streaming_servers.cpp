/*
 * Ties each of the kServerCount rows on the streams tab to its own StreamServer, and keeps each
 * row's settings in Settings under keys such as "ServerMount0". The constructor builds every
 * StreamServer with a callback that stores the turn's outcome in m_lastOutcome and then forwards
 * it to onTurnEnded. It also wires each row's boxes, tick box, settings button and browser menu
 * item. UpdateStreamingServer assembles a ServerRow from the settings and the boxes and hands it
 * to that row's StreamServer. The time-out menu and the activity load and save act on all rows.
 */
#include "streams/streaming_servers.h"

#include "net/server_address.h"
#include "streams/server_feedback.h"
#include "shell/numbers.h"
#include "shell/text.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <utility>

namespace tv {
namespace {

// std::array::at takes size_t. A negative row number becomes a huge index, which at() rejects by
// throwing std::out_of_range.
std::size_t at(int i)
{
    return static_cast<std::size_t>(i);
}

// Builds per-row settings keys: slotKey("ServerSid", 2) gives "ServerSid2".
std::string slotKey(const char* name, int i)
{
    return name + std::to_string(i);
}

constexpr std::array<std::pair<ServerKind, const char*>, 3> kKindNames{
    {{ServerKind::Shoutcast1, "shoutcast1"}, {ServerKind::Shoutcast2, "shoutcast2"}, {ServerKind::Icecast2, "icecast2"}}};

// Names match ignoring case. An unknown or empty stored name falls back to Shoutcast1, the same
// default row() supplies.
ServerKind kindNamed(const std::string& name)
{
    for (const auto& [kind, kindName] : kKindNames)
        if (text::equalsIgnoreCase(name, kindName))
            return kind;
    return ServerKind::Shoutcast1;
}

const char* nameOf(ServerKind kind)
{
    for (const auto& [known, name] : kKindNames)
        if (known == kind)
            return name;
    return "shoutcast1";
}

} // namespace

StreamingServers::StreamingServers(const StreamServer::Uses& rows, ServerMenu& menu, Settings& settings,
                                   tv::ServerTimeOut& timeOut, platform::Desktop& desktop, ServerRowDialog& rowDialog)
    : m_tab(rows.tab)
    , m_menu(menu)
    , m_figures(rows.figures)
    , m_settings(settings)
    , m_timeOut(timeOut)
    , m_dialogs(rows.dialogs)
    , m_desktop(desktop)
    , m_rowDialog(rowDialog)
{
    for (int i = 0; i < kServerCount; ++i) {
        // The outcome is stored before onTurnEnded runs, so a handler that reads lastOutcome(i)
        // already sees it. onTurnEnded may be left unset.
        m_streams.at(at(i)) = std::make_unique<StreamServer>(rows, i, [this, i](ServerOutcome outcome) {
            m_lastOutcome.at(at(i)) = outcome;
            if (onTurnEnded)
                onTurnEnded(i, outcome);
        });
        installRowEvents(i);
    }
    m_menu.mnuServerTimeOut.onClick = [this] { mnuServerTimeOut_Click(); };
}

// Kind, mount, user, stream id and charset come from Settings, with defaults. Address and password
// are read from the boxes as they stand now.
ServerRow StreamingServers::row(int i) const
{
    const Settings& settings = m_settings;
    ServerRow row;
    row.kind = kindNamed(settings.GetSetting(slotKey("ServerKind", i), "shoutcast1"));
    row.address = m_tab.TxtServer.at(at(i)).text();
    row.password = m_tab.TxtPassword.at(at(i)).text();
    row.mount = settings.GetSetting(slotKey("ServerMount", i), "/stream");
    row.user = settings.GetSetting(slotKey("ServerUser", i), "source");
    row.sid = settings.GetSetting(slotKey("ServerSid", i), "1");
    row.charset = settings.GetSetting(slotKey("ServerCharset", i), "log");
    return row;
}

bool StreamingServers::busy() const
{
    return std::any_of(m_streams.begin(), m_streams.end(), [](const auto& stream) { return stream->busy(); });
}

void StreamingServers::cancelAll()
{
    for (auto& stream : m_streams)
        stream->cancel();
}

void StreamingServers::cmdServerSettings_Click(int i)
{
    // The dialog starts from the current row, and nothing is saved when edit returns false. The
    // kind goes through kindNamed and back, so any returned name outside the three is saved as
    // "shoutcast1".
    const ServerRow current = row(i);
    ServerRowSettings settings{nameOf(current.kind), current.mount, current.user, current.sid, current.charset};
    if (!m_rowDialog.edit(i, settings))
        return;
    Settings& store = m_settings;
    store.SaveSetting(slotKey("ServerKind", i), nameOf(kindNamed(settings.kind)));
    store.SaveSetting(slotKey("ServerMount", i), settings.mount);
    store.SaveSetting(slotKey("ServerUser", i), settings.user);
    store.SaveSetting(slotKey("ServerSid", i), settings.sid);
    store.SaveSetting(slotKey("ServerCharset", i), settings.charset);
}

void StreamingServers::installRowEvents(int i)
{
    TextBox& server = m_tab.TxtServer.at(at(i));
    TextBox& password = m_tab.TxtPassword.at(at(i));
    CheckBox& active = m_tab.chkServer.at(at(i));
    MenuItem& browser = m_menu.mnuServerBrowser.at(at(i));
    m_tab.cmdServerSettings.at(at(i)).onClick = [this, i] { cmdServerSettings_Click(i); };

    // Every change is saved at once. An emptied address disables the browser menu item; otherwise
    // the item shows the address as its caption.
    server.onChange = [this, &server, &browser, i] {
        m_settings.SaveSetting(slotKey("Server", i), server.text());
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
    password.onChange = [this, &password, i] { m_settings.SaveSetting(slotKey("Password", i), password.text()); };
    // The password box unticks the row on a key press, while the address box does so on a key
    // down.
    password.onKeyPress = [&active] { active.setValue(0); };
    active.onClick = [this, i] { chkServer_Click(i); };
    browser.onClick = [this, i] { mnuServerBrowser_Click(i); };
}

void StreamingServers::chkServer_Click(int i)
{
    const bool ticked = m_tab.chkServer.at(at(i)).ticked();
    // A ticked row gets white boxes and a Connecting panel; an unticked row gets light grey boxes
    // and a Disconnected panel.
    const Rgb colour = ticked ? kWhite : kLightGrey;
    m_tab.TxtServer.at(at(i)).setBackColour(colour);
    m_tab.TxtPassword.at(at(i)).setBackColour(colour);
    m_figures.setStream(i, {.state = ticked ? StreamPanel::State::Connecting : StreamPanel::State::Disconnected});
}

ServerOutcome StreamingServers::UpdateStreamingServer(int i, const std::string& songText, std::uint64_t run)
{
    TextBox& box = m_tab.TxtServer.at(at(i));
    if (!text::startsWithIgnoreCase(box.text(), "http://"))
        box.setText("http://" + box.text());
    return m_streams.at(at(i))->publish(row(i), songText, run);
}

void StreamingServers::setServerTimeOut(std::int32_t seconds)
{
    // Sets, saves under "ServerTimeOut" and shows the value as the menu caption, in that order. No
    // range is checked here, unlike in mnuServerTimeOut_Click.
    m_timeOut.set(seconds);
    const std::string text = std::to_string(seconds);
    m_settings.SaveSetting("ServerTimeOut", text);
    m_menu.mnuServerTimeOut.setCaption(text);
}

void StreamingServers::LoadServerActivity()
{
    // Each tick box takes its stored "ServerActive" value, or "0" when none is stored.
    for (int i = 0; i < kServerCount; ++i)
        m_tab.chkServer.at(at(i)).setValue(numbers::toInt16(m_settings.GetSetting(slotKey("ServerActive", i), "0")));
}

void StreamingServers::SaveServerActivity()
{
    for (int i = 0; i < kServerCount; ++i)
        m_settings.SaveSetting(slotKey("ServerActive", i), std::to_string(m_tab.chkServer.at(at(i)).value()));
}

void StreamingServers::mnuServerTimeOut_Click()
{
    const std::string answer =
        m_dialogs.input("Please enter the server timeout, in seconds", "Server TimeOut Setting, In Seconds",
                        std::to_string(tv::ServerTimeOut::kDefaultSeconds));
    // An answer that is not a number, or that rounds to outside 1 to 9999, leaves the time-out
    // unchanged. Rounding is half to even: 2.5 gives 2, 3.5 gives 4, and 0.4 gives 0, which is
    // refused.
    const std::optional<double> number = numbers::parseNumber(answer);
    if (!number)
        return;
    const double seconds = numbers::roundHalfEven(*number);
    if (seconds < 1 || seconds > 9999)
        return;
    setServerTimeOut(static_cast<std::int32_t>(seconds));
}

void StreamingServers::mnuServerBrowser_Click(int i)
{
    std::string address = m_tab.TxtServer.at(at(i)).text();
    if (!text::startsWithIgnoreCase(address, "http://"))
        address = "http://" + address;
    try {
        address.append("/").append(figuresPath(row(i)));
    } catch (const Failure&) {
        // A stream id the server cannot take: its main page is all there is to show.
    }
    // A page that cannot be opened is only reported in a message box; nothing else changes.
    if (!m_desktop.openDocument(address))
        m_dialogs.message({"Unable to open the webpage!", "", platform::Buttons::Ok, platform::Icon::None});
}

} // namespace tv
