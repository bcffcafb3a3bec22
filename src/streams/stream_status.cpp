/*
 * Turns streaming servers' raw HTTP replies into listener figures or an update verdict. Each
 * public reader takes the reply body through httpBody. It then either parses JSON with parseJson
 * or walks XML with childTexts, a small scanner that gathers the text of chosen children of one
 * root element. Counts pass through countOf and countInText, which accept only whole numbers from
 * 0 to the 32-bit maximum. Titles pass through appendDecoded or titleOf so that character
 * references become UTF-8. figures() builds StreamFigures only when both the listener count and
 * the peak were usable.
 */
#include "streams/stream_status.h"

#include "net/http_message.h"
#include "net/json_reading.h"

#include "shell/charsets.h"
#include "shell/text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace tv {
namespace {

// No status nests deeper; refusing deeper documents keeps their memory as small as their size suggests.
constexpr std::size_t kDeepest = 64;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Strips only the four bytes isBlank knows from both ends; other whitespace, such as a form feed,
// stays.
std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Drops a single leading UTF-8 byte order mark; a second one would stay in the text.
std::string_view withoutByteOrderMark(std::string_view s)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    return s.starts_with(kMark) ? s.substr(kMark.size()) : s;
}

// A decoded code point, and how many input bytes, from '&' through ';', it stands for.
struct Reference {
    char32_t code;
    std::size_t length;
};

// The character reference at the start of `s` ("&#8364;", "&#x20AC;", and with `named` the five XML entities).
std::optional<Reference> referenceAt(std::string_view s, bool named)
{
    // Looks for ';' only within the first 12 bytes, the length of the longest accepted reference;
    // a longer reference, padded with more leading zeros, is left undecoded.
    constexpr std::size_t kLongest = 12; // "&#x0010FFFF;"
    const std::size_t semicolon = s.substr(0, kLongest).find(';');
    if (semicolon == std::string_view::npos)
        return std::nullopt;
    const std::string_view name = s.substr(1, semicolon - 1);
    if (name.starts_with('#')) {
        // "&#x" or "&#X" means hexadecimal and any other "&#" means decimal: "&#x20AC;" gives base
        // 16, digits "20AC", code 0x20AC and length 8.
        const int base = name.size() > 1 && (name[1] == 'x' || name[1] == 'X') ? 16 : 10;
        const std::string_view digits = name.substr(base == 16 ? 2 : 1);
        if (digits.empty())
            return std::nullopt;
        char32_t code = 0;
        for (const char c : digits) {
            const int digit = text::digitValue(c, base);
            if (digit < 0)
                return std::nullopt;
            code = code * static_cast<char32_t>(base) + static_cast<char32_t>(digit);
            // Checked after every digit, so the running value stops at most one digit past
            // 0x10FFFF and never wraps char32_t.
            if (code > 0x10FFFF)
                return std::nullopt;
        }
        // NUL and the surrogate range D800 to DFFF are refused, so those references stay as
        // written.
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        return Reference{code, semicolon + 1};
    }
    static constexpr std::array<std::pair<std::string_view, char32_t>, 5> kEntities{
        {{"lt", U'<'}, {"gt", U'>'}, {"amp", U'&'}, {"quot", U'"'}, {"apos", U'\''}}};
    const auto entity =
        std::find_if(kEntities.begin(), kEntities.end(), [&](const auto& e) { return e.first == name; });
    // Named entities decode only when asked for. JSON titles pass false, so "&amp;" stays literal
    // there while numeric references still decode.
    if (!named || entity == kEntities.end())
        return std::nullopt;
    return Reference{entity->second, semicolon + 1};
}

// References that do not decode stay as they stand.
void appendDecoded(std::string_view s, bool named, std::string& out)
{
    // Walks byte by byte. At each '&', a reference that decodes is replaced by its UTF-8 and
    // skipped whole; otherwise the '&' is copied and scanning resumes at the next byte.
    for (std::size_t i = 0; i < s.size();) {
        const std::optional<Reference> reference = s[i] == '&' ? referenceAt(s.substr(i), named) : std::nullopt;
        if (reference) {
            charsets::appendUtf8(reference->code, out);
            i += reference->length;
        } else {
            out += s[i++];
        }
    }
}

