#include "shell/paths.h"

#include "shell/text.h"

namespace tv::paths {
namespace {

// The position of the "/" that ends the host: searched from just after the
// scheme's "//", or from the second character when there is none.
std::size_t hostEnd(std::string_view url)
{
    const std::size_t slashes = text::findIgnoreCase(url, "//");
    const std::size_t from = slashes == std::string_view::npos ? 1 : slashes + 2;
    return url.find('/', from);
}

char separator(bool forFtp)
{
    return forFtp ? '/' : '\\';
}

} // namespace

std::string GetURLPath(std::string_view url)
{
    const std::size_t end = hostEnd(url);
    return std::string(end == std::string_view::npos ? url : url.substr(end + 1));
}

std::string GetURLHost(std::string_view url)
{
    const std::size_t end = hostEnd(url);
    if (end == std::string_view::npos)
        return {};
    return text::removeAll(url.substr(0, end), "http://");
}

std::string GetJustFileName(std::string_view fullPath, bool forFtp)
{
    const std::size_t last = fullPath.rfind(separator(forFtp));
    if (last == std::string_view::npos)
        return {};
    return std::string(fullPath.substr(last + 1));
}

std::string ExtractPath(std::string_view fullPath, bool noSlashOnEnd, bool forFtp)
{
    const std::size_t last = fullPath.rfind(separator(forFtp));
    if (last == std::string_view::npos)
        return {};
    return std::string(fullPath.substr(0, noSlashOnEnd ? last : last + 1));
}

} // namespace tv::paths
