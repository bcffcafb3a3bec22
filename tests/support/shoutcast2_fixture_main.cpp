// The loopback stand-in for Shoutcast 2 as a program: prints the port it listens on, then serves until it is sent
// SIGTERM or SIGINT.
#include "shoutcast2_fixture.h"
#include "stand_in_program.h"

#include <string>

namespace {

constexpr const char* kUsage =
    "usage: shoutcast2-fixture [--port N] [--password P] [--sid N]... [--listeners N] [--max N]\n"
    "                          [--peak N] [--title TEXT]\n"
    "                          [--behaviour answer|refuse|silent|slow|close-mid-reply] [--slow-ms N]\n"
    "                          [--record FILE]\n"
    "  --port 0 (the default) takes a free port; the port is printed on the first line.\n"
    "  --sid N adds stream N (repeat it for several); without it there is stream 1 alone.\n"
    "  --listeners, --max, --peak and --title are what every stream starts with.\n"
    "  --record FILE appends every request line taken to FILE.\n";

} // namespace

int main(int argc, char** argv)
{
    using tv::test::Shoutcast2Fixture;
    const auto number = [](const std::string& option, const std::string& text) {
        return tv::test::wholeNumberOption("shoutcast2-fixture", option, text);
    };
    bool sidGiven = false;
    return tv::test::runStandIn<Shoutcast2Fixture>(
        argc, argv, "shoutcast2-fixture", kUsage,
        [&](const std::string& option, const std::string& value, Shoutcast2Fixture::Options& options) {
            if (option == "--password") {
                options.password = value;
            } else if (option == "--sid") {
                // The first --sid replaces the default stream 1.
                if (!sidGiven)
                    options.sids.clear();
                sidGiven = true;
                options.sids.push_back(number(option, value));
            } else if (option == "--listeners") {
                options.stream.listeners = number(option, value);
            } else if (option == "--max") {
                options.stream.maxListeners = number(option, value);
            } else if (option == "--peak") {
                options.stream.peak = number(option, value);
            } else if (option == "--title") {
                options.stream.title = value;
            } else if (option == "--behaviour" && tv::test::behaviourNamed(value)) {
                options.behaviour = *tv::test::behaviourNamed(value);
            } else {
                return false;
            }
            return true;
        });
}