// Bytes that end a tag name. Counting '<' among them lets the tag scan below reject a tag opened
// inside another.
bool isNameEnd(char c)
{
    return isBlank(c) || c == '/' || c == '>' || c == '<';
}

// The texts of the children of the root element that bear the names asked for (letter case ignored; of a name
// given twice the first counts), references decoded. nullopt unless the document is one well-formed element named
// `root`, at most kDeepest levels deep: what a status answer needs of XML, no document type internals, no namespaces.
std::optional<std::vector<std::optional<std::string>>> childTexts(std::string_view xml, std::string_view root,
                                                                   std::span<const std::string_view> names)
{
    // texts[n] stays nullopt until a child named names[n] opens, so a missing child can be told
    // from an empty one.
    std::vector<std::optional<std::string>> texts(names.size());
    std::vector<std::string_view> open; // the elements open at this point, outermost first
    // names.size() doubles as "no wanted child open".
    std::size_t child = names.size();   // the wanted child open right now, if any
    bool rootSeen = false;
    // Moves i past the next `end` and reports whether it was found; when it is not found, i lands
    // at the end of the input.
    const auto skipPast = [&](std::size_t& i, std::string_view end) {
        const std::size_t at = xml.find(end, i);
        i = at == std::string_view::npos ? xml.size() : at + end.size();
        return at != std::string_view::npos;
    };
    xml = withoutByteOrderMark(xml);
    for (std::size_t i = 0; i < xml.size();) {
        if (xml[i] != '<') {
            const std::size_t end = std::min(xml.find('<', i), xml.size());
            const std::string_view run = xml.substr(i, end - i);
            // Text outside the root may only be blanks. Text is gathered only at depth two,
            // directly inside a wanted child, so text within its grandchildren is dropped.
            if (open.empty() && !trimBlanks(run).empty())
                return std::nullopt;
            if (open.size() == 2 && child < names.size())
                appendDecoded(run, true, *texts[child]);
            i = end;
            continue;
        }
        const std::string_view rest = xml.substr(i);
        if (rest.starts_with("<?")) {
            if (!skipPast(i, "?>"))
                return std::nullopt;
        } else if (rest.starts_with("<!--")) {
            if (!skipPast(i, "-->"))
                return std::nullopt;
        } else if (rest.starts_with("<![CDATA[")) {
            // CDATA content starts after the 9 bytes of "<![CDATA[" and ends 3 bytes before i,
            // which skipPast leaves just past "]]>". The content is copied without decoding.
            const std::size_t start = i + 9;
            if (open.empty() || !skipPast(i, "]]>"))
                return std::nullopt;
            if (open.size() == 2 && child < names.size())
                texts[child]->append(xml.substr(start, i - 3 - start));
        } else if (rest.starts_with("<!")) {
            // Any other "<!" declaration, such as a document type, is skipped whole, and only when
            // it comes before the root element.
            if (!open.empty() || rootSeen || !skipPast(i, ">"))
                return std::nullopt;
        } else if (rest.starts_with("</")) {
            const std::size_t end = rest.find('>');
            // The closing name must equal the open one byte for byte, letter case included, even
            // though opening names are matched ignoring case.
            if (end == std::string_view::npos || open.empty() || trimBlanks(rest.substr(2, end - 2)) != open.back())
                return std::nullopt;
            // Closing a depth-two element stops collecting for any wanted child.
            if (open.size() == 2)
                child = names.size();
            open.pop_back();
            i += end + 1;
        } else {
            // Reads the tag name up to the first byte isNameEnd accepts, then walks to the tag's
            // '>'. An unquoted '<', or no '>' at all, rejects the document.
            std::size_t k = 1;
            while (k < rest.size() && !isNameEnd(rest[k]))
                ++k;
            const std::string_view name = rest.substr(1, k - 1);
            // Attributes are skipped; a ">" inside a quoted value does not end the tag.
            char quote = 0;
            for (; k < rest.size() && (quote || rest[k] != '>'); ++k) {
                if (quote && rest[k] == quote)
                    quote = 0;
                else if (!quote && (rest[k] == '"' || rest[k] == '\''))
                    quote = rest[k];
                else if (!quote && rest[k] == '<')
                    return std::nullopt;
            }
            if (name.empty() || k == rest.size())
                return std::nullopt;
            // A '/' just before '>' marks an empty element such as <SONGTITLE/>, which never
            // enters `open`.
            const bool empty = rest[k - 1] == '/';
            if (open.empty()) {
                if (rootSeen || !text::equalsIgnoreCase(name, root))
                    return std::nullopt;
                rootSeen = true;
            } else if (open.size() == 1) {
                const auto wanted = std::find_if(names.begin(), names.end(), [&](std::string_view n) {
                    return text::equalsIgnoreCase(name, n);
                });
                const auto index = static_cast<std::size_t>(wanted - names.begin());
                // Only the first occurrence of each wanted name is collected; a repeat is parsed
                // but ignored. An empty wanted child still gets an empty text.
                if (wanted != names.end() && !texts[index]) {
                    texts[index].emplace();
                    child = empty ? names.size() : index;
                }
            }
            // Refuses a 65th level before pushing it, so `open` never holds more than kDeepest
            // entries.
            if (!empty && open.size() == kDeepest)
                return std::nullopt;
            if (!empty)
                open.push_back(name);
            i += k + 1;
        }
    }
    // A document with no root, or with an element still open, yields nothing.
    if (!rootSeen || !open.empty())
        return std::nullopt;
    return texts;
}

