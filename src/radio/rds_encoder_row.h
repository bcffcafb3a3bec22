#pragma once

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/timer.h"
#include "radio/radio_text.h"
#include "radio/rds_ascii_replies.h"
#include "radio/rds_encoder_link.h"
#include "shell/activity_log.h"
#include "shell/settings.h"
#include "targets/song_template.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tv {

// One RDS encoder row's settings, "Rds...0" to "Rds...3".
struct RdsRowSettings {
    bool on = false;                          // "RdsOn"
    std::string address;                      // "RdsAddress": tcp://, udp://, serial:, pipe:
    int baud = 9600;                          // "RdsBaud"
    std::string protocol = "ascii";           // "RdsProtocol": ascii or uecp
    std::string pattern = "{artist} - {title}"; // "RdsTemplate"
    std::string charset = "ebu";              // "RdsCharset"
    bool plus = true;                         // "RdsPlus"
    std::string textCommand = "RT1=";         // "RdsTextCommand"
    std::string stationName;                  // "RdsPs"
    std::string lineEnd = "crlf";             // "RdsLineEnd"
    int uecpSite = 0;                         // "RdsUecpSite"
    int uecpEncoder = 0;                      // "RdsUecpEncoder"
    int minSeconds = 2;                       // "RdsMinSeconds"

    static RdsRowSettings read(const Settings& settings, int row);
    friend bool operator==(const RdsRowSettings&, const RdsRowSettings&) = default;
};

// One RDS encoder row: the RadioText (with RT+) of each new song, in the row's dialect, over a link kept open;
// at most one text per "RdsMinSeconds" (the newest of the songs meanwhile goes when it has passed). Nothing
// here waits: an encoder's replies are read as they come, and a refusal is told with the command's name.
class RdsEncoderRow final {
public:
    RdsEncoderRow(int row, platform::DeviceFactory& devices, ActivityLog& log, const platform::Clock& clock);

    // The target's name in the log and the play history: "RDS encoder 1".
    const std::string& name() const { return m_name; }
    // Takes the row's settings; a changed address opens the link anew, an encoder switched off closes it.
    void configure(const RdsRowSettings& settings);
    // The song, or `song.text` when it is no song. Nothing when the row is off or the text is the one sent;
    // else empty when the text is on its way, or why it is not.
    std::optional<std::string> show(const SongValues& song, bool isSong);
    // Commands still wait for the link to take them.
    bool sending() const { return m_settings.on && m_link.queuedBytes() > 0; }

private:
    void sendText(const RadioText& text);
    void sendStationName();
    void onReply(const std::string& line);

    std::string m_name;
    ActivityLog& m_log;
    const platform::Clock& m_clock;
    RdsRowSettings m_settings;
    RdsEncoderLink m_link;
    std::unique_ptr<platform::Timer> m_pace;
    rds::AsciiReplyReader m_replies;
    std::optional<RadioText> m_waiting;
    std::optional<std::int64_t> m_lastSentMs;
    std::string m_sent;
    bool m_sentRunning = false;
    bool m_toggle = false;
    int m_sequence = 0;
};

} // namespace tv
