#include "platform/qt/qt_devices.h"
#include "platform/qt/qt_encoder_link.h"
#include "radio/rds_encoder_link.h"

#include "child_process.h"
#include "encoder_stand_in.h"
#include "temp_folder.h"

#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using test::TcpEncoderStandIn;

// A deadline for what should come at once; a wait for a retry allows for it.
constexpr int kPromptMs = 5000;
constexpr int kRetryWaitMs = RdsEncoderLink::kRetryMs + kPromptMs;

bool until(const std::function<bool()>& done, int ms = kPromptMs)
{
    return QTest::qWaitFor(done, ms);
}

// One encoder row's link over the Qt platform, with what it told and heard.
class Row final {
public:
    explicit Row(platform::DeviceFactory& devices)
    {
        RdsEncoderLink::Events events;
        events.changed = [this](const RdsLinkState& state) { told.push_back(state); };
        events.reply = [this](const std::string& line) { replies.push_back(line); };
        link = std::make_unique<RdsEncoderLink>(devices, "RDS encoder 1", std::move(events));
    }
    bool working() const { return !told.empty() && told.back().working; }

    std::unique_ptr<RdsEncoderLink> link;
    std::vector<RdsLinkState> told;
    std::vector<std::string> replies;
};

struct AnswerCase {
    std::string name;
    TcpEncoderStandIn::Answer answer;
    std::vector<std::string> replies;
    friend void PrintTo(const AnswerCase& row, std::ostream* out) { *out << row.name; }
};

class TcpEncoderLoopbackTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(TcpEncoderLoopbackTest, EveryCommandArrivesAndTheAnswersComeBackAsLines)
{
    TcpEncoderStandIn encoder(GetParam().answer);
    platform::qt::QtDevices devices;
    Row row(devices);
    row.link->start("tcp://127.0.0.1:" + std::to_string(encoder.port()));
    row.link->send("RT1=Artist - Title\r\n");
    row.link->send("RTPRUN=1\r\n");
    ASSERT_TRUE(until([&] { return encoder.commands().size() == 2 && row.replies.size() == GetParam().replies.size(); }));
    EXPECT_THAT(encoder.commands(), ElementsAre("RT1=Artist - Title", "RTPRUN=1"));
    EXPECT_EQ(row.replies, GetParam().replies);
    ASSERT_THAT(row.told, SizeIs(1));
    EXPECT_TRUE(row.told[0].working);
}

