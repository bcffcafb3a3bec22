#pragma once

#include <string>
#include <string_view>

namespace tv {

// The text as names are compared across services: UTF-8 (a Windows-1252 text
// is converted), lower case, accents taken off Latin letters ("Beyoncé" and
// "BEYONCE" fold alike), every run of punctuation and blanks one space.
std::string foldForMatch(std::string_view text);

// How well a found artist and title answer the wanted ones: 0 when either
// differs, else higher the closer they are (equal beats one holding the other).
int matchScore(std::string_view wantedArtist, std::string_view wantedTitle, std::string_view foundArtist,
               std::string_view foundTitle);


} // namespace tv
