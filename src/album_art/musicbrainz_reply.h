#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The recording search of MusicBrainz: "ws/2/recording?query=...&fmt=json&limit=5",
// the title and the artist as quoted phrases.
std::string musicBrainzSearchPath(std::string_view artist, std::string_view title);

// A release of a recording that matches the song: its id, its title (the
// album) and the recording's first ISRC, in UTF-8 as the service gives them.
struct MatchedRelease {
    std::string id;
    std::string title;
    std::string isrc;
    friend bool operator==(const MatchedRelease&, const MatchedRelease&) = default;
};

// The releases of the recordings that match the song, best match first, in
// the order the service gives them; nullopt when the reply is no search answer.
std::optional<std::vector<MatchedRelease>> readMatchingReleases(std::string_view body, std::string_view artist,
                                                                std::string_view title);

// The lookup of one release with its labels: "ws/2/release/<id>?inc=labels&fmt=json".
std::string musicBrainzReleasePath(std::string_view release);

// The first label a release lookup names; empty when it names none, nullopt
// when the reply is no such answer.
std::optional<std::string> readReleaseLabel(std::string_view body);

// Whether a cover-art archive answer for a release lists a front picture;
// nullopt when the reply is no such answer.
std::optional<bool> readHasFrontCover(std::string_view body);

// A release id as the services write it: hexadecimal digits and "-" only, so
// it can stand in a path.
bool isReleaseId(std::string_view id);

} // namespace tv