INSTANTIATE_TEST_SUITE_P(Answers, TcpEncoderLoopbackTest,
                         ::testing::Values(AnswerCase{"Ok", TcpEncoderStandIn::Answer::Ok, {"OK", "OK"}},
                                           AnswerCase{"No", TcpEncoderStandIn::Answer::No, {"NO", "NO"}},
                                           AnswerCase{"Nothing", TcpEncoderStandIn::Answer::Nothing, {}}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(TcpEncoderLoopback, AnEncoderThatNeverReadsNeverHoldsTheCallerAndTheQueueStaysBounded)
{
    TcpEncoderStandIn encoder(TcpEncoderStandIn::Answer::Nothing, false);
    platform::qt::QtDevices devices;
    Row row(devices);
    row.link->start("tcp://127.0.0.1:" + std::to_string(encoder.port()));
    ASSERT_TRUE(until([&] { return row.working(); }));
    const std::string command = "RT1=" + std::string(1000, 'x') + "\r\n";
    // Far more than the system's buffers on both ends hold.
    for (int i = 0; i < 8000; ++i) {
        row.link->send(command);
        if (i % 50 == 0)
            QCoreApplication::processEvents();
        ASSERT_LE(row.link->queuedBytes(), RdsEncoderLink::kMostQueuedBytes);
    }
    ASSERT_THAT(row.told, SizeIs(2));
    EXPECT_THAT(row.told[1].text, HasSubstr("the encoder takes no commands"));
    EXPECT_EQ(encoder.connections(), 1);
}

TEST(UdpEncoderLoopback, EachCommandIsOneDatagram)
{
    test::UdpEncoderStandIn encoder;
    platform::qt::QtDevices devices;
    Row row(devices);
    row.link->start("udp://127.0.0.1:" + std::to_string(encoder.port()));
    const std::vector<std::string> commands = {"RT1=Artist - Title\r\n", "RTP=4,0,5,1,9,4\r\n", "RTPRUN=1\r\n"};
    for (const std::string& command : commands)
        row.link->send(command);
    ASSERT_TRUE(until([&] { return encoder.datagrams().size() == commands.size(); }));
    EXPECT_EQ(encoder.datagrams(), commands);
}

TEST(UdpEncoderLoopback, DatagramsNobodyTakesAreToldOnceAndTheLinkStaysOpen)
{
    int port = 0;
    {
        test::UdpEncoderStandIn gone;
        port = gone.port();
    }
    platform::qt::QtDevices devices;
    Row row(devices);
    row.link->start("udp://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(until([&] { return row.working(); }));
    // The system tells of the refusal with the datagram after the one refused; a few more are told no more.
    int sent = 0;
    ASSERT_TRUE(until([&] {
        row.link->send("RT1=A\r\n");
        return ++sent > 5 && row.told.size() >= 2;
    }));
    ASSERT_THAT(row.told, SizeIs(2));
    EXPECT_THAT(row.told[1].text, HasSubstr("the encoder refused a datagram"));
    EXPECT_TRUE(row.link->isOpen());
}

// The far end of a named pipe, as a software encoder reads it.
class PipeReader final {
public:
    explicit PipeReader(const std::filesystem::path& path)
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~PipeReader() { leave(); }
    bool isOpen() const { return m_descriptor >= 0; }
    void leave()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = -1;
    }
    // Everything in the pipe now.
    std::string take()
    {
        std::string bytes;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(m_descriptor, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        return bytes;
    }

private:
    int m_descriptor = -1;
};

// The platform's link alone, with what it told.
class LinkEvents final {
public:
    explicit LinkEvents(platform::EncoderLink& link)
    {
        platform::EncoderLink::Events events;
        events.opened = [this] { ++opened; };
        events.closed = [this](const std::string& why) { closed.push_back(why); };
        events.error = [this](const std::string& why) { errors.push_back(why); };
        link.setEvents(std::move(events));
    }
    int opened = 0;
    std::vector<std::string> closed;
    std::vector<std::string> errors;
};

platform::EncoderAddress pipeAt(const std::filesystem::path& path)
{
    platform::EncoderAddress address;
    address.kind = platform::EncoderAddress::Kind::Pipe;
    address.path = path.string();
    return address;
}

TEST(PipeEncoderLink, WithoutAReaderItFailsAtOnceAndWithOneTheCommandsFlow)
{
    test::TempFolder folder;
    const auto path = folder / "commands";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    platform::qt::QtEncoderLink link;
    LinkEvents seen(link);

    link.open(pipeAt(path));
    ASSERT_TRUE(until([&] { return !seen.closed.empty(); }));
    EXPECT_THAT(seen.closed, ElementsAre("the pipe " + path.string() + " has no reader"));
    EXPECT_FALSE(link.isOpen());

    PipeReader reader(path);
    ASSERT_TRUE(reader.isOpen());
    link.open(pipeAt(path));
    ASSERT_TRUE(until([&] { return seen.opened == 1; }));
    link.send("RT1=A\n");
    link.send("RT1=B\n");
    std::string arrived;
    ASSERT_TRUE(until([&] {
        arrived += reader.take();
        return arrived == "RT1=A\nRT1=B\n";
    })) << arrived;

    // The reader leaves: the next command finds it gone, and the program lives on (no SIGPIPE).
    reader.leave();
    link.send("RT1=C\n");
    ASSERT_TRUE(until([&] { return seen.closed.size() == 2; }));
    EXPECT_EQ(seen.closed[1], "the pipe's reader left");
    EXPECT_FALSE(link.isOpen());
}

TEST(PipeEncoderLink, AFileThatIsNoPipeIsRefused)
{
    test::TempFolder folder;
    folder.write("commands", "");
    platform::qt::QtEncoderLink link;
    LinkEvents seen(link);
    link.open(pipeAt(folder / "commands"));
    ASSERT_TRUE(until([&] { return !seen.closed.empty(); }));
    EXPECT_THAT(seen.closed, ElementsAre((folder / "commands").string() + " is no named pipe"));
    EXPECT_EQ(folder.read("commands"), "");
}

// Two linked pseudo-terminals made by socat: the program opens "station",
// the test plays the encoder on "encoder".
class SerialPair final {
public:
    explicit SerialPair(const std::filesystem::path& folder) : m_folder(folder) {}
    ~SerialPair() { stop(); }

    void start()
    {
        m_socat = std::make_unique<test::ChildProcess>(std::vector<std::string>{
            "socat", "-d", "-d", "pty,raw,echo=0,link=" + (m_folder / "encoder").string(),
            "pty,raw,echo=0,link=" + (m_folder / "station").string()});
        // socat says so once both ends exist.
        while (std::optional<std::string> line = m_socat->readLine(std::chrono::milliseconds(kPromptMs))) {
            if (line->find("starting data transfer loop") != std::string::npos)
                break;
        }
        m_encoder = ::open((m_folder / "encoder").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    void stop()
    {
        if (m_encoder >= 0)
            ::close(m_encoder);
        m_encoder = -1;
        if (m_socat)
            m_socat->stop();
        m_socat.reset();
    }
    bool ready() const { return m_encoder >= 0; }
    std::string station() const { return "serial:" + (m_folder / "station").string(); }
    std::string take()
    {
        std::string bytes;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = ::read(m_encoder, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        return bytes;
    }
    void answer(const std::string& bytes) { ASSERT_EQ(::write(m_encoder, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<test::ChildProcess> m_socat;
    int m_encoder = -1;
};

TEST(SerialEncoderLoopback, CommandsAndAnswersCrossTheLineAndAVanishedDeviceIsToldOnceAndAgainWhenBack)
{
    if (test::findOnPath("socat").empty())
        GTEST_SKIP() << "socat is not installed (scripts/install-packages)";
    test::TempFolder folder;
    SerialPair pair(folder.path());
    pair.start();
    ASSERT_TRUE(pair.ready());
    platform::qt::QtDevices devices;
    Row row(devices);
    row.link->start(pair.station(), 19200);
    ASSERT_TRUE(until([&] { return row.working(); })) << (row.told.empty() ? "" : row.told.back().text);

    row.link->send("RT1=A\r\n");
    std::string arrived;
    ASSERT_TRUE(until([&] {
        arrived += pair.take();
        return arrived == "RT1=A\r\n";
    })) << arrived;
    pair.answer("+\r\n");
    ASSERT_TRUE(until([&] { return !row.replies.empty(); }));
    EXPECT_THAT(row.replies, ElementsAre("+"));

    pair.stop();
    ASSERT_TRUE(until([&] { return row.told.size() == 2; }));
    EXPECT_FALSE(row.told[1].working);
    EXPECT_THAT(row.told[1].text, HasSubstr("retrying every 5 s"));

    pair.start();
    ASSERT_TRUE(pair.ready());
    ASSERT_TRUE(until([&] { return row.told.size() == 3; }, kRetryWaitMs));
    EXPECT_TRUE(row.told[2].working);
    row.link->send("RT1=B\r\n");
    arrived.clear();
    ASSERT_TRUE(until([&] {
        arrived += pair.take();
        return arrived == "RT1=B\r\n";
    })) << arrived;
    EXPECT_THAT(row.told, SizeIs(3));
}

} // namespace
} // namespace tv
