#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The recording search of MusicBrainz: "ws/2/recording?query=...&fmt=json&limit=5",
// the title and the artist as quoted phrases.
std::string musicBrainzSearchPath(std::string_view artist, std::string_view title);

// The releases of the recordings that match the song, best match first, in
// the order the service gives them; nullopt when the reply is no search answer.
std::optional<std::vector<std::string>> readMatchingReleases(std::string_view body, std::string_view artist,
                                                             std::string_view title);

// Whether a cover-art archive answer for a release lists a front picture;
// nullopt when the reply is no such answer.
std::optional<bool> readHasFrontCover(std::string_view body);

// A release id as the services write it: hexadecimal digits and "-" only, so
// it can stand in a path.
bool isReleaseId(std::string_view id);

} // namespace tv
