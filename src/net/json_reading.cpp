#include "net/json_reading.h"

#include "shell/charsets.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tv {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The JSON text with every run of blanks outside strings made one space (the parser would write a long run of line
// ends into its error message byte by byte), or nullopt when it nests deeper than kDeepestJson levels.
std::optional<std::string> compacted(std::string_view json)
{
    std::string out;
    out.reserve(json.size());
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!inString && isBlank(c)) {
            if (out.empty() || out.back() != ' ')
                out += ' ';
            continue;
        }
        out += c;
        if (inString) {
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kDeepestJson)
                return std::nullopt;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return out;
}

} // namespace

Json parseJson(std::string_view body, std::span<const std::string_view> keys)
{
    const std::optional<std::string> json = compacted(charsets::toUtf8(body));
    if (!json)
        return Json::value_t::discarded;
    if (keys.empty())
        return Json::parse(*json, nullptr, false);
    const Json::parser_callback_t keep = [keys](int, Json::parse_event_t event, Json& parsed) {
        return event != Json::parse_event_t::key ||
               std::find(keys.begin(), keys.end(), parsed.get_ref<const std::string&>()) != keys.end();
    };
    return Json::parse(*json, keep, false);
}

const Json* member(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::string_view textOf(const Json& object, const char* name)
{
    const Json* value = member(object, name);
    return value && value->is_string() ? std::string_view(value->get_ref<const std::string&>()) : std::string_view();
}

} // namespace tv
