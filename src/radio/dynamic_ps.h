#pragma once

#include "radio/radio_charset.h"

#include <string>
#include <string_view>
#include <vector>

namespace tv {

// A RadioText (bytes in `charset`) as the 8-character frames of a dynamic
// station name, shown one after another: as many whole words to a frame as fit,
// a word longer than a frame split over several, each frame centred.
std::vector<std::string> dynamicPsFrames(std::string_view radioText, RadioCharset charset);

} // namespace tv
