#include "sftp/page_upload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tv::sftp {
namespace {

std::uint32_t u32At(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string stringAt(const std::string& bytes, std::size_t& at)
{
    const std::uint32_t length = u32At(bytes, at);
    std::string text = bytes.substr(at + 4, length);
    at += 4 + length;
    return text;
}

// A request as a line: its name and the fields a reader of the exchange cares for.
std::string describeRequest(const std::string& request)
{
    std::size_t at = 9; // length, type, id
    switch (static_cast<PacketType>(request[4])) {
    case PacketType::Open:
        return "OPEN " + stringAt(request, at);
    case PacketType::Write: {
        stringAt(request, at);
        const std::uint64_t offset = (std::uint64_t{u32At(request, at)} << 32) | u32At(request, at + 4);
        at += 8;
        return "WRITE " + std::to_string(offset) + " " + std::to_string(stringAt(request, at).size());
    }
    case PacketType::Close:
        return "CLOSE " + stringAt(request, at);
    case PacketType::Remove:
        return "REMOVE " + stringAt(request, at);
    case PacketType::Rename: {
        const std::string from = stringAt(request, at);
        return "RENAME " + from + " " + stringAt(request, at);
    }
    case PacketType::Extended: {
        const std::string name = stringAt(request, at);
        const std::string from = stringAt(request, at);
        return name + " " + from + " " + stringAt(request, at);
    }
    default:
        return "type " + std::to_string(request[4]);
    }
}

Packet statusPacket(std::uint32_t id, StatusCode code, const std::string& message = {})
{
    std::string body;
    for (const std::uint32_t value : {id, static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(message.size())})
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(static_cast<char>((value >> shift) & 0xFF));
    body += message + std::string(4, '\0');
    return {static_cast<std::uint8_t>(PacketType::Status), body};
}

Packet handlePacket(std::uint32_t id)
{
    std::string body;
    for (const std::uint32_t value : {id, 2u})
        for (int shift = 24; shift >= 0; shift -= 8)
            body.push_back(static_cast<char>((value >> shift) & 0xFF));
    return {static_cast<std::uint8_t>(PacketType::Handle), body + "h1"};
}

// A server by script: every request succeeds, except the ones named in
// `answers` (by the first word of their line), which get that status, or
// lose the connection when it is nullopt.
class ScriptedExchange final : public Exchange {
public:
    std::optional<Packet> call(const std::string& request, std::string& failure) override
    {
        const std::string line = describeRequest(request);
        sent.push_back(line);
        const std::uint32_t id = requestId(request);
        const auto scripted = answers.find(line.substr(0, line.find(' ')));
        if (scripted != answers.end()) {
            if (!scripted->second) {
                failure = "Socket error: disconnected";
                return std::nullopt;
            }
            return statusPacket(id, *scripted->second, *scripted->second == StatusCode::Failure ? "disk full" : "");
        }
        if (line.rfind("OPEN", 0) == 0)
            return handlePacket(id);
        return statusPacket(id, StatusCode::Ok);
    }

    std::map<std::string, std::optional<StatusCode>> answers;
    std::vector<std::string> sent;
};

const RemoteTarget kTarget{"/web/now.htm", "/web/.now.htm.tvpart"};

TEST(PageUpload, RenamesOverThePageInOneStepWhereOffered)
{
    ScriptedExchange server;
    std::size_t acknowledged = 0;

    const Step step = uploadPage(server, kTarget, std::string(70000, 'x'), true,
                                 [&](std::size_t bytes) { acknowledged += bytes; });

    EXPECT_TRUE(step.ok) << step.failure;
    EXPECT_EQ(server.sent, (std::vector<std::string>{
                               "OPEN /web/.now.htm.tvpart", "WRITE 0 32768", "WRITE 32768 32768", "WRITE 65536 4464",
                               "CLOSE h1", "posix-rename@openssh.com /web/.now.htm.tvpart /web/now.htm"}));
    EXPECT_EQ(acknowledged, 70000u);
}

struct RefusalRow {
    const char* name;
    bool posixRename;
    std::map<std::string, std::optional<StatusCode>> answers;
    std::vector<std::string> sent;
    bool ok;
    bool lost;
    std::string failure;
};

void PrintTo(const RefusalRow& row, std::ostream* out)
{
    *out << row.name;
}

class PageUploadTable : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(PageUploadTable, LeavesTheOldPageWholeUnlessTheNewOneIsComplete)
{
    const RefusalRow& row = GetParam();
    ScriptedExchange server;
    server.answers = row.answers;

    const Step step = uploadPage(server, kTarget, "page", row.posixRename, nullptr);

    EXPECT_EQ(server.sent, row.sent);
    EXPECT_EQ(step.ok, row.ok);
    EXPECT_EQ(step.lost, row.lost);
    EXPECT_EQ(step.failure, row.failure);
}

const std::string kOpen = "OPEN /web/.now.htm.tvpart";
const std::string kWrite = "WRITE 0 4";
const std::string kClose = "CLOSE h1";
const std::string kRemoveTemporary = "REMOVE /web/.now.htm.tvpart";
const std::string kPosixRename = "posix-rename@openssh.com /web/.now.htm.tvpart /web/now.htm";

INSTANTIATE_TEST_SUITE_P(
    Servers, PageUploadTable,
    ::testing::Values(
        // Plain SFTP renames refuse an existing target: the page makes way first.
        RefusalRow{"WithoutPosixRenameThePageMakesWay", false, {},
                   {kOpen, kWrite, kClose, "REMOVE /web/now.htm", "RENAME /web/.now.htm.tvpart /web/now.htm"}, true,
                   false, ""},
        RefusalRow{"WithoutPosixRenameTheFirstPageHasNothingToRemove", false, {{"REMOVE", StatusCode::NoSuchFile}},
                   {kOpen, kWrite, kClose, "REMOVE /web/now.htm", "RENAME /web/.now.htm.tvpart /web/now.htm"}, true,
                   false, ""},
        RefusalRow{"AMissingFolderStopsAtOnce", true, {{"OPEN", StatusCode::NoSuchFile}}, {kOpen}, false, false,
                   "creating /web/.now.htm.tvpart: No such file"},
        RefusalRow{"ARefusedWriteRemovesTheTemporaryFile", true, {{"WRITE", StatusCode::Failure}},
                   {kOpen, kWrite, kClose, kRemoveTemporary}, false, false,
                   "writing /web/.now.htm.tvpart: disk full"},
        // A server may report a failed write only when the file is closed.
        RefusalRow{"ARefusedCloseRemovesTheTemporaryFile", true, {{"CLOSE", StatusCode::Failure}},
                   {kOpen, kWrite, kClose, kRemoveTemporary}, false, false,
                   "closing /web/.now.htm.tvpart: disk full"},
        RefusalRow{"ARefusedRenameRemovesTheTemporaryFile", true,
                   {{"posix-rename@openssh.com", StatusCode::PermissionDenied}},
                   {kOpen, kWrite, kClose, kPosixRename, kRemoveTemporary}, false, false,
                   "renaming /web/.now.htm.tvpart to /web/now.htm: Permission denied"},
        RefusalRow{"APageThatWillNotMakeWayStaysAndTheTemporaryFileGoes", false,
                   {{"REMOVE", StatusCode::PermissionDenied}},
                   {kOpen, kWrite, kClose, "REMOVE /web/now.htm", kRemoveTemporary}, false, false,
                   "removing /web/now.htm: Permission denied"},
        // Nothing more is sent on a connection that is gone.
        RefusalRow{"AConnectionLostMidWriteEndsEverything", true, {{"WRITE", std::nullopt}}, {kOpen, kWrite}, false,
                   true, "writing /web/.now.htm.tvpart: Socket error: disconnected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteTarget, AFolderWithoutItsSlashGetsOne)
{
    const RemoteTarget target = remoteTarget("pages", "now.htm", ".now.htm.tvpart");
    EXPECT_EQ(target.page, "pages/now.htm");
    EXPECT_EQ(target.temporary, "pages/.now.htm.tvpart");
}

} // namespace
} // namespace tv::sftp
