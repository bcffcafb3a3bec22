// The loopback stand-in for the old streaming server's administration
// interface as a program: prints the port it listens on, then serves until
// it is sent SIGTERM or SIGINT.
#include "shoutcast_fixture.h"
#include "stand_in_program.h"

#include <string>

namespace {

constexpr const char* kUsage =
    "usage: shoutcast-fixture [--port N] [--password P] [--listeners N] [--max N]\n"
    "                         [--unique N] [--peak N] [--song TEXT]\n"
    "                         [--behaviour answer|refuse|silent|slow|close-mid-reply] [--slow-ms N]\n"
    "                         [--record FILE]\n"
    "  --port 0 (the default) takes a free port; the port is printed on the first line.\n"
    "  --record FILE appends every request line taken to FILE.\n";

} // namespace

int main(int argc, char** argv)
{
    using tv::test::ShoutcastFixture;
    const auto number = [](const std::string& option, const std::string& text) {
        return tv::test::wholeNumberOption("shoutcast-fixture", option, text);
    };
    return tv::test::runStandIn<ShoutcastFixture>(
        argc, argv, "shoutcast-fixture", kUsage,
        [&](const std::string& option, const std::string& value, ShoutcastFixture::Options& options) {
            if (option == "--password")
                options.password = value;
            else if (option == "--listeners")
                options.status.listeners = number(option, value);
            else if (option == "--max")
                options.status.maxListeners = number(option, value);
            else if (option == "--unique")
                options.status.unique = number(option, value);
            else if (option == "--peak")
                options.status.peak = number(option, value);
            else if (option == "--song")
                options.status.song = value;
            else if (option == "--behaviour" && tv::test::behaviourNamed(value))
                options.behaviour = *tv::test::behaviourNamed(value);
            else
                return false;
            return true;
        });
}
