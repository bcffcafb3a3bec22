#include "net/http_message.h"

#include "shell/text.h"

#include <cstdint>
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
        const int digit = text::digitValue(c, base);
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

// RFC 9112 7.1: the chunks from `pos`, each a hex size line (extensions after
// ";"), the data and CR LF, up to a last chunk of size 0. Their data (a cut
// chunk's as far as it goes) is added to `data` when given; true once the last
// chunk and the empty line after its trailer lines are all there.
bool readChunks(std::string_view bytes, std::size_t pos, std::string* data)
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
        if (data)
            data->append(bytes.substr(pos, *size));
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
    if (request.Caller.namesHost) {
        out.append("Host: ").append(safeTarget(request.RemoteHost));
        if (request.RemotePort != 80)
            out.append(":").append(std::to_string(request.RemotePort));
        out.append("\r\n").append(kKeepAlive).append("\r\n");
    }
    // The value is base64 (basicAuthorization): no byte of a credential can end the line.
    if (!request.Authorization.empty())
        out.append("Authorization: ").append(request.Authorization).append("\r\n");
    out.append("\r\n");
    return out;
}

std::string basicAuthorization(std::string_view user, std::string_view password)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string credentials = std::string(user) + ":" + std::string(password);
    std::string out = "Basic ";
    for (std::size_t at = 0; at < credentials.size(); at += 3) {
        const std::size_t left = credentials.size() - at;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(credentials[at])) << 16;
        if (left > 1)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(credentials[at + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(credentials[at + 2]);
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out += left > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return out;
}

bool isCompleteResponse(std::string_view bytes)
{
    const std::optional<Head> head = readHead(bytes);
    if (!head)
        return false;
    if (head->chunked)
        return readChunks(bytes, head->bodyStart, nullptr);
    if (!head->contentLength || head->lengthConflict)
        return false;
    return bytes.size() - head->bodyStart >= *head->contentLength;
}

int httpStatus(std::string_view reply)
{
    // RFC 9112 4: HTTP-version SP 3DIGIT SP [reason-phrase]
    constexpr std::string_view kVersion = "HTTP/1.";
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!reply.starts_with(kVersion))
        return 0;
    const std::string_view rest = reply.substr(kVersion.size());
    if (rest.size() < 5 || !isDigit(rest[0]) || rest[1] != ' ' || !isDigit(rest[2]) || !isDigit(rest[3]) ||
        !isDigit(rest[4]))
        return 0;
    if (rest.size() > 5 && rest[5] != ' ' && rest[5] != '\r' && rest[5] != '\n')
        return 0;
    return (rest[2] - '0') * 100 + (rest[3] - '0') * 10 + (rest[4] - '0');
}

std::string httpBody(std::string_view reply)
{
    if (!text::startsWithIgnoreCase(reply, "HTTP/"))
        return std::string(reply);
    const std::optional<Head> head = readHead(reply);
    if (!head)
        return {};
    if (!head->chunked)
        return std::string(reply.substr(head->bodyStart));
    std::string body;
    readChunks(reply, head->bodyStart, &body);
    return body;
}

bool holdsLastChunkLine(std::string_view arrived)
{
    for (const std::string& line : text::split(arrived, "\r\n"))
        if (line == "0")
            return true;
    return false;
}

} // namespace tv
