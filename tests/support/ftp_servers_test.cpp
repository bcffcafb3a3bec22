#include "ftp_servers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using tv::test::FtpServer;

int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const timeval limit{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// A bare FTP control connection: just enough to drive a server by hand.
class Control final {
public:
    explicit Control(int port) : m_fd(connectLoopback(port)) {}
    ~Control()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    bool connected() const { return m_fd >= 0; }

    // One line without its CR LF; empty at end of stream.
    std::string line()
    {
        std::string text;
        char c = 0;
        while (::recv(m_fd, &c, 1, 0) == 1 && c != '\n')
            text.push_back(c);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        return text;
    }

    // RFC 959 4.2: a reply of several lines starts "nnn-" and ends at "nnn ".
    std::string reply()
    {
        std::string first = line();
        if (first.size() < 4 || first[3] != '-')
            return first;
        for (std::string next = line(); !next.empty(); next = line())
            if (next.compare(0, 3, first, 0, 3) == 0 && next.size() > 3 && next[3] == ' ')
                return next;
        return {};
    }

    // True when the server ends the connection (FIN or RST), after whatever last
    // words it sends ("500 OOPS: ..."); false when it stays silent until the timeout.
    bool closedByServer()
    {
        char buffer[512];
        ssize_t n = 0;
        while ((n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0) {
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

    std::string command(const std::string& text)
    {
        const std::string bytes = text + "\r\n";
        ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return reply();
    }

private:
    int m_fd = -1;
};

// The data port of a "227 Entering Passive Mode (127,0,0,1,p1,p2)." reply,
// or 0 when the server offers any host but 127.0.0.1.
int passivePort(const std::string& reply)
{
    int h[4] = {};
    int p1 = 0;
    int p2 = 0;
    const auto open = reply.find('(');
    if (open == std::string::npos
        || std::sscanf(reply.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &h[0], &h[1], &h[2], &h[3], &p1, &p2) != 6)
        return 0;
    if (h[0] != 127 || h[1] != 0 || h[2] != 0 || h[3] != 1)
        return 0;
    return p1 * 256 + p2;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

struct Row {
    const char* name;
    FtpServer::Kind kind;
    // What the server keeps of kUploaded: pyftpdlib stores in ASCII mode until TYPE I.
    std::string expectedStored;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kUploaded = "<p>A - B</p>\r\nline two\r\n\xe9";

class FtpServerTest : public testing::TestWithParam<Row> {
protected:
    FtpServer::Options options() const { return {.kind = GetParam().kind}; }
};

TEST_P(FtpServerTest, StoresWhatAClientUploads)
{
    FtpServer server(options());
    if (!server.unavailable().empty())
        GTEST_SKIP() << server.unavailable();

    Control control(server.port());
    ASSERT_TRUE(control.connected());
    ASSERT_PRED2(startsWith, control.reply(), "220");
    ASSERT_PRED2(startsWith, control.command("USER " + server.options().user), "331");
    ASSERT_PRED2(startsWith, control.command("PASS " + server.options().password), "230");
    const std::string pasv = control.command("PASV");
    ASSERT_PRED2(startsWith, pasv, "227");
    const int dataPort = passivePort(pasv);
    ASSERT_GT(dataPort, 0) << pasv;

    const int data = connectLoopback(dataPort);
    ASSERT_GE(data, 0);
    const std::string started = control.command("STOR /now.html");
    EXPECT_TRUE(startsWith(started, "150") || startsWith(started, "125")) << started;
    EXPECT_EQ(::send(data, kUploaded.data(), kUploaded.size(), MSG_NOSIGNAL),
        static_cast<ssize_t>(kUploaded.size()));
    ::close(data);
    EXPECT_PRED2(startsWith, control.reply(), "226");

    EXPECT_EQ(server.stored("/now.html"), GetParam().expectedStored);
    EXPECT_EQ(server.stored("now.html"), GetParam().expectedStored);
    EXPECT_EQ(server.stored("/missing.html"), std::nullopt);
    EXPECT_EQ(server.stored("/../root/now.html"), std::nullopt);
}

TEST_P(FtpServerTest, RefusesAWrongPassword)
{
    FtpServer server(options());
    if (!server.unavailable().empty())
        GTEST_SKIP() << server.unavailable();

    Control control(server.port());
    ASSERT_PRED2(startsWith, control.reply(), "220");
    ASSERT_PRED2(startsWith, control.command("USER " + server.options().user), "331");
    EXPECT_PRED2(startsWith, control.command("PASS wrong"), "530");
}

// A session still logged in must not outlive its server.
TEST_P(FtpServerTest, StoppingEndsOpenSessions)
{
    std::optional<FtpServer> server(std::in_place, options());
    if (!server->unavailable().empty())
        GTEST_SKIP() << server->unavailable();
    const int port = server->port();

    Control control(port);
    ASSERT_PRED2(startsWith, control.reply(), "220");
    ASSERT_PRED2(startsWith, control.command("USER " + server->options().user), "331");
    ASSERT_PRED2(startsWith, control.command("PASS " + server->options().password), "230");
    server.reset();

    EXPECT_TRUE(control.closedByServer());
    const int again = connectLoopback(port);
    EXPECT_EQ(again, -1);
    if (again >= 0)
        ::close(again);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FtpServerTest,
    testing::Values(Row{"Vsftpd", FtpServer::Kind::Vsftpd, kUploaded},
        Row{"Pyftpdlib", FtpServer::Kind::Pyftpdlib, "<p>A - B</p>\nline two\n\xe9"}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST(FtpServerGreeting, VsftpdBannerComesAsAMultiLineReply)
{
    FtpServer server({.kind = FtpServer::Kind::Vsftpd, .multiLineGreeting = true});
    if (!server.unavailable().empty())
        GTEST_SKIP() << server.unavailable();

    Control control(server.port());
    std::vector<std::string> lines;
    for (std::string text = control.line(); !text.empty(); text = control.line()) {
        lines.push_back(text);
        if (startsWith(text, "220 "))
            break;
    }
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_PRED2(startsWith, lines[i], "220-");
    EXPECT_PRED2(startsWith, lines.back(), "220 ");
}

} // namespace
