// End-to-end figures of streaming-server turns over real loopback sockets:
// one row against the old server's stand-in, Shoutcast 2's stand-in, a refused
// port and a server that never answers (ServerTimeOut 2); then three rows
// taking five songs in a row while a fourth row's server stays silent
// (ServerTimeOut 30). Prints its own figures; wall time on the monotonic clock.
#include "qt_net_window.h"
#include "shoutcast2_fixture.h"
#include "shoutcast_fixture.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace tv;
using namespace tv::test;
using Behaviour = ShoutcastFixture::Behaviour;

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double total = 0;
    for (const double t : times)
        total += t;
    const auto at = [&](double share) { return times[static_cast<std::size_t>(share * (times.size() - 1))]; };
    std::printf("%-52s n=%-4zu mean %9.2f ms  median %9.2f ms  p95 %9.2f ms  min %9.2f ms  max %9.2f ms\n", what,
                times.size(), total / static_cast<double>(times.size()), at(0.5), at(0.95), times.front(),
                times.back());
}

// Times `turns` calls of the turn, after a few unmeasured ones.
std::vector<double> timeTurns(int turns, int warmUp, const std::function<ServerOutcome()>& turn,
                              ServerOutcome expected)
{
    std::vector<double> times;
    for (int i = 0; i < warmUp + turns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const ServerOutcome outcome = turn();
        const double ms = msSince(start);
        if (outcome != expected)
            std::fprintf(stderr, "unexpected outcome in turn %d\n", i);
        if (i >= warmUp)
            times.push_back(ms);
    }
    return times;
}

// Five songs, each published to all four rows at once: the time until the
// three answering rows have taken it, while row 4's server never answers.
std::vector<double> besideASilentServer()
{
    QtNetWindow net;
    std::array<ShoutcastFixture, 3> answering;
    for (std::size_t i = 0; i < answering.size(); ++i)
        net.setRow(static_cast<int>(i), answering.at(i).port(), "changeme");
    ShoutcastFixture::Options quiet;
    quiet.behaviour = Behaviour::Silent;
    ShoutcastFixture silent(quiet);
    net.setRow(3, silent.port(), "changeme");
    net.servers.setServerTimeOut(30);

    std::vector<double> times;
    for (int song = 1; song <= 5; ++song) {
        const std::string text = "Artist - Song " + std::to_string(song);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kServerCount; ++i)
            net.servers.UpdateStreamingServer(i, text);
        // The three answering rows have each logged the song as taken.
        const std::string updated = "Server 127.0.0.1 updated with: " + text;
        const bool taken = runEventsUntil(
            net.loop, [&] { return net.logged.count(updated) == 3; }, 30'000);
        times.push_back(msSince(start));
        if (!taken)
            std::fprintf(stderr, "song %d did not reach the three answering rows\n", song);
        net.loop.wait(200);
    }
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QtNetWindow net;
    ShoutcastFixture fixture;
    net.setRow(0, fixture.port(), "changeme");
    net.servers.setServerTimeOut(30);

    int song = 0;
    const auto turn = [&] { return net.serve(0, "Artist - Title " + std::to_string(++song)); };

    report("One turn, old server's stand-in answering", timeTurns(300, 10, turn, ServerOutcome::Succeeded));

    Shoutcast2Fixture::Options secondOptions;
    secondOptions.password = "changeme";
    Shoutcast2Fixture second(secondOptions);
    net.setRow(1, second.port(), "changeme");
    net.window.settings.SaveSetting("ServerKind1", "shoutcast2");
    const auto secondTurn = [&] { return net.serve(1, "Artist - Title " + std::to_string(++song)); };
    report("One turn, Shoutcast 2 stand-in answering", timeTurns(300, 10, secondTurn, ServerOutcome::Succeeded));

    fixture.setBehaviour(Behaviour::Refuse);
    report("One turn, refused port (30 s time-out)", timeTurns(100, 3, turn, ServerOutcome::Failed));

    fixture.setBehaviour(Behaviour::Silent);
    net.servers.setServerTimeOut(2);
    report("One turn, silent server (time-out 2 s)", timeTurns(3, 0, turn, ServerOutcome::Failed));

    HttpRequest& request = net.parts.http.request();
    std::vector<double> single;
    for (int i = 0; i < 3; ++i) {
        request.RemoteHost = "127.0.0.1";
        request.RemotePort = fixture.port();
        request.Path = "admin.cgi?pass=changeme";
        const auto start = std::chrono::steady_clock::now();
        net.parts.http.HttpGet();
        single.push_back(msSince(start));
    }
    report("HttpGet alone, silent server (time-out 2 s)", single);

    report("Three rows take a song while a fourth is silent", besideASilentServer());
    return 0;
}