std::optional<std::int32_t> countInText(std::string_view digits)
{
    // Accepts only ASCII digits after trimming, with no sign. The value is kept in 64 bits and
    // checked after each digit, so "2147483647" passes while "2147483648" gives nullopt before
    // anything can overflow.
    digits = trimBlanks(digits);
    if (digits.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> countOf(const std::optional<std::string>& text)
{
    // An absent child gives no count.
    return text ? countInText(*text) : std::nullopt;
}

std::optional<std::int32_t> countOf(const Json* value)
{
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    if (!value)
        return std::nullopt;
    // Only an unsigned JSON number or a string of digits counts: 32 and "32" both give 32.
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number <= kMax ? std::optional(static_cast<std::int32_t>(number)) : std::nullopt;
    }
    if (value->is_string())
        return countInText(value->get_ref<const std::string&>());
    return std::nullopt; // negative, fractional, too large for 64 bits (read as a fraction), or no number
}

// A title the server wrote as a number ("1999") is read back as text.
std::string titleOf(const Json* value)
{
    std::string title;
    // A string decodes numeric references only. A number is rendered with dump(), so 1999 gives
    // "1999". Null or any other type gives an empty title.
    if (value && value->is_string())
        appendDecoded(value->get_ref<const std::string&>(), false, title);
    else if (value && value->is_number())
        title = value->dump();
    return title;
}

std::optional<StreamFigures> figures(std::optional<std::int32_t> listeners, std::optional<std::int32_t> maxListeners,
                                     std::optional<std::int32_t> peak, std::string title)
{
    // The listener count and the peak are required; maxListeners may stay absent, as Icecast
    // passes none.
    if (!listeners || !peak)
        return std::nullopt;
    return StreamFigures{*listeners, maxListeners, *peak, std::move(title)};
}

std::optional<StreamFigures> shoutcast2Json(std::string_view body)
{
    static constexpr std::array<std::string_view, 4> kKeys{"currentlisteners", "peaklisteners", "maxlisteners",
                                                           "songtitle"};
    const Json stats = parseJson(body, kKeys);
    if (!stats.is_object())
        return std::nullopt;
    // Unlike readIcecastStatus, a missing or unusable maximum rejects the whole Shoutcast 2
    // answer.
    const std::optional<std::int32_t> maxListeners = countOf(member(stats, "maxlisteners"));
    if (!maxListeners)
        return std::nullopt;
    return figures(countOf(member(stats, "currentlisteners")), maxListeners, countOf(member(stats, "peaklisteners")),
                   titleOf(member(stats, "songtitle")));
}

std::optional<StreamFigures> shoutcast2Xml(std::string_view body)
{
    static constexpr std::array<std::string_view, 4> kNames{"CURRENTLISTENERS", "PEAKLISTENERS", "MAXLISTENERS",
                                                            "SONGTITLE"};
    // Element names match ignoring case. *texts follows the order of kNames, so [2] is
    // MAXLISTENERS and [3] is SONGTITLE.
    const auto texts = childTexts(body, "SHOUTCASTSERVER", kNames);
    if (!texts)
        return std::nullopt;
    const std::optional<std::int32_t> maxListeners = countOf((*texts)[2]);
    if (!maxListeners)
        return std::nullopt;
    // An XML title goes through charsets::toUtf8 after its references are decoded; an absent
    // SONGTITLE becomes an empty title.
    return figures(countOf((*texts)[0]), maxListeners, countOf((*texts)[1]),
                   charsets::toUtf8((*texts)[3].value_or("")));
}

// Icecast writes "listenurl" as its own address followed by the mount: the path must be the whole mount.
bool listensAt(const Json& source, std::string_view mount)
{
    const Json* url = member(source, "listenurl");
    if (!url || !url->is_string())
        return false;
    const std::string_view listenUrl = url->get_ref<const std::string&>();
    if (!listenUrl.ends_with(mount))
        return false;
    const std::string_view origin = listenUrl.substr(0, listenUrl.size() - mount.size());
    const std::size_t scheme = origin.find("://");
    return scheme != std::string_view::npos && origin.find('/', scheme + 3) == std::string_view::npos;
}

} // namespace

