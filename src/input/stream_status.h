#pragma once

#include "input/song_source.h"

#include <string>
#include <string_view>
#include <variant>

namespace tv {

// The kinds of now-playing documents another streaming system publishes.
enum class StreamStatusKind { Icecast, Shoutcast2, AzuraCast };

// "icecast", "shoutcast2", "azuracast"; nothing for another name.
std::optional<StreamStatusKind> streamStatusKindNamed(std::string_view name);

// "Artist - Title" split at the first " - "; without one, a title alone.
IncomingSong splitSongText(std::string_view text);

// The song a status document tells, or why it tells none (not JSON, no such mount, no title), for the log.
// `mount` picks Icecast's source by the end of its listen address; `utcOffsetMinutes` turns AzuraCast's
// instant into local time.
std::variant<IncomingSong, std::string> readStreamStatus(StreamStatusKind kind, std::string_view document,
                                                         std::string_view mount, int utcOffsetMinutes);

} // namespace tv
