#include "platform/qt/request_framing.h"

#include "platform/http_listener.h"

#include <algorithm>
#include <cctype>

namespace tv::platform::qt {
namespace {

bool startsWithName(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':')
        return false;
    return std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::string_view valueOf(std::string_view line)
{
    line.remove_prefix(line.find(':') + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// Where the head ends in `head` (the byte after its empty line), searching from `from`; npos while it goes on.
std::size_t headEnd(std::string_view head, std::size_t from)
{
    for (std::size_t at = head.find('\n', from); at != std::string_view::npos; at = head.find('\n', at + 1)) {
        if (at + 1 < head.size() && head[at + 1] == '\n')
            return at + 2;
        if (at + 2 < head.size() && head[at + 1] == '\r' && head[at + 2] == '\n')
            return at + 3;
    }
    return std::string_view::npos;
}

} // namespace

RequestFraming::Verdict RequestFraming::take(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (m_bodyLeft > 0) {
            const std::size_t body = static_cast<std::size_t>(std::min<std::uint64_t>(m_bodyLeft, bytes.size()));
            m_bodyLeft -= body;
            bytes.remove_prefix(body);
            if (m_bodyLeft == 0)
                ++m_completed;
            continue;
        }
        // A head is kept only up to the limit and the empty line that may end it.
        const std::size_t room = HttpListener::kMostHeadBytes + 3 - m_head.size();
        const std::size_t searchFrom = m_head.size() < 2 ? 0 : m_head.size() - 2;
        const std::size_t before = m_head.size();
        m_head.append(bytes.substr(0, room));
        const std::size_t end = headEnd(m_head, searchFrom);
        if (end == std::string::npos) {
            if (m_head.size() > HttpListener::kMostHeadBytes)
                return Verdict::HeadTooLarge;
            return Verdict::Reading;
        }
        if (end > HttpListener::kMostHeadBytes)
            return Verdict::HeadTooLarge;
        bytes.remove_prefix(end - before);
        m_head.resize(end);
        if (const Verdict verdict = endHead(); verdict != Verdict::Reading)
            return verdict;
    }
    return Verdict::Reading;
}

RequestFraming::Verdict RequestFraming::endHead()
{
    std::uint64_t length = 0;
    std::string_view rest = m_head;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
        if (startsWithName(line, "transfer-encoding"))
            return Verdict::LengthRequired;
        if (!startsWithName(line, "content-length"))
            continue;
        // A length that is no number is the HTTP library's to refuse; a long one is too large.
        const std::string_view digits = valueOf(line);
        if (digits.size() > 9)
            return Verdict::BodyTooLarge;
        for (const char c : digits) {
            if (c >= '0' && c <= '9')
                length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
    }
    m_head.clear();
    if (length > HttpListener::kMostBodyBytes)
        return Verdict::BodyTooLarge;
    m_bodyLeft = length;
    if (length == 0)
        ++m_completed;
    return Verdict::Reading;
}

} // namespace tv::platform::qt
