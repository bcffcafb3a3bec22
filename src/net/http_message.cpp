#include "net/http_message.h"

#include "shell/text.h"

#include <optional>

namespace tv {
namespace {

constexpr std::string_view kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*";
constexpr std::string_view kUserAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.40607)";
constexpr std::string_view kKeepAlive = "Connection: Keep -Alive";

// Bytes a request target may not hold (RFC 9112 3.2: no whitespace or
// controls); anything else is sent as the caller encoded it.
std::string safeTarget(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

struct Line {
    std::string_view text; // without its CR LF (or bare LF)
    std::size_t next;      // where the following line starts
};

// RFC 9112 2.2: a recipient may take a bare LF as a line end.
std::optional<Line> lineAt(std::string_view bytes, std::size_t from)
{
    const std::size_t lf = bytes.find('\n', from);
    if (lf == std::string_view::npos)
        return std::nullopt;
    std::string_view text = bytes.substr(from, lf - from);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return Line{text, lf + 1};
}

std::string_view trimSpace(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> parseNumber(std::string_view digits, int base)
{
    constexpr std::size_t kMaxDigits = 15; // far above any reply we keep, far below overflow
    if (digits.empty() || digits.size() > kMaxDigits)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

struct Head {
    std::size_t bodyStart = 0;
    bool chunked = false;
    bool lengthConflict = false;
    std::optional<std::uint64_t> contentLength;
};

std::optional<Head> readHead(std::string_view bytes)
{
    if (!text::startsWithIgnoreCase(bytes, "HTTP/"))
        return std::nullopt;
    std::optional<Line> line = lineAt(bytes, 0);
    Head head;
    while (line) {
        line = lineAt(bytes, line->next);
        if (!line)
            return std::nullopt;
        if (line->text.empty()) {
            head.bodyStart = line->next;
            return head;
        }
        const std::size_t colon = line->text.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = trimSpace(line->text.substr(0, colon));
        const std::string_view value = trimSpace(line->text.substr(colon + 1));
        if (text::equalsIgnoreCase(name, "Transfer-Encoding")) {
            // RFC 9112 6.3: chunked as the final coding decides the length.
            const std::size_t comma = value.rfind(',');
            const std::string_view last = trimSpace(comma == std::string_view::npos ? value : value.substr(comma + 1));
            head.chunked = text::equalsIgnoreCase(last, "chunked");
        } else if (text::equalsIgnoreCase(name, "Content-Length")) {
            const std::optional<std::uint64_t> length = parseNumber(value, 10);
            if (!length || (head.contentLength && *head.contentLength != *length))
                head.lengthConflict = true;
            head.contentLength = length;
        }
    }
    return std::nullopt;
}

// RFC 9112 7.1: chunks of hex size lines, a zero-size last chunk, trailer
// lines, then an empty line.
bool holdsLastChunk(std::string_view bytes, std::size_t pos)
{
    for (;;) {
        const std::optional<Line> sizeLine = lineAt(bytes, pos);
        if (!sizeLine)
            return false;
        const std::size_t semicolon = sizeLine->text.find(';');
        const std::optional<std::uint64_t> size = parseNumber(trimSpace(sizeLine->text.substr(0, semicolon)), 16);
        if (!size)
            return false;
        pos = sizeLine->next;
        if (*size == 0) {
            for (std::optional<Line> trailer = lineAt(bytes, pos); trailer; trailer = lineAt(bytes, trailer->next))
                if (trailer->text.empty())
                    return true;
            return false;
        }
        if (bytes.size() - pos < *size)
            return false;
        const std::optional<Line> end = lineAt(bytes, pos + *size);
        if (!end || !end->text.empty())
            return false;
        pos = end->next;
    }
}

} // namespace

std::string requestText(const HttpRequest& request)
{
    std::string out = "GET /" + safeTarget(request.Path) + " HTTP/1.1\r\n";
    out.append(kAccept).append("\r\n");
    out.append(kUserAgent).append("\r\n");
    if (request.Purpose != SocketPurpose::Shoutcast) {
        out.append("Host: ").append(safeTarget(request.RemoteHost));
        if (request.RemotePort != 80)
            out.append(":").append(std::to_string(request.RemotePort));
        out.append("\r\n").append(kKeepAlive).append("\r\n");
    }
    out.append("\r\n");
    return out;
}

bool isCompleteResponse(std::string_view bytes)
{
    const std::optional<Head> head = readHead(bytes);
    if (!head)
        return false;
    if (head->chunked)
        return holdsLastChunk(bytes, head->bodyStart);
    if (!head->contentLength || head->lengthConflict)
        return false;
    return bytes.size() - head->bodyStart >= *head->contentLength;
}

bool holdsLastChunkLine(std::string_view arrived)
{
    for (const std::string& line : text::split(arrived, "\r\n"))
        if (line == "0")
            return true;
    return false;
}

} // namespace tv
