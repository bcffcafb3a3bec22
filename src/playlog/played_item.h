#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The category of a line whose category path names none.
inline constexpr const char* kNoCategory = "NOCAT";

// The category names of a line's last field, read in place: a path of a
// million names costs no copy of each.
class CategoryPath final {
public:
    // The single category "NOCAT".
    CategoryPath() = default;
    // The pieces of `path` between "/" when `split`, else `path` as one name;
    // with `dropCr`, no CR in the path is part of a name.
    CategoryPath(std::string_view path, bool split, bool dropCr)
        : m_path(path), m_split(split), m_dropCr(dropCr), m_none(false)
    {
    }

    // Calls `visit` with each name in order until it returns true; true when one did.
    bool any(const std::function<bool(std::string_view name)>& visit) const;

    std::vector<std::string> names() const;
    friend bool operator==(const CategoryPath& a, const CategoryPath& b) { return a.names() == b.names(); }

private:
    std::string_view m_path;
    bool m_split = false;
    bool m_dropCr = false;
    bool m_none = true;
};

// One played-log line as the program sees it. The playout system writes TAB
// separated fields: 2 the artist, 3 the title, the last one the category path.
// A field the line lacks reads as empty. Everything is a view into the line,
// valid while its bytes are: a line may be megabytes long.
struct PlayedItem {
    std::string_view Artist;
    std::string_view Title;
    CategoryPath Categories;
    // The recent items' reading drops every CR of the line; the fields above
    // still hold them.
    bool dropsCr = false;

    // A line without artist and title names nothing that was played.
    bool namesNothing() const;
    // Artist, " - " and title, CRs dropped where the reading drops them.
    std::string text() const;

    friend bool operator==(const PlayedItem&, const PlayedItem&) = default;
};

// The line as the search for the item playing now reads it: a CR ending the
// last field is dropped, a last field without "/" is the category "NOCAT",
// artist and title are trimmed.
PlayedItem readNewestItem(std::string_view line);

// The time of day a line gives in its first field ("21:05:03", "9:05"), as
// the playout system writes when the item began; nothing when it gives none.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
std::optional<ClockTime> readLineTime(std::string_view line);

// The line as the recent items read it: every CR dropped, a line without TAB
// is no item, a last field without "/" is itself the one category unless it
// is empty; artist and title as written.
std::optional<PlayedItem> readHistoryItem(std::string_view line);

} // namespace tv
