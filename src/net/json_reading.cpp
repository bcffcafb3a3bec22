#include "net/json_reading.h"

#include "shell/charsets.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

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

// Builds the value as the parser reads it, each event in constant time: a dropped member or item is read past and
// never stored. (nlohmann's callback parser searches the parent again at every object's end, which is quadratic in
// the number of objects in an array.)
class KeptValue final : public nlohmann::json_sax<Json> {
public:
    KeptValue(std::span<const std::string_view> keys, std::size_t mostItems) : m_keys(keys), m_mostItems(mostItems) {}

    Json take() { return std::move(m_root); }

    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(value); }
    bool number_unsigned(number_unsigned_t value) override { return put(value); }
    bool number_float(number_float_t value, const string_t&) override { return put(value); }
    bool string(string_t& value) override { return put(std::move(value)); }
    bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& name) override
    {
        m_keyKept = m_skipped == 0 && (m_keys.empty() || std::find(m_keys.begin(), m_keys.end(), name) != m_keys.end());
        if (m_keyKept)
            m_key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Where the next value goes, or null when it is dropped.
    Json* slot()
    {
        if (m_skipped > 0)
            return nullptr;
        if (m_open.empty())
            return &m_root;
        Json& parent = *m_open.back();
        if (parent.is_array())
            return parent.size() < m_mostItems ? &parent.emplace_back() : nullptr;
        return m_keyKept ? &parent[m_key] : nullptr;
    }

    bool put(Json value)
    {
        if (Json* at = slot())
            *at = std::move(value);
        return true;
    }

    // An array's items are added at its end while it is open, so no pointer on m_open moves.
    bool open(Json empty)
    {
        Json* at = slot();
        if (!at) {
            ++m_skipped;
            return true;
        }
        *at = std::move(empty);
        m_open.push_back(at);
        return true;
    }

    bool close()
    {
        if (m_skipped > 0)
            --m_skipped;
        else
            m_open.pop_back();
        return true;
    }

    std::span<const std::string_view> m_keys;
    std::size_t m_mostItems;
    Json m_root;
    std::vector<Json*> m_open;  // the objects and arrays being read, outermost first
    std::size_t m_skipped = 0;  // depth inside a dropped object or array
    std::string m_key;
    bool m_keyKept = false;
};

} // namespace

Json parseJson(std::string_view body, std::span<const std::string_view> keys, std::size_t mostItems)
{
    const std::optional<std::string> json = compacted(charsets::toUtf8(body));
    if (!json)
        return Json::value_t::discarded;
    KeptValue kept(keys, mostItems);
    if (!Json::sax_parse(*json, &kept))
        return Json::value_t::discarded;
    return kept.take();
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

std::string textOrNumberOf(const Json& object, const char* name)
{
    const Json* value = member(object, name);
    if (value && value->is_number())
        return value->dump();
    return std::string(textOf(object, name));
}

} // namespace tv
