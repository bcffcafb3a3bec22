// The loopback stand-in for the old album-art XML web service as a program:
// prints the port it listens on, then serves until it is sent SIGTERM or SIGINT.
#include "album_art_fixture.h"

#include <iostream>
#include <map>
#include <optional>
#include <string>

namespace {

void usage()
{
    std::cerr << "usage: album-art-fixture [--port N] [--song \"Artist|Title|Album\"]...\n"
                 "                         [--behaviour answer|refuse|silent|slow|close-mid-reply|redirect|\n"
                 "                                      redirect-to|chunked|truncated|binary]\n"
                 "                         [--location TEXT] [--slow-ms N] [--record FILE]\n"
                 "  --port 0 (the default) takes a free port; the port is printed on the first line.\n"
                 "  --song adds a song to the catalog; give it once per song.\n"
                 "  --location TEXT is what redirect-to sends, as it stands.\n"
                 "  --record FILE appends every request line taken to FILE.\n";
}

// "Artist|Title|Album": the album takes whatever follows the second bar.
std::optional<tv::test::AlbumArtEntry> catalogEntry(const std::string& text)
{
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
    AlbumArtFixture::Options options;
    std::string recordFile;
    const auto number = [](const std::string& option, const std::string& text) {
        return tv::test::wholeNumberOption("album-art-fixture", option, text);
    };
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
        else if (option == "--song" && catalogEntry(value))
            options.catalog.push_back(*catalogEntry(value));
        else if (option == "--behaviour" && behaviours.count(value))
            options.behaviour = behaviours.at(value);
        else if (option == "--location")
            options.location = value;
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
        AlbumArtFixture fixture(options);
        if (!recordFile.empty())
            fixture.setRequestObserver(tv::test::recordingTo(recordFile));
        std::cout << fixture.port() << std::endl;
        tv::test::waitForStopSignal();
    } catch (const std::exception& failure) {
        std::cerr << "album-art-fixture: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
