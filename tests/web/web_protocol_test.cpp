/*
 * Checks that webProtocolNamed maps "ftp", "ftps" and "sftp" in any case, and the empty string, to
 * a protocol, and returns no value for anything else.
 */
#include "web/web_protocol.h"

#include <gtest/gtest.h>

#include <optional>

namespace tv {
namespace {

struct ProtocolRow {
    const char* value;
    std::optional<WebProtocol> protocol;
};

TEST(WebProtocolNamed, TakesTheThreeNamesInAnyCaseAndNothingElse)
{
    // An empty setting means FTP, but a trailing space or a misspelling gets no protocol at all.
    const ProtocolRow rows[] = {{"ftp", WebProtocol::Ftp},   {"", WebProtocol::Ftp},
                                {"FTPS", WebProtocol::Ftps}, {"sftp", WebProtocol::Sftp},
                                {"Sftp", WebProtocol::Sftp}, {"stfp", std::nullopt},
                                {"ftp ", std::nullopt},      {"scp", std::nullopt}};
    for (const ProtocolRow& row : rows)
        EXPECT_EQ(webProtocolNamed(row.value), row.protocol) << '"' << row.value << '"';
}

} // namespace
} // namespace tv
