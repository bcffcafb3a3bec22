#include "net/url_encoding.h"

#include "shell/text.h"

#include <algorithm>

namespace tv {

namespace {

bool isAlphanumeric(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

template <typename Kept>
std::string encodeExcept(std::string_view bytes, Kept kept)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (kept(c)) {
            out += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

} // namespace

std::string percentEncode(std::string_view bytes)
{
    return encodeExcept(bytes, isAlphanumeric);
}

std::string encodeQueryValue(std::string_view bytes)
{
    return encodeExcept(bytes, [](char c) { return isAlphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~'; });
}

std::string UrlEncode(std::string_view text)
{
    return percentEncode(text::trim(text));
}

std::string htmlEscape(std::string_view text, Quotes quotes)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += quotes == Quotes::Escaped ? "&quot;" : "\"";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isWebUrl(std::string_view url)
{
    const auto startsWith = [url](std::string_view scheme) {
        return url.size() > scheme.size() && std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                   return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
               });
    };
    if (!startsWith("http://") && !startsWith("https://"))
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7F || std::string_view("\"'`<>\\{}").find(c) != std::string_view::npos;
    });
}

} // namespace tv
