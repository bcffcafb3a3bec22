#include "streams/stream_server.h"

#include "net/server_address.h"
#include "streams/server_feedback.h"
#include "streams/stream_status.h"
#include "net/url_encoding.h"
#include "shell/charsets.h"
#include "shell/failure.h"
#include "shell/numbers.h"
#include "shell/text.h"

#include <exception>
#include <utility>

namespace tv {
namespace {

// A status page escapes what it shows, so the song may appear with entities.
bool showsSong(const std::string& reply, const std::string& songText)
{
    return text::containsIgnoreCase(reply, songText) || text::containsIgnoreCase(reply, htmlEscape(songText));
}

// The title in the characters the row's server takes: Icecast always UTF-8.
std::string inServerCharacters(const ServerRow& row, const std::string& text)
{
    if (row.kind == ServerKind::Icecast2 || text::equalsIgnoreCase(row.charset, "utf-8"))
        return charsets::toUtf8(text);
    if (text::equalsIgnoreCase(row.charset, "windows-1252"))
        return charsets::toWindows1252(text);
    return text;
}

std::string mountPath(const std::string& mount)
{
    return !mount.empty() && mount.front() == '/' ? mount : "/" + mount;
}

// The stream id as Shoutcast 2 numbers its streams: 1 and up.
std::string checkedStreamId(const std::string& sid)
{
    std::int32_t value = 0;
    try {
        value = numbers::toInt32(sid);
    } catch (const Failure&) {
    }
    if (value < 1 || text::trim(sid) != std::to_string(value))
        throw Failure(380, "The stream id must be a whole number from 1 up");
    return std::to_string(value);
}

// The first line of a reply, for the log: what the server said, in its words.
std::string statusLine(const std::string& reply)
{
    const std::string line = text::trim(reply.substr(0, reply.find_first_of("\r\n")));
    return line.empty() ? "an empty line" : line;
}

// The panel of a row whose server refused the update.
StreamPanel refused(std::string what)
{
    return {.state = StreamPanel::State::Refused, .refusal = std::move(what)};
}

} // namespace

std::string songUpdatePath(const ServerRow& row, const std::string& encodedTitle)
{
    switch (row.kind) {
    case ServerKind::Shoutcast2:
        return "admin.cgi?sid=" + checkedStreamId(row.sid) + "&pass=" + percentEncode(row.password) +
               "&mode=updinfo&song=" + encodedTitle;
    case ServerKind::Icecast2:
        return "admin/metadata?mount=" + encodeQueryValue(mountPath(row.mount)) + "&mode=updinfo&song=" + encodedTitle +
               "&charset=UTF-8";
    case ServerKind::Shoutcast1:
        break;
    }
    // The password is percent-encoded byte by byte, blanks kept: no byte of
    // it can end the request line, and letters and digits go out unchanged.
    return "admin.cgi?pass=" + percentEncode(row.password) + "&mode=updinfo&song=" + encodedTitle;
}

std::string figuresPath(const ServerRow& row)
{
    switch (row.kind) {
    case ServerKind::Shoutcast2:
        return "stats?sid=" + checkedStreamId(row.sid);
    case ServerKind::Icecast2:
        return "status-json.xsl";
    case ServerKind::Shoutcast1:
        break;
    }
    return "admin.cgi?pass=" + percentEncode(row.password);
}

StreamServer::StreamServer(const Uses& uses, int row, std::function<void(ServerOutcome)> ended)
    : m_tab(uses.tab)
    , m_log(uses.log)
    , m_dialogs(uses.dialogs)
    , m_icon(uses.icon)
    , m_figures(uses.figures)
    , m_folder(uses.folder)
    , m_timeOut(uses.timeOut)
    , m_signals(uses.signals)
    , m_rules(uses.rules)
    , m_index(row)
    , m_ended(std::move(ended))
    , m_exchange(uses.devices, uses.log, "Server" + std::to_string(row + 1) + ": ", "Shoutcast Server")
{
}

ServerOutcome StreamServer::publish(const ServerRow& row, const std::string& songText, std::uint64_t run)
{
    const std::optional<ServerAddress> address = parseServerAddress(row.address);
    if (!address)
        return configError();
    Turn turn;
    turn.row = row;
    turn.songText = songText;
    turn.run = run;
    turn.host = address->host;
    if (m_busy) {
        if (turn.row == m_turn.row && turn.songText == m_turn.songText) {
            m_waiting.reset();
            m_turn.run = run;
        }
        else
            m_waiting = std::move(turn);
        return ServerOutcome::Succeeded;
    }
    startTurn(std::move(turn));
    return ServerOutcome::Succeeded;
}

void StreamServer::cancel()
{
    m_waiting.reset();
    m_exchange.cancel();
    m_busy = false;
}

void StreamServer::startTurn(Turn turn)
{
    m_busy = true;
    ErrorText.clear();
    m_turn = std::move(turn);
    const ServerRow& row = m_turn.row;
    std::string path;
    try {
        const std::optional<ServerAddress> address = parseServerAddress(row.address);
        m_turn.port = toPort(address->portText);
        if (row.kind == ServerKind::Icecast2 && row.user.find(':') != std::string::npos)
            throw Failure(380, "A user name holding \":\" cannot log in");
        m_turn.sentTitle = inServerCharacters(row, m_turn.songText);
        path = songUpdatePath(row, UrlEncode(inServerCharacters(row, m_rules.PrependText() + m_turn.songText)));
    } catch (const std::exception& failure) {
        recordFailure(failure.what());
        afterFigures({});
        return;
    }
    const std::string authorization =
        row.kind == ServerKind::Icecast2 ? basicAuthorization(row.user, row.password) : std::string();
    request(path, authorization, [this](const HttpExchange::Result& result) { afterUpdate(result); });
}

void StreamServer::request(const std::string& path, const std::string& authorization,
                           std::function<void(const HttpExchange::Result&)> then)
{
    HttpRequest request;
    request.RemoteHost = m_turn.host;
    request.RemotePort = m_turn.port;
    request.Path = path;
    request.Authorization = authorization;
    try {
        m_exchange.start(std::move(request), m_timeOut.seconds(), std::move(then));
    } catch (const std::exception& failure) {
        recordFailure(failure.what());
        then({});
    }
}

void StreamServer::afterUpdate(const HttpExchange::Result& result)
{
    m_turn.firstReply = result.reply;
    const ServerRow& row = m_turn.row;
    if (row.kind == ServerKind::Icecast2) {
        // Icecast shows a new title only a moment later, and in its own way:
        // its answer to the update is what tells.
        switch (readIcecastMetadataAnswer(result.reply)) {
        case MetadataAnswer::Updated:
            break;
        case MetadataAnswer::NotAuthorised:
            return failTurn("login refused (401)", refused("login refused (401)"));
        case MetadataAnswer::NoSuchSource: {
            const std::string noSource = "no source on " + mountPath(row.mount) + " (400)";
            return failTurn(noSource, refused(noSource));
        }
        case MetadataAnswer::Refused:
            return failTurn(failureReason(result, unansweredReason(result)), {.state = StreamPanel::State::Down});
        }
    }
    std::string path;
    try {
        path = figuresPath(row);
    } catch (const std::exception& failure) {
        recordFailure(failure.what());
        return afterFigures({});
    }
    request(path, {}, [this](const HttpExchange::Result& figures) { afterFigures(figures); });
}

void StreamServer::afterFigures(const HttpExchange::Result& result)
{
    const std::string slot = std::to_string(m_index + 1);
    const bool stepFailed = text::containsIgnoreCase(ErrorText, "error");
    if (result.timedOut)
        m_log.LogActivity("Server" + slot + ": TIMED OUT!!");
    const ServerRow& row = m_turn.row;
    const std::string updated = "Server " + m_turn.host + " updated with: " + m_turn.songText;

    if (row.kind == ServerKind::Shoutcast1) {
        std::string reply = result.reply;
        // Whether the server took the song is judged from its status page alone.
        if (!showsSong(reply, m_turn.sentTitle) || stepFailed) {
            logNotTaken(failureReason(result, "the status page does not show the song"));
            reply.clear();
            ParseServerFeedback(m_figures, m_dialogs, m_icon, m_folder, m_signals, reply, m_index);
            return endTurn(ServerOutcome::Failed);
        }
        if (ParseServerFeedback(m_figures, m_dialogs, m_icon, m_folder, m_signals, reply, m_index))
            m_log.LogActivity(updated);
        return endTurn(ServerOutcome::Succeeded);
    }

    const std::optional<StreamFigures> figures = row.kind == ServerKind::Shoutcast2
                                                     ? readShoutcast2Stats(result.reply)
                                                     : readIcecastStatus(result.reply, mountPath(row.mount));
    const bool taken = row.kind == ServerKind::Icecast2
                           ? !stepFailed
                           : figures && !stepFailed &&
                                 text::containsIgnoreCase(figures->title, charsets::toUtf8(m_turn.sentTitle));
    if (!taken) {
        const std::string unread = figures ? "the server shows another title: " + figures->title
                                           : "the server's figures could not be read";
        return failTurn(failureReason(result, unread), {.state = StreamPanel::State::Down});
    }
    if (figures)
        m_figures.setStream(m_index,
                            {.state = StreamPanel::State::Counted,
                             .listeners = figures->listeners,
                             .maxListeners = figures->maxListeners,
                             .peak = figures->peak});
    else
        m_figures.setStream(m_index, {.state = StreamPanel::State::Updated});
    m_log.LogActivity(updated);
    endTurn(ServerOutcome::Succeeded);
}

void StreamServer::endTurn(ServerOutcome outcome)
{
    m_busy = false;
    if (m_ended)
        m_ended(outcome);
    if (m_waiting && !m_busy) {
        Turn next = std::move(*m_waiting);
        m_waiting.reset();
        startTurn(std::move(next));
    }
}

void StreamServer::recordFailure(const std::string& description)
{
    const std::string line = "Error-Server" + std::to_string(m_index + 1) + " " + description;
    m_log.LogActivity(line);
    m_log.LogActivity("          Check: " + m_tab.TxtServer.at(static_cast<std::size_t>(m_index)).text());
    ErrorText = line;
    m_turn.failure = description;
}

std::string StreamServer::failureReason(const HttpExchange::Result& result, const std::string& otherwise) const
{
    if (!m_turn.failure.empty())
        return m_turn.failure;
    // A refusal of the update itself says more than the figures read after it.
    if (httpStatus(m_turn.firstReply) >= 400)
        return "the server answered: " + statusLine(m_turn.firstReply);
    if (result.timedOut || !result.error.empty() || result.reply.empty())
        return unansweredReason(result);
    return otherwise;
}

std::string StreamServer::unansweredReason(const HttpExchange::Result& result) const
{
    if (result.timedOut)
        return "no answer within " + std::to_string(m_timeOut.seconds()) + " seconds";
    if (!result.error.empty())
        return "the connection failed: " + result.error;
    if (result.reply.empty())
        return "the server closed the connection without an answer";
    return "the server answered: " + statusLine(result.reply);
}

void StreamServer::logNotTaken(const std::string& reason)
{
    m_turn.notTaken = reason;
    const std::string slot = std::to_string(m_index + 1);
    m_log.LogActivity("Server" + slot + "**Upload Not Successful!**");
    // A failed step has told its reason already, on its "Error-Server" line.
    if (reason != m_turn.failure)
        m_log.LogActivity("Server" + slot + ": " + reason);
}

void StreamServer::failTurn(const std::string& reason, StreamPanel panel)
{
    logNotTaken(reason);
    showDown(std::move(panel));
    endTurn(ServerOutcome::Failed);
}

void StreamServer::showDown(StreamPanel panel)
{
    m_figures.setStream(m_index, std::move(panel));
    m_icon.set("icons/MISC02.ICO");
    m_signals.SetTrayTip("Server " + std::to_string(m_index + 1) + " Is Down!");
}

ServerOutcome StreamServer::configError()
{
    m_dialogs.message({"The Server box should be in the format: http://servername:port", "", platform::Buttons::Ok,
                       platform::Icon::Critical});
    m_signals.SetReady(true);
    m_icon.set("icons/MISC02.ICO");
    m_signals.SetTrayTip("CONFIG ERROR!");
    return ServerOutcome::ConfigError;
}

} // namespace tv
