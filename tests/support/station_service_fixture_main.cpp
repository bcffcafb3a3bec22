// The loopback stand-in for the station service's tools host as a program:
// prints the port it listens on, then serves until it is sent SIGTERM or SIGINT.
#include "stand_in_program.h"
#include "station_service_fixture.h"

#include <map>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: station-service-fixture [--port N] [--user U] [--password P] [--listeners TEXT]\n"
    "                               [--song-reply ok|lower-case|no-line-end|empty]\n"
    "                               [--status-reply listeners|empty|huge]\n"
    "                               [--behaviour answer|refuse|silent|slow|close-mid-reply]\n"
    "                               [--slow-ms N] [--record FILE]\n"
    "  --port 0 (the default) takes a free port; the port is printed on the first line.\n"
    "  --listeners TEXT is put in <Current_listeners> as it stands.\n"
    "  --record FILE appends every request line taken to FILE.\n";

} // namespace

int main(int argc, char** argv)
{
    using tv::test::StationServiceFixture;
    const std::map<std::string, StationServiceFixture::SongReply> songReplies{
        {"ok", StationServiceFixture::SongReply::OkLine},
        {"lower-case", StationServiceFixture::SongReply::LowerCase},
        {"no-line-end", StationServiceFixture::SongReply::NoLineEnd},
        {"empty", StationServiceFixture::SongReply::Empty}};
    const std::map<std::string, StationServiceFixture::StatusReply> statusReplies{
        {"listeners", StationServiceFixture::StatusReply::Listeners},
        {"empty", StationServiceFixture::StatusReply::Empty},
        {"huge", StationServiceFixture::StatusReply::Huge}};
    return tv::test::runStandIn<StationServiceFixture>(
        argc, argv, "station-service-fixture", kUsage,
        [&](const std::string& option, const std::string& value, StationServiceFixture::Options& options) {
            if (option == "--user")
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
            else
                return false;
            return true;
        });
}
