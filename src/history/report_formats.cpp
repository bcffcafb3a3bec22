#include "history/report_formats.h"

#include <nlohmann/json.hpp>

#include <array>

namespace tv::history {
namespace {

using Json = nlohmann::ordered_json;

std::string numberOrEmpty(const std::optional<std::int64_t>& number)
{
    return number ? std::to_string(*number) : "";
}

// RFC 4180 2.6 and 2.7, and a TAB too, which some readers take for the delimiter.
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n\t") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// OWASP's rule against CSV injection: a spreadsheet takes a cell that begins with one of these for a formula,
// and shows one that begins with an apostrophe as the text after it.
std::string textCell(const std::string& text)
{
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return "'" + text;
    return text;
}

void writeCsvRow(std::ostream& out, const std::array<std::string, 11>& fields)
{
    for (std::size_t i = 0; i < fields.size(); ++i)
        out << (i ? "," : "") << csvField(fields[i]);
    out << "\r\n";
}

void writeCsv(std::ostream& out, const PlayRecord& play)
{
    writeCsvRow(out, {dayText(play.start.local), timeText(play.start.local), numberOrEmpty(play.durationSeconds),
                      textCell(play.artist), textCell(play.title), textCell(play.album), textCell(play.label),
                      textCell(play.isrc), textCell(play.categories), numberOrEmpty(listenersReached(play)),
                      textCell(play.published)});
}

// The format has no quoting: a control character would end a field or a line. The text is guarded first, so
// a TAB or CR that begins it still earns the apostrophe.
std::string delimitedText(const std::string& text)
{
    std::string out = textCell(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return out;
}

void writeSoundExchange(std::ostream& out, const PlayRecord& play, const ReportService& service)
{
    const std::array<std::string, 8> fields{delimitedText(service.name),
                                            delimitedText(service.transmissionCategory),
                                            delimitedText(play.artist),
                                            delimitedText(play.title),
                                            delimitedText(play.isrc),
                                            delimitedText(play.album),
                                            delimitedText(play.label),
                                            std::to_string(listenersReached(play).value_or(0))};
    for (std::size_t i = 0; i < fields.size(); ++i)
        out << (i ? "\t" : "") << fields[i];
    out << "\r\n";
}

Json numberOrNull(const std::optional<std::int64_t>& number)
{
    return number ? Json(*number) : Json(nullptr);
}

// Seconds, the milliseconds kept as the fraction: 215.5.
Json secondsOrNull(const std::optional<std::int64_t>& milliseconds)
{
    return milliseconds ? Json(static_cast<double>(*milliseconds) / 1000.0) : Json(nullptr);
}

void writeJson(std::ostream& out, const PlayRecord& play)
{
    Json streams = Json::array();
    for (const StreamListeners& row : play.listeners)
        streams.push_back({{"row", row.row}, {"first", row.first}, {"highest", row.highest}});
    Json outcomes = Json::array();
    for (const TargetOutcome& outcome : play.outcomes)
        outcomes.push_back({{"target", outcome.target}, {"published", outcome.published}, {"detail", outcome.detail}});
    const Json object{{"id", play.id},
                      {"start", isoText(play.start)},
                      {"duration_seconds", numberOrNull(play.durationSeconds)},
                      {"artist", play.artist},
                      {"title", play.title},
                      {"album", play.album},
                      {"label", play.label},
                      {"isrc", play.isrc},
                      {"length", secondsOrNull(play.lengthMs)},
                      {"categories", play.categories},
                      {"listeners", numberOrNull(listenersReached(play))},
                      {"streams", streams},
                      {"service_listeners", play.serviceListeners ? Json(*play.serviceListeners) : Json(nullptr)},
                      {"published", play.published},
                      {"outcomes", outcomes}};
    out << object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string lettersAndDigits(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            out += c;
    return out;
}

std::string compactDay(Day day)
{
    std::string text = dayText(day);
    std::erase(text, '-');
    return text;
}

} // namespace

std::optional<ReportFormat> reportFormatNamed(std::string_view name)
{
    if (name == "csv")
        return ReportFormat::Csv;
    if (name == "soundexchange")
        return ReportFormat::SoundExchange;
    if (name == "json")
        return ReportFormat::Json;
    return std::nullopt;
}

ReportFigures writeReport(std::ostream& out, ReportFormat format, std::span<const PlayRecord> plays,
                          const ReportService& service)
{
    if (format == ReportFormat::Csv)
        writeCsvRow(out, {"date", "start_time", "duration_seconds", "artist", "title", "album", "label", "isrc",
                          "categories", "listeners", "published_text"});
    else if (format == ReportFormat::SoundExchange)
        out << "NAME_OF_SERVICE\tTRANSMISSION_CATEGORY\tFEATURED_ARTIST\tSOUND_RECORDING_TITLE\tISRC\tALBUM_TITLE"
               "\tMARKETING_LABEL\tACTUAL_TOTAL_PERFORMANCES\r\n";
    else
        out << "[";

    const ReportService utf8Service{cleanText(service.name), cleanText(service.transmissionCategory)};
    ReportFigures figures;
    for (const PlayRecord& stored : plays) {
        const PlayRecord play = inUtf8(stored);
        if (format == ReportFormat::Csv)
            writeCsv(out, play);
        else if (format == ReportFormat::SoundExchange)
            writeSoundExchange(out, play, utf8Service);
        else
            writeJson(out << (figures.plays ? ",\n" : "\n"), play);
        ++figures.plays;
        if (!listenersReached(play))
            ++figures.withoutListeners;
    }
    if (format == ReportFormat::Json)
        out << (figures.plays ? "\n]\n" : "]\n");
    return figures;
}

std::string defaultReportName(ReportFormat format, const ReportService& service, Day first, Day last)
{
    const std::string days = compactDay(first) + "_" + compactDay(last);
    if (format == ReportFormat::SoundExchange) {
        const std::string name = lettersAndDigits(service.name);
        const std::string category = lettersAndDigits(service.transmissionCategory);
        return (name.empty() ? "Station" : name) + days + (category.empty() ? "" : "_" + category) + ".txt";
    }
    return "plays_" + days + (format == ReportFormat::Csv ? ".csv" : ".json");
}

} // namespace tv::history
