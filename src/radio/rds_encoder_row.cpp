#include "radio/rds_encoder_row.h"

#include "radio/rds_ascii_commands.h"
#include "radio/uecp_frame.h"
#include "shell/numbers.h"
#include "shell/skip_failure.h"

#include <algorithm>
#include <utility>

namespace tv {
namespace {

std::string rowKey(const char* key, int row)
{
    return key + std::to_string(row);
}

int wholeNumber(const Settings& settings, const std::string& key, int fallback)
{
    int value = fallback;
    skipOnFailure([&] { value = numbers::toInt32(settings.GetSetting(key, std::to_string(fallback))); });
    return value;
}

bool tick(const Settings& settings, const std::string& key, bool fallback)
{
    bool on = fallback;
    skipOnFailure([&] { on = numbers::toBool(settings.GetSetting(key, fallback ? "1" : "0")); });
    return on;
}

} // namespace

RdsRowSettings RdsRowSettings::read(const Settings& settings, int row)
{
    RdsRowSettings read;
    read.on = tick(settings, rowKey("RdsOn", row), false);
    read.address = settings.GetSetting(rowKey("RdsAddress", row), "");
    read.baud = wholeNumber(settings, rowKey("RdsBaud", row), read.baud);
    read.protocol = settings.GetSetting(rowKey("RdsProtocol", row), read.protocol);
    read.pattern = settings.GetSetting(rowKey("RdsTemplate", row), read.pattern);
    read.charset = settings.GetSetting(rowKey("RdsCharset", row), read.charset);
    read.plus = tick(settings, rowKey("RdsPlus", row), true);
    read.textCommand = settings.GetSetting(rowKey("RdsTextCommand", row), read.textCommand);
    read.stationName = settings.GetSetting(rowKey("RdsPs", row), "");
    read.lineEnd = settings.GetSetting(rowKey("RdsLineEnd", row), read.lineEnd);
    read.uecpSite = std::clamp(wholeNumber(settings, rowKey("RdsUecpSite", row), 0), 0, 1023);
    read.uecpEncoder = std::clamp(wholeNumber(settings, rowKey("RdsUecpEncoder", row), 0), 0, 63);
    read.minSeconds = std::max(0, wholeNumber(settings, rowKey("RdsMinSeconds", row), read.minSeconds));
    return read;
}

RdsEncoderRow::RdsEncoderRow(int row, platform::DeviceFactory& devices, ActivityLog& log,
                             const platform::Clock& clock)
    : m_name("RDS encoder " + std::to_string(row + 1))
    , m_log(log)
    , m_clock(clock)
    , m_link(devices, m_name,
             {[this](const RdsLinkState& state) { m_log.LogActivity(state.text); }, [this] { sendStationName(); },
              [this](const std::string& line) { onReply(line); }})
    , m_pace(devices.createTimer())
{
    m_pace->setTickHandler([this] {
        m_pace->setEnabled(false);
        if (std::optional<RadioText> waiting = std::exchange(m_waiting, std::nullopt))
            sendText(*waiting);
    });
}

void RdsEncoderRow::configure(const RdsRowSettings& settings)
{
    const bool reopen = !settings.on || settings.address != m_settings.address || settings.baud != m_settings.baud ||
                        !m_settings.on;
    const bool wasOn = m_settings.on;
    m_settings = settings;
    if (!reopen)
        return;
    if (wasOn)
        m_link.stop();
    m_sent.clear();
    if (settings.on)
        m_link.start(settings.address, settings.baud);
}

std::optional<std::string> RdsEncoderRow::show(const SongValues& song, bool isSong)
{
    if (!m_settings.on)
        return std::nullopt;
    const bool uecp = m_settings.protocol == "uecp";
    // UECP carries the RDS table alone.
    const RadioCharset charset =
        uecp ? RadioCharset::Ebu : radioCharsetNamed(m_settings.charset).value_or(RadioCharset::Ebu);
    RadioText text = makeRadioText(song, isSong, {m_settings.pattern, charset, kRadioTextLimit}, m_toggle);
    if (!text.error.empty())
        return m_name + ": " + text.error;
    if (text.bytes == m_sent && text.running == m_sentRunning)
        return std::nullopt;
    m_toggle = text.toggle;
    const std::int64_t now = m_clock.monotonicMs();
    const std::int64_t paceMs = std::int64_t{m_settings.minSeconds} * 1000;
    if (m_lastSentMs && now - *m_lastSentMs < paceMs) {
        // Songs meanwhile coalesce into the newest, sent once the pace allows.
        m_waiting = std::move(text);
        if (!m_pace->enabled()) {
            m_pace->setInterval(static_cast<int>(paceMs - (now - *m_lastSentMs)));
            m_pace->setEnabled(true);
        }
        return std::string();
    }
    sendText(text);
    return std::string();
}

void RdsEncoderRow::sendText(const RadioText& text)
{
    m_sent = text.bytes;
    m_sentRunning = text.running;
    m_lastSentMs = m_clock.monotonicMs();
    if (m_settings.protocol == "uecp") {
        m_sequence = uecp::nextSequence(m_sequence);
        m_link.send(uecp::frame({m_settings.uecpSite, m_settings.uecpEncoder}, m_sequence,
                                uecp::radioTextMessage(text.bytes, text.toggle)));
        return;
    }
    const rds::AsciiDialect dialect{m_settings.textCommand,
                                    rds::lineEndNamed(m_settings.lineEnd).value_or(rds::LineEnd::CrLf),
                                    m_settings.plus};
    for (const rds::AsciiCommand& command : rds::radioTextCommands(text, dialect)) {
        m_replies.sent(command.name);
        m_link.send(command.line);
    }
}

void RdsEncoderRow::sendStationName()
{
    if (m_settings.stationName.empty())
        return;
    if (m_settings.protocol == "uecp") {
        m_sequence = uecp::nextSequence(m_sequence);
        m_link.send(uecp::frame({m_settings.uecpSite, m_settings.uecpEncoder}, m_sequence,
                                uecp::stationNameMessage(toRadioCharset(m_settings.stationName, RadioCharset::Ebu).bytes)));
        return;
    }
    const rds::AsciiCommand command = rds::stationNameCommand(
        m_settings.stationName, radioCharsetNamed(m_settings.charset).value_or(RadioCharset::Ebu),
        rds::lineEndNamed(m_settings.lineEnd).value_or(rds::LineEnd::CrLf));
    m_replies.sent(command.name);
    m_link.send(command.line);
}

void RdsEncoderRow::onReply(const std::string& line)
{
    if (m_settings.protocol == "uecp")
        return;
    for (const rds::AsciiReply& reply : m_replies.read(line + "\n"))
        if (const std::string told = rds::AsciiReplyReader::describe(reply); !told.empty())
            m_log.LogActivity(m_name + ": " + told);
}

} // namespace tv
