#pragma once

#include "history/history_store.h"
#include "history/play_record.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace tv::history {

enum class ReportFormat { Csv, SoundExchange, Json };

// "csv", "soundexchange" or "json".
std::optional<ReportFormat> reportFormatNamed(std::string_view name);

// Who files the report: the service's name ("StationName") and its SoundExchange transmission category
// ("TransmissionCategory").
struct ReportService {
    std::string name;
    std::string transmissionCategory;
};

struct ReportFigures {
    std::size_t plays = 0;
    std::size_t withoutListeners = 0; // plays no stream row counted
};

// The plays in `format`, UTF-8 whatever the log's encoding:
// - csv (RFC 4180): a header row, one row per play (date, start time, duration in seconds, artist, title,
//   album, label, ISRC, categories, the listeners reached, the published text), CRLF line ends, a field quoted
//   when it holds a comma, quote, TAB or line end;
// - soundexchange: a census Report of Use, TAB-delimited with its field names in a header row, one line per
//   play, ACTUAL_TOTAL_PERFORMANCES the listeners reached (0 when none were counted); a TAB or line end in a
//   text becomes a blank, as the format has no quoting;
// - json: an array of one object per play, with every figure kept.
// In csv and soundexchange a text that begins with =, +, -, @, TAB or CR gets an apostrophe in front, so a
// spreadsheet shows it as text instead of running it as a formula; the figures the program writes do not. JSON
// keeps every text exact.
ReportFigures writeReport(std::ostream& out, ReportFormat format, std::span<const PlayRecord> plays,
                          const ReportService& service);

// The file name a report of the days from `first` to `last` gets when only a folder is given. SoundExchange's
// rule: the service name, the first and last day and the transmission category, as in
// "KFAKE20070115_20070121_H.txt" (letters and digits only, so a name can make no path).
std::string defaultReportName(ReportFormat format, const ReportService& service, Day first, Day last);

} // namespace tv::history
