#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tv {

// Readers of what streaming servers report. No report nests deeper than 64 levels: a deeper document is none.

// What a streaming server reports about one stream.
struct StreamFigures {
    std::int32_t listeners = 0;
    std::optional<std::int32_t> maxListeners; // when the server tells it
    std::int32_t peak = 0;
    // The current title as the server shows it, in UTF-8: character references decoded, any byte that is not UTF-8
    // taken as Windows-1252.
    std::string title;
    friend bool operator==(const StreamFigures&, const StreamFigures&) = default;
};

// Shoutcast 2's statistics for one stream ("stats?sid=N"), the raw reply: either the XML form
// <SHOUTCASTSERVER><CURRENTLISTENERS>3</CURRENTLISTENERS><PEAKLISTENERS>5</PEAKLISTENERS>
// <MAXLISTENERS>32</MAXLISTENERS>...<SONGTITLE>Artist - Title</SONGTITLE>...</SHOUTCASTSERVER> (element names in any
// case, other elements ignored, XML entities and numeric character references in the title decoded) or its JSON form
// {"currentlisteners":3,"peaklisteners":5,"maxlisteners":32,"songtitle":"Artist - Title",...} (numeric character
// references in the title decoded). nullopt when it is neither (XML that is not well formed included), or a count is
// missing, not a whole number, negative or beyond 32 bits. A count may be a JSON string of digits; a missing title is
// empty.
std::optional<StreamFigures> readShoutcast2Stats(std::string_view reply);

// Icecast 2's "status-json.xsl", the raw reply: the source of `mount` ("/live", or "live"; the source whose
// "listenurl" ends in the mount path, which is all of its path; "icestats"."source" is an object for one source and an
// array for several): "listeners", "listener_peak", "title" (absent until the first title is set: empty; numeric
// character references decoded, as Icecast writes any character beyond Latin-1 as one). Icecast tells no maximum
// there. nullopt when the JSON is invalid (as it can be for a moment right after Icecast starts, or when a title holds
// a control character), holds no source, or no source of that mount, or a count is unusable.
std::optional<StreamFigures> readIcecastStatus(std::string_view reply, std::string_view mount);

// Icecast 2's answer to "admin/metadata?...&mode=updinfo": Updated when it is an XML answer holding <return>1</return>;
// NotAuthorised for status 401; NoSuchSource for status 400 (a mount that does not exist or has no source); Refused for
// any other answer.
enum class MetadataAnswer { Updated, NotAuthorised, NoSuchSource, Refused };
MetadataAnswer readIcecastMetadataAnswer(std::string_view reply);

} // namespace tv
