#pragma once

#include "history/history_store.h"
#include "history/play_record.h"

#include <array>
#include <optional>
#include <string>

namespace tv::history {

// A play as both stores keep it: one row of text values (NULL where a figure is unknown), the start as
// "2026-12-12 21:05:03" so that text order is local time order within a day, and as milliseconds since 1970 UTC
// for the order of plays; the outcomes and stream listeners as compact JSON.
// Columns are only ever added at the end, so a journal line an earlier version kept lacks only the newest.
inline constexpr std::array<const char*, 20> kPlayColumns{
    "id",        "station",   "start_local",       "utc_offset",  "artist", "title", "categories",
    "published", "outcomes",  "listeners",         "service_listeners",    "duration_s", "album",
    "label",     "isrc",      "start_utc_ms",      "log",         "line_offset",         "writer",
    "length_ms"};

// Where each column stands in kPlayColumns and in a StoredRow.
enum PlayColumn : std::size_t {
    kId,
    kStation,
    kStart,
    kOffset,
    kArtist,
    kTitle,
    kCategories,
    kPublished,
    kOutcomes,
    kListeners,
    kServiceListeners,
    kDuration,
    kAlbum,
    kLabel,
    kIsrc,
    kStartUtcMs,
    kLog,
    kLineOffset,
    kWriter,
    kLengthMs
};
static_assert(kLengthMs + 1 == kPlayColumns.size());

using StoredRow = std::array<std::optional<std::string>, kPlayColumns.size()>;

StoredRow storedRow(const PlayRecord& play, const std::string& station);
// Throws HistoryError when the row holds no start or id.
PlayRecord playOfRow(const StoredRow& row);

// The start texts of `day`'s plays sort from dayText(day) up to, not including, this.
std::string dayAfterKey(Day day);

} // namespace tv::history
