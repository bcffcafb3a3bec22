#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tv::rds {

// What an encoder answered to one command.
struct AsciiReply {
    enum class Kind {
        Taken,   // "OK" or "+"
        Refused, // "NO", "-", "!" or "?"
        Garbage, // anything else, kept (shortened) for the log
    };
    Kind kind = Kind::Taken;
    std::string command; // the name of the command answered; empty when none was waiting
    std::string text;

    bool operator==(const AsciiReply&) const = default;
};

// Reads an encoder's answers as they arrive, in any pieces, and pairs each with
// the oldest command still unanswered. Many encoders answer nothing: a command
// never answered is no failure, and the oldest are forgotten once too many wait.
class AsciiReplyReader final {
public:
    void sent(std::string commandName);
    std::vector<AsciiReply> read(std::string_view bytes);

    // The activity-log line for a reply, empty for one that was taken.
    static std::string describe(const AsciiReply& reply);

private:
    void take(std::string_view line, std::vector<AsciiReply>& replies);

    std::deque<std::string> m_waiting;
    std::string m_partial;
};

} // namespace tv::rds
