// The loopback stand-in for the old album-art XML web service as a program:
// prints the port it listens on, then serves until it is sent SIGTERM or SIGINT.
#include "album_art_fixture.h"
#include "stand_in_program.h"

#include <map>
#include <optional>
#include <string>

namespace {

// Only --song, --behaviour and --location are handled by the lambda below; the other options
// listed here are left to runStandIn's own handling.
constexpr const char* kUsage =
    "usage: album-art-fixture [--port N] [--song \"Artist|Title|Album\"]...\n"
    "                         [--behaviour answer|refuse|silent|slow|close-mid-reply|redirect|\n"
    "                                      redirect-to|chunked|truncated|binary]\n"
    "                         [--location TEXT] [--slow-ms N] [--record FILE]\n"
    "  --port 0 (the default) takes a free port; the port is printed on the first line.\n"
    "  --song adds a song to the catalog; give it once per song.\n"
    "  --location TEXT is what redirect-to sends, as it stands.\n"
    "  --record FILE appends every request line taken to FILE.\n";

// "Artist|Title|Album": the album takes whatever follows the second bar.
std::optional<tv::test::AlbumArtEntry> catalogEntry(const std::string& text)
{
    // Splits on the first two bars only. "A|B|C|D" gives artist "A", title "B" and album "C|D".
    // Text with no bar, or with just one, yields nullopt.
    const std::size_t bar = text.find('|');
    const std::size_t secondBar = bar == std::string::npos ? bar : text.find('|', bar + 1);
    if (secondBar == std::string::npos)
        return std::nullopt;
    return tv::test::AlbumArtEntry{.artist = text.substr(0, bar),
                                   .title = text.substr(bar + 1, secondBar - bar - 1),
                                   .album = text.substr(secondBar + 1)};
}

} // namespace

int main(int argc, char** argv)
{
    using tv::test::AlbumArtFixture;
    // The names accepted by --behaviour. A name not in this map makes the option handler return
    // false.
    const std::map<std::string, AlbumArtFixture::Behaviour> behaviours{
        {"answer", AlbumArtFixture::Behaviour::Answer},
        {"refuse", AlbumArtFixture::Behaviour::Refuse},
        {"silent", AlbumArtFixture::Behaviour::Silent},
        {"slow", AlbumArtFixture::Behaviour::Slow},
        {"close-mid-reply", AlbumArtFixture::Behaviour::CloseMidReply},
        {"redirect", AlbumArtFixture::Behaviour::Redirect},
        {"redirect-to", AlbumArtFixture::Behaviour::RedirectTo},
        {"chunked", AlbumArtFixture::Behaviour::Chunked},
        {"truncated", AlbumArtFixture::Behaviour::Truncated},
        {"binary", AlbumArtFixture::Behaviour::Binary}};
    // The lambda fills Options one option at a time. It returns false for an unknown option, and
    // also for a known one whose value does not parse.
    return tv::test::runStandIn<AlbumArtFixture>(
        argc, argv, "album-art-fixture", kUsage,
        [&](const std::string& option, const std::string& value, AlbumArtFixture::Options& options) {
            // A malformed song text falls through to the final else, just like an unknown option.
            if (option == "--song" && catalogEntry(value))
                options.catalog.push_back(*catalogEntry(value));
            else if (option == "--behaviour" && behaviours.count(value))
                options.behaviour = behaviours.at(value);
            else if (option == "--location")
                options.location = value;
            else
                return false;
            return true;
        });
}
