#include "album_art/amazon_reply.h"

#include "album_art/album_art_pages.h"
#include "shell/text.h"

#include <algorithm>
#include <charconv>

namespace tv {
namespace {

// The text between the first `open` and the first `close`, both searched from the reply's start, with the first
// `keptOfClose` bytes of `close` kept; nullopt when a marker is missing or `close` stands before `open`.
std::optional<std::string_view> between(std::string_view reply, std::string_view open, std::string_view close,
                                        std::size_t keptOfClose = 0)
{
    const std::size_t p = text::findIgnoreCase(reply, open);
    if (p == std::string_view::npos)
        return std::nullopt;
    const std::size_t q = text::findIgnoreCase(reply, close);
    if (q == std::string_view::npos || q < p + open.size())
        return std::nullopt;
    const std::size_t start = p + open.size();
    return reply.substr(start, q + keptOfClose - start);
}

void take(std::optional<std::string_view> value, std::string& field)
{
    if (value)
        field = *value;
}

// RFC 7230 3.2: optional white space around a field value is blanks and tabs.
std::string_view withoutOptionalWhiteSpace(std::string_view value)
{
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

bool isHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

} // namespace

std::string ParseAmazonReply(std::string_view reply, std::string& ClickLinkInfo, std::string& BiggerImageURL,
                             std::string& BiggestImageURL)
{
    if (text::containsIgnoreCase(reply, "There are no exact matches for the search"))
        return {};
    take(between(reply, "<ImageURLMedium>", "</ImageURLMedium>"), BiggerImageURL);
    std::string small;
    take(between(reply, "<ImageURLSmall>", "</ImageURLSmall>"), small);
    // The link ends with "xm2"; the quote and ">" after it are not part of it.
    take(between(reply, "<Details url=\"", "xm2\">", 3), ClickLinkInfo);
    take(between(reply, "<ImageURLLarge>", "</ImageURLLarge>"), BiggestImageURL);
    return small;
}

std::optional<std::string> locationHeader(std::string_view reply)
{
    std::size_t start = 0;
    while (start < reply.size()) {
        const std::size_t end = std::min(reply.find('\n', start), reply.size());
        std::string_view line = reply.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            break;
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && text::equalsIgnoreCase(line.substr(0, colon), "Location"))
            return std::string(withoutOptionalWhiteSpace(line.substr(colon + 1)));
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<RedirectTarget> followableRedirect(std::string_view location)
{
    static constexpr std::string_view kScheme = "http://";
    // Whatever may be followed must also be fit for a page: that rule already shuts out controls and blanks.
    if (!text::startsWithIgnoreCase(location, kScheme) || !isPageUrl(location))
        return std::nullopt;
    const std::string_view rest = location.substr(kScheme.size());
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::size_t colon = authority.find(':');
    RedirectTarget target;
    target.host = authority.substr(0, colon);
    if (target.host.empty() || !std::ranges::all_of(target.host, isHostChar))
        return std::nullopt;
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), target.port);
        if (error != std::errc{} || end != port.data() + port.size() || target.port < 1 || target.port > 65535)
            return std::nullopt;
    }
    if (slash != std::string_view::npos)
        target.path = rest.substr(slash + 1);
    return target;
}

} // namespace tv
