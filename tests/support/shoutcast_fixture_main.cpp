// The loopback stand-in for the old streaming server's administration
// interface as a program: prints the port it listens on, then serves until
// it is sent SIGTERM or SIGINT.
#include "shoutcast_fixture.h"

#include <csignal>
#include <iostream>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: shoutcast-fixture [--port N] [--password P] [--listeners N] [--max N]\n"
                 "                         [--unique N] [--peak N] [--song TEXT]\n"
                 "                         [--behaviour answer|refuse|silent|slow|close-mid-reply] [--slow-ms N]\n"
                 "                         [--record FILE]\n"
                 "  --port 0 (the default) takes a free port; the port is printed on the first line.\n"
                 "  --record FILE appends every request line taken to FILE.\n";
}

} // namespace

int main(int argc, char** argv)
{
    using tv::test::ShoutcastFixture;
    ShoutcastFixture::Options options;
    std::string recordFile;
    const auto number = [](const std::string& option, const std::string& text) {
        return tv::test::wholeNumberOption("shoutcast-fixture", option, text);
    };

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            usage();
            return 0;
        }
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--port")
            options.port = number(option, value);
        else if (option == "--password")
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
        else if (option == "--slow-ms")
            options.slowMs = number(option, value);
        else if (option == "--record")
            recordFile = value;
        else if (option == "--behaviour" && tv::test::behaviourNamed(value))
            options.behaviour = *tv::test::behaviourNamed(value);
        else {
            usage();
            return 2;
        }
    }

    // The server thread inherits this mask, so only the wait below sees the signals.
    tv::test::holdBackStopSignals();
    try {
        ShoutcastFixture fixture(options);
        if (!recordFile.empty())
            fixture.setRequestObserver(tv::test::recordingTo(recordFile));
        std::cout << fixture.port() << std::endl;
        tv::test::waitForStopSignal();
    } catch (const std::exception& failure) {
        std::cerr << "shoutcast-fixture: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
