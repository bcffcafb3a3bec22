#include "input/pad_update.h"

#include "net/json_reading.h"
#include "shell/text.h"

#include <cmath>
#include <optional>

namespace tv {
namespace {

// The members a PAD update is read for: everything else is passed over, however large.
constexpr std::string_view kPadMembers[] = {
    "padUpdate", "machine", "onairFlag", "log",  "name",   "now",       "lineId",       "title",
    "artist",    "album",   "label",     "isrc", "length", "groupName", "startDateTime",
};

std::optional<std::int64_t> wholeNumberOf(const Json& object, const char* name)
{
    const Json* value = member(object, name);
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Beyond ±2^62 no length or line of a log, and no sure conversion either.
        if (std::isfinite(number) && std::fabs(number) < 4.6e18)
            return static_cast<std::int64_t>(std::llround(number));
        return std::nullopt;
    }
    if (value->is_string()) {
        const std::string& digits = value->get_ref<const std::string&>();
        std::int64_t number = 0;
        if (digits.empty() || digits.size() > 18)
            return std::nullopt;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return std::nullopt;
            number = number * 10 + (c - '0');
        }
        return number;
    }
    return std::nullopt;
}

// `count` digits at `at` of `text`, or -1.
int digitsAt(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size())
        return -1;
    int number = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// ISO 8601 "2026-12-14T10:15:00" (a space for the "T" too), as the station's clock reads it: fractions of a second
// and a zone after it ("Z", "+01:00") are passed over.
std::optional<platform::LocalDateTime> localDateTimeOf(std::string_view text)
{
    platform::LocalDateTime t;
    t.year = digitsAt(text, 0, 4);
    t.month = digitsAt(text, 5, 2);
    t.day = digitsAt(text, 8, 2);
    t.hour = digitsAt(text, 11, 2);
    t.minute = digitsAt(text, 14, 2);
    t.second = digitsAt(text, 17, 2);
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > daysInMonth(t.year, t.month) ||
        t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    return t;
}

std::string logNameOf(const Json& update)
{
    const Json* log = member(update, "log");
    if (log && log->is_object())
        return textOrNumberOf(*log, "name");
    return textOrNumberOf(update, "log");
}

IncomingSong songOf(const Json& update, const Json& now)
{
    IncomingSong song{textOrNumberOf(now, "artist"), textOrNumberOf(now, "title")};
    song.album = textOrNumberOf(now, "album");
    song.label = textOrNumberOf(now, "label");
    song.isrc = textOrNumberOf(now, "isrc");
    song.category = textOrNumberOf(now, "groupName");
    if (const auto length = wholeNumberOf(now, "length"); length && *length > 0)
        song.lengthMs = length;
    if (const Json* start = member(now, "startDateTime"); start && start->is_string())
        song.start = localDateTimeOf(start->get_ref<const std::string&>());
    // A line of the log names the play; a cart started outside the log (line -1) names none.
    if (const auto line = wholeNumberOf(now, "lineId"); line && *line >= 0)
        song.playKey = logNameOf(update) + "/" + std::to_string(*line);
    return song;
}

bool isBlankLine(std::string_view line)
{
    return line == "\n" || line == "\r\n";
}

} // namespace

PadUpdate readPadUpdate(std::string_view document, const PadChoice& choice)
{
    const Json json = parseJson(document, kPadMembers);
    const Json* update = json.is_discarded() ? nullptr : member(json, "padUpdate");
    if (!update || !update->is_object())
        return {PadUpdate::Kind::NotPad};
    if (wholeNumberOf(*update, "machine") != choice.machine)
        return {PadUpdate::Kind::Ignored};
    if (choice.onAirOnly) {
        const Json* onAir = member(*update, "onairFlag");
        if (!onAir || !onAir->is_boolean() || !onAir->get<bool>())
            return {PadUpdate::Kind::Ignored};
    }
    const Json* now = member(*update, "now");
    if (!now || !now->is_object())
        return {PadUpdate::Kind::EndPlay};
    IncomingSong song = songOf(*update, *now);
    if (text::trimmedView(song.title).empty())
        return {PadUpdate::Kind::Ignored};
    return {PadUpdate::Kind::Song, std::move(song)};
}

std::vector<std::string> PadFrames::feed(std::string_view bytes)
{
    std::vector<std::string> documents;
    while (!m_overflowed && !bytes.empty()) {
        const std::size_t lf = bytes.find('\n');
        const std::string_view piece = lf == std::string_view::npos ? bytes : bytes.substr(0, lf + 1);
        bytes.remove_prefix(piece.size());
        if (m_pending.size() + piece.size() > kMostDocumentBytes) {
            m_overflowed = true;
            m_pending = std::string();
            break;
        }
        m_pending += piece;
        if (lf == std::string_view::npos)
            break;
        if (!isBlankLine(std::string_view(m_pending).substr(m_lineStart))) {
            m_lineStart = m_pending.size();
            continue;
        }
        // Blank lines before a document end nothing.
        if (m_lineStart > 0)
            documents.push_back(m_pending.substr(0, m_lineStart));
        m_pending.clear();
        m_lineStart = 0;
    }
    return documents;
}

void PadFrames::reset()
{
    m_pending = std::string();
    m_lineStart = 0;
    m_overflowed = false;
}

} // namespace tv
