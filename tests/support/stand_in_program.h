#pragma once

#include "loopback_http_fixture.h"

#include <exception>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

namespace tv::test {

// The life of a loopback stand-in run as a program: its options, then the
// port it listens on as the first line, then serving until SIGTERM or SIGINT.
// "--port N", "--slow-ms N" and "--record FILE" (every request line taken is
// appended to FILE) are every stand-in's; `take` reads the stand-in's own
// options, false for one it does not know. Exit status 0 after a stop, 1 when
// it cannot serve, 2 for a bad command line.
template <typename Fixture>
int runStandIn(int argc, char** argv, std::string_view program, std::string_view usage,
               const std::function<bool(const std::string& option, const std::string& value,
                                        typename Fixture::Options& options)>& take)
{
    typename Fixture::Options options;
    std::string recordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::cerr << usage;
            return 0;
        }
        if (i + 1 >= argc) {
            std::cerr << usage;
            return 2;
        }
        const std::string value = argv[++i];
        if (option == "--port")
            options.port = wholeNumberOption(program, option, value);
        else if (option == "--slow-ms")
            options.slowMs = wholeNumberOption(program, option, value);
        else if (option == "--record")
            recordFile = value;
        else if (!take(option, value, options)) {
            std::cerr << usage;
            return 2;
        }
    }

    // The server thread inherits this mask, so only the wait below sees the signals.
    holdBackStopSignals();
    try {
        Fixture fixture(options);
        if (!recordFile.empty())
            fixture.setRequestObserver(recordingTo(recordFile));
        std::cout << fixture.port() << std::endl;
        waitForStopSignal();
    } catch (const std::exception& failure) {
        std::cerr << program << ": " << failure.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace tv::test
