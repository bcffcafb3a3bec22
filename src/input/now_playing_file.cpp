#include "input/now_playing_file.h"

#include "net/json_reading.h"
#include "shell/charsets.h"
#include "shell/failure.h"
#include "shell/text.h"

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace tv {
namespace {

enum class Format { Text, Json, Xml };

// The song's fields a file can give, in this order everywhere below.
constexpr std::array<std::string_view, 7> kFieldNames = {"artist", "title",    "album", "label",
                                                         "duration", "category", "isrc"};
enum Field : std::size_t { Artist, Title, Album, Label, Duration, Category, Isrc };
using FieldTexts = std::array<std::string, kFieldNames.size()>;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Longer than any song; beyond it a number is no duration either.
constexpr double kLongestSeconds = 1e7;

Failure layoutFault(const std::string& why)
{
    return {Failure::invalidPropertyValue().number(), why};
}

Format formatOf(std::string_view name)
{
    const std::string_view trimmed = text::trimmedView(name);
    if (trimmed.empty() || text::equalsIgnoreCase(trimmed, "text"))
        return Format::Text;
    if (text::equalsIgnoreCase(trimmed, "json"))
        return Format::Json;
    if (text::equalsIgnoreCase(trimmed, "xml"))
        return Format::Xml;
    throw layoutFault("the now-playing file's format \"" + std::string(trimmed) + "\" is none of text, json and xml");
}

// "name=place;name=place" as a place per field; the fields it leaves out keep theirs.
void readFieldPlaces(std::string_view fields, std::array<std::string, kFieldNames.size()>& places)
{
    for (const std::string& entry : text::split(fields, ";")) {
        if (text::trimmedView(entry).empty())
            continue;
        const std::size_t equals = entry.find('=');
        const std::string name = text::trim(std::string_view(entry).substr(0, equals));
        const std::string place =
            equals == std::string::npos ? std::string() : text::trim(std::string_view(entry).substr(equals + 1));
        std::size_t field = 0;
        while (field < kFieldNames.size() && !text::equalsIgnoreCase(name, kFieldNames[field]))
            ++field;
        if (field == kFieldNames.size())
            throw layoutFault("the now-playing file's fields name \"" + name +
                              "\", which is none of artist, title, album, label, duration, category and isrc");
        if (place.empty())
            throw layoutFault("the now-playing file's fields give no place for " + std::string(kFieldNames[field]));
        places[field] = place;
    }
}

std::string jsonText(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number())
        return value.dump();
    if (value.is_array()) {
        // Several category names, as one text.
        std::string joined;
        for (const Json& item : value)
            if (item.is_string())
                joined.append(joined.empty() ? "" : "/").append(item.get_ref<const std::string&>());
        return joined;
    }
    return {};
}

std::optional<std::int64_t> lengthMsOf(std::string_view seconds)
{
    seconds = text::trimmedView(seconds);
    double value = 0;
    const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (error != std::errc() || end != seconds.data() + seconds.size() || !std::isfinite(value) || value <= 0 ||
        value > kLongestSeconds)
        return std::nullopt;
    return std::llround(value * 1000);
}

bool isBinaryByte(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f';
}

std::string_view withoutBlanks(std::string_view value)
{
    std::size_t first = 0;
    std::size_t last = value.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
    while (first < last && blank(value[first]))
        ++first;
    while (last > first && blank(value[last - 1]))
        --last;
    return value.substr(first, last - first);
}

std::string trimmedField(std::string_view value)
{
    return std::string(withoutBlanks(value));
}

} // namespace

class NowPlayingLayout::Locations {
public:
    Locations(std::string_view format, std::string_view fields) : m_format(formatOf(format))
    {
        std::array<std::string, kFieldNames.size()> places;
        for (std::size_t field = 0; field < kFieldNames.size(); ++field)
            places[field] = defaultPlace(field);
        if (m_format != Format::Text)
            readFieldPlaces(fields, places);
        for (std::size_t field = 0; field < kFieldNames.size(); ++field) {
            if (m_format == Format::Json)
                m_pointers.push_back(pointerOf(field, places[field]));
            else if (m_format == Format::Xml)
                m_queries.push_back(queryOf(field, places[field]));
        }
    }

