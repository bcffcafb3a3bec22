#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// One played-log line as the program sees it. The playout system writes TAB
// separated fields: 2 the artist, 3 the title, the last one the category path.
// A field the line lacks reads as empty.
struct PlayedItem {
    std::string Artist;
    std::string Title;
    std::vector<std::string> Categories;

    friend bool operator==(const PlayedItem&, const PlayedItem&) = default;
};

// The category of a line whose category path names none.
inline constexpr const char* kNoCategory = "NOCAT";

// The line as the search for the item playing now reads it: a CR ending the
// last field is dropped, a last field without "/" is the category "NOCAT",
// artist and title are trimmed.
PlayedItem readNewestItem(std::string_view line);

// The line as the recent items read it: every CR dropped, a line without TAB
// is no item, a last field without "/" is itself the one category unless it
// is empty; artist and title as written.
std::optional<PlayedItem> readHistoryItem(std::string_view line);

} // namespace tv
