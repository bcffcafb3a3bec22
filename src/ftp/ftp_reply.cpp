#include "ftp/ftp_reply.h"

#include "shell/text.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tv {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The code a line begins with; none when it does not begin with three digits.
std::optional<int> leadingCode(std::string_view line)
{
    if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3, isDigit))
        return std::nullopt;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// A reply's text never exceeds the cap, so the room left is never negative.
void appendCapped(std::string& text, std::string_view line)
{
    text.append(line.substr(0, FtpReplyReader::kMaxReplyBytes - text.size()));
}

// A whole number from 0 to 255, blanks around it allowed.
std::optional<int> byteValue(std::string_view part)
{
    const std::string_view digits = text::trimmedView(part);
    if (digits.empty())
        return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > 255)
            return std::nullopt;
    }
    return value;
}

} // namespace

void FtpReplyReader::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, lf);
        const std::size_t room = kMaxLineBytes - m_line.size();
        // A server that never ends its line costs no more than one line's room.
        if (piece.size() > room)
            m_lineCut = true;
        m_line.append(piece.substr(0, room));
        if (lf == std::string_view::npos)
            return;
        endLine();
        bytes.remove_prefix(lf + 1);
    }
}

void FtpReplyReader::endLine()
{
    std::string_view line = m_line;
    // When bytes were dropped, the byte before the LF was one of them, so a CR
    // kept at the cut is text, not the line end.
    if (!m_lineCut && line.ends_with('\r'))
        line.remove_suffix(1);
    const std::optional<int> code = leadingCode(line);
    if (m_open) {
        appendCapped(m_open->text, line);
        // RFC 959 4.2: the last line of a multi-line reply begins with the
        // same code followed by a space; inner lines may hold anything.
        if (code == m_open->code && (line.size() == 3 || line[3] == ' ')) {
            m_ready.push_back(std::move(*m_open));
            m_open.reset();
        }
    } else if (code && line.size() > 3 && line[3] == '-') {
        m_open = FtpReply{*code, std::string(line)};
    } else {
        m_ready.push_back(FtpReply{code.value_or(0), std::string(line)});
    }
    m_line.clear();
    m_lineCut = false;
}

std::optional<FtpReply> FtpReplyReader::next()
{
    if (m_ready.empty())
        return std::nullopt;
    FtpReply reply = std::move(m_ready.front());
    m_ready.pop_front();
    return reply;
}

std::optional<FtpReply> FtpReplyReader::nextJoiningStrayLines()
{
    std::optional<FtpReply> reply = next();
    if (!reply || leadingCode(reply->text))
        return reply;
    while (!m_ready.empty() && !leadingCode(m_ready.front().text)) {
        reply->text.append("\r\n").append(m_ready.front().text);
        m_ready.pop_front();
    }
    return reply;
}

void FtpReplyReader::clear()
{
    m_line.clear();
    m_lineCut = false;
    m_open.reset();
    m_ready.clear();
}

bool isRefusal(int code)
{
    return code >= 400 && code < 600;
}

std::optional<std::string_view> pasvAddressList(std::string_view reply)
{
    const std::size_t open = reply.find('(');
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = reply.find(')', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return reply.substr(open + 1, close - open - 1);
}

std::optional<PasvAddress> parsePasvAddress(std::string_view list)
{
    std::array<int, 6> numbers{};
    std::size_t start = 0;
    for (int& number : numbers) {
        if (start > list.size())
            return std::nullopt;
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::optional<int> value = byteValue(list.substr(start, comma - start));
        if (!value)
            return std::nullopt;
        number = *value;
        start = comma + 1;
    }
    const int port = numbers[4] * 256 + numbers[5];
    if (port == 0)
        return std::nullopt;
    return PasvAddress{std::to_string(numbers[0]) + '.' + std::to_string(numbers[1]) + '.' +
                           std::to_string(numbers[2]) + '.' + std::to_string(numbers[3]),
                       port};
}

} // namespace tv