std::optional<StreamFigures> readShoutcast2Stats(std::string_view reply)
{
    const std::string body = httpBody(reply);
    // The body's byte order mark and blanks are removed first; its first byte then picks JSON or
    // XML, and anything else gives nullopt.
    const std::string_view content = trimBlanks(withoutByteOrderMark(body));
    if (content.starts_with('{'))
        return shoutcast2Json(content);
    if (content.starts_with('<'))
        return shoutcast2Xml(content);
    return std::nullopt;
}

std::optional<StreamFigures> readIcecastStatus(std::string_view reply, std::string_view mount)
{
    static constexpr std::array<std::string_view, 6> kKeys{"icestats",  "source",        "listenurl",
                                                           "listeners", "listener_peak", "title"};
    // An empty mount matches no source.
    if (mount.empty())
        return std::nullopt;
    const Json status = parseJson(httpBody(reply), kKeys);
    const Json* icestats = status.is_object() ? member(status, "icestats") : nullptr;
    const Json* sources = icestats && icestats->is_object() ? member(*icestats, "source") : nullptr;
    if (!sources)
        return std::nullopt;
    // The mount is compared with a leading '/', so "live" becomes "/live".
    const std::string path = mount.starts_with('/') ? std::string(mount) : std::string("/").append(mount);
    const Json* source = nullptr;
    // A lone source comes as an object. In an array, the first object whose listenurl matches is
    // taken.
    if (sources->is_object() && listensAt(*sources, path)) {
        source = sources;
    } else if (sources->is_array()) {
        const auto found = std::find_if(sources->begin(), sources->end(),
                                        [&](const Json& s) { return s.is_object() && listensAt(s, path); });
        source = found == sources->end() ? nullptr : &*found;
    }
    if (!source)
        return std::nullopt;
    return figures(countOf(member(*source, "listeners")), std::nullopt, countOf(member(*source, "listener_peak")),
                   titleOf(member(*source, "title")));
}

MetadataAnswer readIcecastMetadataAnswer(std::string_view reply)
{
    // The HTTP status is checked first, so a 401 or a 400 decides the answer whatever the body
    // holds.
    switch (httpStatus(reply)) {
    case 401:
        return MetadataAnswer::NotAuthorised;
    case 400:
        return MetadataAnswer::NoSuchSource;
    default:
        break;
    }
    static constexpr std::array<std::string_view, 1> kReturn{"return"};
    // Otherwise the body must be a well-formed <iceresponse> whose first <return> child, trimmed
    // of blanks, is exactly "1". So " 1 " counts, while "0", "true" or a malformed body give
    // Refused.
    const auto texts = childTexts(httpBody(reply), "iceresponse", kReturn);
    return texts && (*texts)[0] && trimBlanks(*(*texts)[0]) == "1" ? MetadataAnswer::Updated
                                                                       : MetadataAnswer::Refused;
}

} // namespace tv
