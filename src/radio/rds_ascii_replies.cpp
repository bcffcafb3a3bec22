#include "radio/rds_ascii_replies.h"

#include "shell/text.h"


namespace tv::rds {
namespace {

constexpr std::size_t kMostWaiting = 32;
// A line longer than any answer is garbage; it is told without waiting for its end.
constexpr std::size_t kLongestLine = 256;
constexpr std::size_t kShownGarbage = 40;

bool isOneOf(std::string_view answer, std::initializer_list<std::string_view> words)
{
    for (const std::string_view word : words)
        if (text::equalsIgnoreCase(answer, word))
            return true;
    return false;
}

bool isSignAnswer(std::string_view answer)
{
    return answer == "+" || answer == "-" || answer == "!" || answer == "?";
}

std::string printable(std::string_view bytes)
{
    std::string shown;
    for (const char c : bytes.substr(0, kShownGarbage)) {
        const auto b = static_cast<unsigned char>(c);
        shown += b >= 0x20 && b < 0x7F ? c : '.';
    }
    if (bytes.size() > kShownGarbage)
        shown += "...";
    return shown;
}

} // namespace

void AsciiReplyReader::sent(std::string commandName)
{
    m_waiting.push_back(std::move(commandName));
    if (m_waiting.size() > kMostWaiting)
        m_waiting.pop_front();
}

std::vector<AsciiReply> AsciiReplyReader::read(std::string_view bytes)
{
    std::vector<AsciiReply> replies;
    for (const char c : bytes) {
        if (c == '\r' || c == '\n') {
            take(m_partial, replies);
            m_partial.clear();
            continue;
        }
        m_partial += c;
        if (m_partial.size() >= kLongestLine) {
            take(m_partial, replies);
            m_partial.clear();
        }
    }
    // Pira-style encoders answer with a sign alone, no line end.
    if (isSignAnswer(m_partial)) {
        take(m_partial, replies);
        m_partial.clear();
    }
    return replies;
}

void AsciiReplyReader::take(std::string_view line, std::vector<AsciiReply>& replies)
{
    const std::string_view answer = text::trimmedView(line);
    if (answer.empty())
        return;
    AsciiReply reply;
    if (isOneOf(answer, {"OK", "+"}))
        reply.kind = AsciiReply::Kind::Taken;
    else if (isOneOf(answer, {"NO", "-", "!", "?"}))
        reply.kind = AsciiReply::Kind::Refused;
    else
        reply.kind = AsciiReply::Kind::Garbage;
    reply.text = printable(answer);
    // Garbage answers no command: the next real answer still belongs to the oldest.
    if (reply.kind != AsciiReply::Kind::Garbage && !m_waiting.empty()) {
        reply.command = std::move(m_waiting.front());
        m_waiting.pop_front();
    }
    replies.push_back(std::move(reply));
}

std::string AsciiReplyReader::describe(const AsciiReply& reply)
{
    switch (reply.kind) {
    case AsciiReply::Kind::Taken: return {};
    case AsciiReply::Kind::Refused:
        return "The RDS encoder refused " + (reply.command.empty() ? std::string("a command") : reply.command) +
               " (\"" + reply.text + "\")";
    case AsciiReply::Kind::Garbage: return "The RDS encoder answered something unknown: \"" + reply.text + "\"";
    }
    return {};
}

} // namespace tv::rds
