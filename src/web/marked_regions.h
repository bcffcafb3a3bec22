#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tv {

struct MarkedPage {
    std::size_t markers = 0; // how often the marker stands in the page
    std::string page;        // the page with the region of every pair replaced; meaningful when markers is even
};

// Finds the marker ignoring letter case (tv::text::findIgnoreCase, non-overlapping, left to right) and replaces the
// text between markers 1 and 2, 3 and 4, ... by `region`. The markers keep their own bytes and case; everything
// outside the regions stays byte for byte. An empty marker stands nowhere: markers 0, page unchanged.
MarkedPage replaceMarkedRegions(std::string_view page, std::string_view marker, std::string_view region);
// The count replaceMarkedRegions gives, without building a new page.
std::size_t countMarkers(std::string_view page, std::string_view marker);

} // namespace tv
