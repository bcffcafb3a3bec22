#include "sftp/host_key.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tv {
namespace {

constexpr const char* kServerKey = "SHA256:A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU";

struct HostKeyRow {
    const char* name;
    std::string expected;
    HostKeyVerdict verdict;
    std::string line;
};

void PrintTo(const HostKeyRow& row, std::ostream* out)
{
    *out << row.name;
}

class HostKeyTable : public ::testing::TestWithParam<HostKeyRow> {};

TEST_P(HostKeyTable, JudgesTheOfferedKeyAgainstTheAcceptedOne)
{
    const HostKeyDecision decision = decideHostKey("web.example", GetParam().expected, kServerKey);

    EXPECT_EQ(decision.verdict, GetParam().verdict);
    EXPECT_EQ(decision.line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, HostKeyTable,
    ::testing::Values(
        HostKeyRow{"NoneAcceptedYetAsksTheOperator", "", HostKeyVerdict::Unknown,
                   "SFTP host key of web.example is not trusted yet: "
                   "SHA256:A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU (nothing sent; the key must be accepted before pages go there)"},
        HostKeyRow{"TheAcceptedKeyGoesOn", kServerKey, HostKeyVerdict::Trusted,
                   "SFTP host key of web.example verified: SHA256:A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU"},
        HostKeyRow{"AnotherKeyIsRefusedNamingBoth", "SHA256:9i+/gSpOsQsJKfeH7nbKhsinnoZFG+FAjfHqtXabIAk",
                   HostKeyVerdict::Changed,
                   "SFTP host key of web.example has CHANGED: expected "
                   "SHA256:9i+/gSpOsQsJKfeH7nbKhsinnoZFG+FAjfHqtXabIAk, the server offers "
                   "SHA256:A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU. Login refused, nothing sent"},
        // base64 tells letter case apart: this is another key.
        HostKeyRow{"LetterCaseCounts", "SHA256:a/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU", HostKeyVerdict::Changed,
                   "SFTP host key of web.example has CHANGED: expected "
                   "SHA256:a/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU, the server offers "
                   "SHA256:A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU. Login refused, nothing sent"},
        HostKeyRow{"AFingerprintWithoutItsHashNameIsNotTheKey", "A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU",
                   HostKeyVerdict::Changed,
                   "SFTP host key of web.example has CHANGED: expected A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU, "
                   "the server offers SHA256:A/sd3xHOsxdhIB8TvtuXYltiTm0I6uOCf0DpUYACdxU. Login refused, nothing "
                   "sent"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tv
