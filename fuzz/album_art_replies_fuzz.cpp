// The album-art services' answers: the shop's XML, iTunes' and MusicBrainz's
// JSON, the cover-art archive's listing.
#include "album_art/amazon_reply.h"
#include "album_art/itunes_reply.h"
#include "album_art/musicbrainz_reply.h"
#include "album_art/song_match.h"
#include "net/url_encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    std::string link, medium, large;
    tv::ParseAmazonReply(reply, link, medium, large);
    tv::readItunesReply(reply, "Beyonc\xE9", "Halo");
    tv::readMatchingReleases(reply, "Sigur R\xC3\xB3s", "Hoppipolla");
    tv::readHasFrontCover(reply);
    tv::foldForMatch(reply);
    tv::isWebUrl(reply);
    return 0;
}
