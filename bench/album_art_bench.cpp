// Table builds of 20 recent songs with each album-art provider against the
// loopback stand-ins: the shop's XML service (plain HTTP), iTunes and
// MusicBrainz with the cover-art archive (HTTPS, certificates checked against
// a test authority). Each build runs cold (empty lookup memory) and warm; for
// MusicBrainz the share of the cold build its one-request-a-second rule takes.
// Prints its own figures; wall time on the monotonic clock.
#include "album_art_fixture.h"
#include "main_window/window_parts.h"
#include "album_art/amazon_lookup.h"
#include "album_art/amazon_tables.h"
#include "album_art/picture_pages.h"
#include "net/web_fetch.h"
#include "qt_net_window.h"
#include "test_authority.h"
#include "ftp/ftp_session.h"
#include "ftp/ftp_upload.h"
#include "web_stand_in.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tv;
using namespace tv::test;

// The stand-ins' known songs, then songs no service knows.
const std::vector<std::pair<std::string, std::string>> kSongs = {
    {"Beyonc\xC3\xA9", "Halo"},         {"Sigur R\xC3\xB3s", "Hopp\xC3\xADpolla"},
    {"Mot\xC3\xB6rhead", "Ace of Spades"}, {"Bj\xC3\xB6rk", "J\xC3\xB3ga"},
    {"Daft Punk", "Get Lucky"},           {"Queen", "Bohemian Rhapsody"},
    {"Radiohead", "Creep"},               {"Florence + The Machine", "Dog Days Are Over"},
    {"Depeche Mode", "Halo"},             {"Ace of Base", "The Sign"},
    {"Queen Latifah", "U.N.I.T.Y."},      {"TLC", "Creep"},
};

std::vector<std::string> recentItems()
{
    std::vector<std::string> items;
    for (const auto& [artist, title] : kSongs)
        items.push_back(artist + " - " + title);
    for (int i = static_cast<int>(items.size()) + 1; items.size() < 20; ++i)
        items.push_back("Unsigned Band " + std::to_string(i) + " - Demo Song " + std::to_string(i));
    return items;
}

// The album-art part of the window over real sockets and real time.
struct AlbumArtWindow : QtNetWindow {
    AlbumArtWindow()
    {
        window.ui.chkAmazonEnable.setTicked(true);
        std::filesystem::create_directories(folder.path() / "Amazon");
    }

    // One build of the US table; milliseconds.
    double build(const std::vector<std::string>& items)
    {
        lookup.beginRun();
        const auto start = std::chrono::steady_clock::now();
        tables.CreateAmazonTable(items, false, "Playing Now and Recently:");
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::size_t pictures() const
    {
        std::size_t found = 0;
        for (const cAmazonInfo& info : lookup.AmazonLookups)
            found += info.ImageURL.empty() ? 0 : 1;
        return found;
    }

    FtpSession& ftp = parts.ftp;
    FtpUpload& upload = parts.upload;
    WebFetch& web = parts.web;
    AmazonLookup& lookup = parts.lookup;
    PicturePages& picturePages = parts.picturePages;
    AmazonTables& tables = parts.tables;
};

void measure(const char* provider, AlbumArtWindow& bench, const std::function<std::size_t()>& requests)
{
    const std::vector<std::string> items = recentItems();
    bench.settings.values["AlbumArtProvider"] = provider;
    const double cold = bench.build(items);
    const std::size_t coldRequests = requests();
    const std::size_t found = bench.pictures();
    const double warm = bench.build(items);
    std::printf("%-12s 20 songs: cold %9.1f ms (%2zu requests, %2zu with pictures)   warm %7.2f ms (%zu requests)\n",
                provider, cold, coldRequests, found, warm, requests() - coldRequests);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);

    {
        AlbumArtFixture::Options options;
        for (const auto& [artist, title] : kSongs)
            options.catalog.push_back({artist, title, title + " (album)"});
        AlbumArtFixture shop(options);
        AlbumArtWindow bench;
        const std::string host = "127.0.0.1:" + std::to_string(shop.port());
        bench.settings.values["AmazonUSHost"] = host;
        bench.settings.values["AmazonUKHost"] = host;
        measure("xml3", bench, [&shop] { return shop.requests().size(); });
    }

    const TestAuthority authority;
    WebStandIn::Options options;
    options.tls = authority.good();
    for (const char* provider : {"itunes", "musicbrainz"}) {
        WebStandIn services(options);
        AlbumArtWindow bench;
        bench.settings.values["ExtraCaFile"] = authority.caFile().string();
        const std::string host = "127.0.0.1:" + std::to_string(services.port());
        for (const char* setting : {"ITunesHost", "MusicBrainzHost", "CoverArtHost"})
            bench.settings.values[setting] = host;
        measure(provider, bench, [&services] { return services.requests().size(); });
        if (std::string(provider) == "musicbrainz") {
            std::size_t searches = 0;
            for (const RecordedRequest& request : services.requests())
                searches += request.target.starts_with("/ws/2/") ? 1 : 0;
            std::printf("%-12s one request a second: %zu searches, so at least %zu ms of the cold build is waiting\n",
                        provider, searches, searches > 0 ? (searches - 1) * 1000 : 0);
        }
    }
    return 0;
}
