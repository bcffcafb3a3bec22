#pragma once

#include "history/history_store.h"
#include "history/play_record.h"

#include <array>
#include <optional>
#include <string>

namespace tv::history {

// A play as both stores keep it: one row of text values (NULL where a figure is unknown), the start as
// "2026-12-12 21:05:03" so that text order is time order, the outcomes and stream listeners as compact JSON.
inline constexpr std::array<const char*, 15> kPlayColumns{
    "id",        "station",   "start_local",       "utc_offset",  "artist", "title", "categories", "published",
    "outcomes",  "listeners", "service_listeners", "duration_s",  "album",  "label", "isrc"};

using StoredRow = std::array<std::optional<std::string>, kPlayColumns.size()>;

StoredRow storedRow(const PlayRecord& play, const std::string& station);
// Throws HistoryError when the row holds no start or id.
PlayRecord playOfRow(const StoredRow& row);

// The start texts of `day`'s plays sort from dayText(day) up to, not including, this.
std::string dayAfterKey(Day day);

} // namespace tv::history
