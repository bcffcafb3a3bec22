#pragma once

#include <string>
#include <string_view>

// The system's text rules for URLs and for paths in their "\" form or, for
// the FTP server, their "/" form. They never fail: every text gives a result.
namespace tv::paths {

// What follows the first "/" after the scheme's "//" (or after the first
// character when there is no "//"); the whole url when no such "/" exists.
std::string GetURLPath(std::string_view url);
// What precedes that "/", with every "http://" removed; empty when there is
// no such "/".
std::string GetURLHost(std::string_view url);

// What follows the last separator ("/" for FTP, else "\"); empty when there is
// none.
std::string GetJustFileName(std::string_view fullPath, bool forFtp = false);
// What precedes the last separator, with it unless `noSlashOnEnd`; empty when
// there is none.
std::string ExtractPath(std::string_view fullPath, bool noSlashOnEnd = false, bool forFtp = false);

} // namespace tv::paths
