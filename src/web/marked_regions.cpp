#include "web/marked_regions.h"

#include "shell/text.h"

namespace tv {

MarkedPage replaceMarkedRegions(std::string_view page, std::string_view marker, std::string_view region)
{
    MarkedPage result;
    if (marker.empty()) {
        result.page = page;
        return result;
    }
    // Pages can be large: one pass, each kept byte copied once.
    result.page.reserve(page.size());
    std::size_t kept = 0; // the page before this position is in the result
    for (;;) {
        const std::size_t open = text::findIgnoreCase(page, marker, kept);
        if (open == std::string_view::npos)
            break;
        ++result.markers;
        const std::size_t regionStart = open + marker.size();
        const std::size_t close = text::findIgnoreCase(page, marker, regionStart);
        if (close == std::string_view::npos)
            break;
        ++result.markers;
        result.page.append(page.substr(kept, regionStart - kept));
        result.page.append(region);
        result.page.append(page.substr(close, marker.size()));
        kept = close + marker.size();
    }
    result.page.append(page.substr(kept));
    return result;
}

std::size_t countMarkers(std::string_view page, std::string_view marker)
{
    if (marker.empty())
        return 0;
    std::size_t markers = 0;
    for (std::size_t at = text::findIgnoreCase(page, marker); at != std::string_view::npos;
         at = text::findIgnoreCase(page, marker, at + marker.size()))
        ++markers;
    return markers;
}

} // namespace tv