    // The fields' texts, or why the text holds none.
    std::optional<FieldTexts> read(std::string_view text, std::string& fault) const
    {
        switch (m_format) {
        case Format::Text:
            return readText(text);
        case Format::Json:
            return readJson(text, fault);
        case Format::Xml:
            return readXml(text, fault);
        }
        return std::nullopt;
    }

private:
    std::string defaultPlace(std::size_t field) const
    {
        const std::string name(kFieldNames[field]);
        if (m_format == Format::Json)
            return "/" + name;
        // XPath 1.0 has no lower-case(): translate() folds the element's name.
        return "/*/*[translate(local-name(), 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') = '" + name +
               "']";
    }

    static Json::json_pointer pointerOf(std::size_t field, const std::string& place)
    {
        try {
            return Json::json_pointer(place);
        } catch (const nlohmann::json::exception&) {
            throw layoutFault("the now-playing file's place for " + std::string(kFieldNames[field]) + ", \"" + place +
                              "\", is no JSON pointer (such as /now/artist)");
        }
    }

    static pugi::xpath_query queryOf(std::size_t field, const std::string& place)
    {
        try {
            return pugi::xpath_query(place.c_str());
        } catch (const pugi::xpath_exception& failure) {
            throw layoutFault("the now-playing file's place for " + std::string(kFieldNames[field]) + ", \"" + place +
                              "\", is no XPath (such as /NowPlaying/Song/Artist): " + failure.what());
        }
    }

    static FieldTexts readText(std::string_view text)
    {
        FieldTexts texts;
        const std::string_view line = text.substr(0, text.find('\n'));
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) {
            texts[Title] = line;
        } else {
            texts[Artist] = line.substr(0, dash);
            texts[Title] = line.substr(dash + 3);
        }
        return texts;
    }

    std::optional<FieldTexts> readJson(std::string_view text, std::string& fault) const
    {
        const Json json = parseJson(text);
        if (json.is_discarded()) {
            fault = "holds no valid JSON";
            return std::nullopt;
        }
        FieldTexts texts;
        for (std::size_t field = 0; field < kFieldNames.size(); ++field) {
            try {
                texts[field] = jsonText(json.at(m_pointers[field]));
            } catch (const nlohmann::json::exception&) {
                // Nothing stands there.
            }
        }
        return texts;
    }

    std::optional<FieldTexts> readXml(std::string_view text, std::string& fault) const
    {
        pugi::xml_document document;
        const pugi::xml_parse_result parsed =
            document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        if (!parsed) {
            fault = "holds no well-formed XML (" + std::string(parsed.description()) + " at byte " +
                    std::to_string(parsed.offset) + ")";
            return std::nullopt;
        }
        FieldTexts texts;
        for (std::size_t field = 0; field < kFieldNames.size(); ++field)
            texts[field] = m_queries[field].evaluate_string(document);
        return texts;
    }

    Format m_format;
    std::vector<Json::json_pointer> m_pointers;
    std::vector<pugi::xpath_query> m_queries;
};

NowPlayingLayout::NowPlayingLayout(std::string_view format, std::string_view fields)
    : m_locations(std::make_unique<Locations>(format, fields))
{
}

NowPlayingLayout::~NowPlayingLayout() = default;
NowPlayingLayout::NowPlayingLayout(NowPlayingLayout&&) noexcept = default;
NowPlayingLayout& NowPlayingLayout::operator=(NowPlayingLayout&&) noexcept = default;

NowPlayingLayout::Reading NowPlayingLayout::read(std::string_view bytes) const
{
    if (bytes.find('\0') != std::string_view::npos)
        return {std::nullopt, "holds NUL bytes: it is no text file"};
    for (const char c : bytes)
        if (isBinaryByte(static_cast<unsigned char>(c)))
            return {std::nullopt, "holds control bytes: it is no text file"};
    std::string text = charsets::toUtf8(bytes);
    if (std::string_view(text).starts_with(kUtf8Bom))
        text.erase(0, kUtf8Bom.size());
    if (withoutBlanks(text).empty())
        return {std::nullopt, "is empty"};

    Reading reading;
    const std::optional<FieldTexts> texts = m_locations->read(text, reading.fault);
    if (!texts)
        return reading;
    IncomingSong song{trimmedField((*texts)[Artist]), trimmedField((*texts)[Title])};
    if (song.title.empty()) {
        reading.fault = "names no title";
        return reading;
    }
    song.album = trimmedField((*texts)[Album]);
    song.label = trimmedField((*texts)[Label]);
    song.category = trimmedField((*texts)[Category]);
    song.isrc = trimmedField((*texts)[Isrc]);
    song.lengthMs = lengthMsOf((*texts)[Duration]);
    reading.song = std::move(song);
    return reading;
}

} // namespace tv
