// The loopback stand-in for the station service's tools host as a program:
// prints the port it listens on, then serves until it is sent SIGTERM or SIGINT.
#include "station_service_fixture.h"

#include <iostream>
#include <map>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: station-service-fixture [--port N] [--user U] [--password P] [--listeners TEXT]\n"
                 "                               [--song-reply ok|lower-case|no-line-end|empty]\n"
                 "                               [--status-reply listeners|empty|huge]\n"
                 "                               [--behaviour answer|refuse|silent|slow|close-mid-reply]\n"
                 "                               [--slow-ms N] [--record FILE]\n"
                 "  --port 0 (the default) takes a free port; the port is printed on the first line.\n"
                 "  --listeners TEXT is put in <Current_listeners> as it stands.\n"
                 "  --record FILE appends every request line taken to FILE.\n";
}

} // namespace

int main(int argc, char** argv)
{
    using tv::test::StationServiceFixture;
    StationServiceFixture::Options options;
    std::string recordFile;
    const auto number = [](const std::string& option, const std::string& text) {
        return tv::test::wholeNumberOption("station-service-fixture", option, text);
    };
    const std::map<std::string, StationServiceFixture::SongReply> songReplies{
        {"ok", StationServiceFixture::SongReply::OkLine},
        {"lower-case", StationServiceFixture::SongReply::LowerCase},
        {"no-line-end", StationServiceFixture::SongReply::NoLineEnd},
        {"empty", StationServiceFixture::SongReply::Empty}};
    const std::map<std::string, StationServiceFixture::StatusReply> statusReplies{
        {"listeners", StationServiceFixture::StatusReply::Listeners},
        {"empty", StationServiceFixture::StatusReply::Empty},
        {"huge", StationServiceFixture::StatusReply::Huge}};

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
        else if (option == "--user")
            options.user = value;
        else if (option == "--password")
            options.password = value;
        else if (option == "--listeners")
            options.listeners = value;
        else if (option == "--song-reply" && songReplies.count(value))
            options.songReply = songReplies.at(value);
        else if (option == "--status-reply" && statusReplies.count(value))
            options.statusReply = statusReplies.at(value);
        else if (option == "--behaviour" && tv::test::behaviourNamed(value))
            options.behaviour = *tv::test::behaviourNamed(value);
        else if (option == "--slow-ms")
            options.slowMs = number(option, value);
        else if (option == "--record")
            recordFile = value;
        else {
            usage();
            return 2;
        }
    }

    // The server thread inherits this mask, so only the wait below sees the signals.
    tv::test::holdBackStopSignals();
    try {
        StationServiceFixture fixture(options);
        if (!recordFile.empty())
            fixture.setRequestObserver(tv::test::recordingTo(recordFile));
        std::cout << fixture.port() << std::endl;
        tv::test::waitForStopSignal();
    } catch (const std::exception& failure) {
        std::cerr << "station-service-fixture: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
