// The names a page takes on the web server, followed to where the SFTP
// upload puts the page and its temporary file.
#include "web/remote_page.h"

#include "sftp/page_upload.h"
#include "shell/paths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tv {
namespace {

// One row pairs the RemotePath setting, the local file and a name given by the caller with the
// paths the upload must produce.
struct NameRow {
    const char* name;
    std::string remotePath; // "RemotePath"
    std::string localName;
    std::string remoteFile; // given by the caller
    std::string page;
    std::string temporary;
};

void PrintTo(const NameRow& row, std::ostream* out)
{
    *out << row.name;
}

class RemoteNameTable : public ::testing::TestWithParam<NameRow> {};

TEST_P(RemoteNameTable, FollowsTheFtpFolderAndNameRules)
{
    const NameRow& row = GetParam();
    // The folder comes from the RemotePath setting alone. Rows with no folder part yield names
    // with no leading folder.
    const std::string folder = paths::ExtractPath(row.remotePath, false, true);
    // A local name of local.htm in any case takes the name from RemotePath. Otherwise a given name
    // is used as it is, and with none given the local file's own name is used.
    const std::string name = remotePageName(row.localName, row.remoteFile, row.remotePath);

    // The temporary file sits in the same folder, named with a leading dot plus the page name plus
    // ".tvpart".
    const sftp::RemoteTarget target = sftp::remoteTarget(folder, name, temporaryPageName(name));

    EXPECT_EQ(target.page, row.page);
    EXPECT_EQ(target.temporary, row.temporary);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RemoteNameTable,
    ::testing::Values(
        NameRow{"LocalPageTakesTheRemotePath", "/pages/now.htm", "local.htm", "", "/pages/now.htm",
                "/pages/.now.htm.tvpart"},
        NameRow{"LocalPageInAnyCaseIgnoresAGivenName", "/pages/now.htm", "LOCAL.HTM", "given.htm", "/pages/now.htm",
                "/pages/.now.htm.tvpart"},
        NameRow{"AGivenNameIsUsedAsItStands", "/pages/now.htm", "table.htm", "ATableUK.htm", "/pages/ATableUK.htm",
                "/pages/.ATableUK.htm.tvpart"},
        NameRow{"OtherwiseTheFilesOwnName", "/pages/now.htm", "SongHistory.htm", "", "/pages/SongHistory.htm",
                "/pages/.SongHistory.htm.tvpart"},
        NameRow{"RootFolder", "/now.htm", "local.htm", "", "/now.htm", "/.now.htm.tvpart"},
        NameRow{"ARelativeFolderIsTheLoginFolders", "public_html/now.htm", "local.htm", "", "public_html/now.htm",
                "public_html/.now.htm.tvpart"},
        NameRow{"NoFolderIsTheLoginFolder", "now.htm", "SongHistory.htm", "", "SongHistory.htm",
                ".SongHistory.htm.tvpart"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
