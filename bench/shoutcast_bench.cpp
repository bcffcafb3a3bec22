// End-to-end figures of one streaming server's turn over real loopback
// sockets: against the old server's stand-in, against a refused port, and
// against a server that never answers (ServerTimeOut 2). Prints its own
// figures; wall time on the monotonic clock.
#include "qt_net_window.h"
#include "shoutcast_fixture.h"

#include <QCoreApplication>

#include <algorithm>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QtNetWindow net;
    ShoutcastFixture fixture;
    net.setRow(0, fixture.port(), "changeme");
    net.servers.setServerTimeOut(30);

    int song = 0;
    const auto turn = [&] { return net.servers.UpdateShoutcastServer(0, "Artist - Title " + std::to_string(++song)); };

    report("UpdateShoutcastServer, loopback stand-in answering", timeTurns(300, 10, turn, ServerOutcome::Succeeded));

    fixture.setBehaviour(Behaviour::Refuse);
    report("UpdateShoutcastServer, refused port (30 s time-out)", timeTurns(100, 3, turn, ServerOutcome::Failed));

    fixture.setBehaviour(Behaviour::Silent);
    net.servers.setServerTimeOut(2);
    report("UpdateShoutcastServer, silent server (time-out 2 s)", timeTurns(3, 0, turn, ServerOutcome::Failed));

    HttpRequest& request = net.http.request();
    std::vector<double> single;
    for (int i = 0; i < 3; ++i) {
        request.RemoteHost = "127.0.0.1";
        request.RemotePort = fixture.port();
        request.Path = "admin.cgi?pass=changeme";
        const auto start = std::chrono::steady_clock::now();
        net.http.HttpGet();
        single.push_back(msSince(start));
    }
    report("HttpGet alone, silent server (time-out 2 s)", single);
    return 0;
}
