#include "shell/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::paths {
namespace {

struct UrlRow {
    const char* name;
    std::string url;
    std::string host;
    std::string path;
};

// Quotes the URL so that empty and blank texts stay visible in failure output.
void PrintTo(const UrlRow& row, std::ostream* out)
{
    *out << '"' << row.url << '"';
}

class UrlTable : public ::testing::TestWithParam<UrlRow> {};

TEST_P(UrlTable, SplitsAtTheFirstSlashAfterTheHost)
{
    const UrlRow& row = GetParam();
    EXPECT_EQ(GetURLHost(row.url), row.host);
    EXPECT_EQ(GetURLPath(row.url), row.path);
}

// With no slash after the host, as in no_path and no_slash, the host is empty and the path is the
// whole text, scheme included. A second URL after the host stays whole in the path. For texts of
// slashes only, "/" and "//" give an empty host, while "///" gives host "//" and an empty path.
INSTANTIATE_TEST_SUITE_P(
    Paths, UrlTable,
    ::testing::Values(
        UrlRow{"redirect_target", "http://xml-eu.amazon.example/onca/xml3?locale=uk&f=xml", "xml-eu.amazon.example",
               "onca/xml3?locale=uk&f=xml"},
        UrlRow{"scheme_in_upper_case", "HTTP://Host.Example/a/b.htm", "Host.Example", "a/b.htm"},
        UrlRow{"port_stays_with_the_host", "http://host:8080/p?q=1", "host:8080", "p?q=1"},
        UrlRow{"no_path", "http://host", "", "http://host"},
        UrlRow{"slash_only_after_host", "http://host/", "host", ""},
        UrlRow{"no_scheme", "host/path/x.htm", "host", "path/x.htm"},
        UrlRow{"later_url_belongs_to_the_path", "http://a/http://b/c", "a", "http://b/c"},
        UrlRow{"only_http_is_removed", "https://host/p", "https://host", "p"},
        UrlRow{"leading_slash_is_not_the_host_end", "/a b/c d.htm", "/a b", "c d.htm"},
        UrlRow{"dot_dot_kept", "/x/../y.htm", "/x", "../y.htm"},
        UrlRow{"no_slash", "no-slash.htm", "", "no-slash.htm"},
        UrlRow{"empty", "", "", ""},
        UrlRow{"one_slash", "/", "", "/"},
        UrlRow{"two_slashes", "//", "", "//"},
        UrlRow{"three_slashes", "///", "//", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathRow {
    const char* name;
    std::string fullPath;
    bool forFtp;
    std::string fileName;
    std::string folder;
    std::string folderWithoutSlash;
};

// Marks FTP rows, because the same path splits differently depending on the flag.
void PrintTo(const PathRow& row, std::ostream* out)
{
    *out << '"' << row.fullPath << '"' << (row.forFtp ? " (FTP)" : "");
}

class PathTable : public ::testing::TestWithParam<PathRow> {};

TEST_P(PathTable, SplitsAtTheLastSeparator)
{
    const PathRow& row = GetParam();
    EXPECT_EQ(GetJustFileName(row.fullPath, row.forFtp), row.fileName);
    // Passing false keeps the trailing separator on the folder and true drops it, so "C:\pages\"
    // becomes "C:\pages".
    EXPECT_EQ(ExtractPath(row.fullPath, false, row.forFtp), row.folder);
    EXPECT_EQ(ExtractPath(row.fullPath, true, row.forFtp), row.folderWithoutSlash);
}

// A file in the remote root gives folder "/" and, without the separator, an empty text. A path
// ending in its separator gives an empty file name. Dot-dot segments and non-ASCII bytes pass
// through unchanged. With mixed separators only the flagged one counts, so "a\b/c\d" splits at its
// slash.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathTable,
    ::testing::Values(
        PathRow{"local_file", "C:\\pages\\pics.htm", false, "pics.htm", "C:\\pages\\", "C:\\pages"},
        PathRow{"remote_file", "/www/pages/now.htm", true, "now.htm", "/www/pages/", "/www/pages"},
        PathRow{"remote_file_in_root", "/VevuVazaro.htm", true, "VevuVazaro.htm", "/", ""},
        PathRow{"no_separator", "pics.htm", false, "", "", ""},
        PathRow{"remote_no_separator", "no-slash.htm", true, "", "", ""},
        PathRow{"slash_is_not_the_local_separator", "/www/now.htm", false, "", "", ""},
        PathRow{"backslash_is_not_the_remote_separator", "C:\\pages\\pics.htm", true, "", "", ""},
        PathRow{"mixed_separators", "a\\b/c\\d", true, "c\\d", "a\\b/", "a\\b"},
        PathRow{"ends_in_separator", "/www/pages/", true, "", "/www/pages/", "/www/pages"},
        PathRow{"blanks", "/a b/c d.htm", true, "c d.htm", "/a b/", "/a b"},
        PathRow{"dot_dot_kept", "/x/../y.htm", true, "y.htm", "/x/../", "/x/.."},
        PathRow{"eight_bit_names", "/M\xC3\xBCller/\xE9t\xE9.htm", true, "\xE9t\xE9.htm", "/M\xC3\xBCller/",
                "/M\xC3\xBCller"},
        PathRow{"empty", "", true, "", "", ""},
        PathRow{"one_slash", "/", true, "", "/", ""},
        PathRow{"two_slashes", "//", true, "", "//", "/"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv::paths
