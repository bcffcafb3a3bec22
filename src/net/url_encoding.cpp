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

std::vector<std::pair<std::string, std::string>> decodeForm(std::string_view form)
{
    const auto decode = [](std::string_view part) {
        std::string out;
        out.reserve(part.size());
        for (std::size_t i = 0; i < part.size(); ++i) {
            if (part[i] == '+') {
                out += ' ';
            } else if (part[i] == '%' && i + 2 < part.size() && text::digitValue(part[i + 1], 16) >= 0
                       && text::digitValue(part[i + 2], 16) >= 0) {
                out += static_cast<char>(text::digitValue(part[i + 1], 16) * 16 + text::digitValue(part[i + 2], 16));
                i += 2;
            } else {
                out += part[i];
            }
        }
        return out;
    };
    std::vector<std::pair<std::string, std::string>> fields;
    while (!form.empty()) {
        const std::size_t amp = form.find('&');
        const std::string_view field = form.substr(0, amp);
        form.remove_prefix(amp == std::string_view::npos ? form.size() : amp + 1);
        if (field.empty())
            continue;
        const std::size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            fields.emplace_back(decode(field), std::string());
        else
            fields.emplace_back(decode(field.substr(0, equals)), decode(field.substr(equals + 1)));
    }
    return fields;
}

} // namespace tv
