#include "album_art_fixture.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace tv::test {
namespace {

using Behaviour = AlbumArtFixture::Behaviour;

// replyTo strips this prefix before matching the search path, so "/redirected/onca/xml3" still
// counts as a search once its first 11 characters are dropped.
constexpr std::string_view kRedirected = "/redirected";
constexpr std::size_t kBinarySize = 5 * 1024 * 1024;

// Behaviours that act on the connection go to the server. Those that only change the reply's text
// leave it answering normally. A chunked reply has no Content-Length, so the server is told to
// keep the connection open.
LoopbackHttpFixture::Behaviour serverBehaviour(Behaviour behaviour)
{
    using Server = LoopbackHttpFixture::Behaviour;
    switch (behaviour) {
    case Behaviour::Refuse:
        return Server::Refuse;
    case Behaviour::Silent:
        return Server::Silent;
    case Behaviour::Slow:
        return Server::Slow;
    case Behaviour::CloseMidReply:
        return Server::CloseMidReply;
    case Behaviour::Chunked:
        return Server::KeepOpen;
    case Behaviour::Answer:
    case Behaviour::Redirect:
    case Behaviour::RedirectTo:
    case Behaviour::Truncated:
    case Behaviour::Binary:
        break;
    }
    return Server::Answer;
}

// gmtime_r fills a local std::tm, so building a reply on the server's thread touches no shared
// static result.
std::string httpDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

std::string headLines(const std::string& status)
{
    return "HTTP/1.1 " + status + "\r\nServer: trackvane-album-art-fixture\r\nDate: " + httpDate() + "\r\n";
}

// Chunked, the body goes in three chunks at most and ends with the "0" line and a blank line.
std::string message(const std::string& status, const std::string& contentType, const std::string& body, bool chunked)
{
    std::string out = headLines(status) + "Content-Type: " + contentType + "\r\n";
    if (!chunked)
        return out + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    out += "Transfer-Encoding: chunked\r\n\r\n";
    // Rounding up lets three pieces cover the body: a 10-byte body gives chunks of 4, 4 and 2. An
    // empty body gives a piece of 0 and no chunk at all, only the last-chunk line.
    const std::size_t piece = (body.size() + 2) / 3;
    for (std::size_t start = 0; start < body.size(); start += piece) {
        const std::string chunk = body.substr(start, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        out += size + chunk + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Location comes last: the client takes the third line from the end of the reply.
std::string redirect(const std::string& location)
{
    return headLines("302 MovedTemporarily") + "Content-Length: 0\r\nLocation: " + location + "\r\n\r\n";
}

// An 8 by 8 record: the image's codes are 3 bits wide, and a clear code before every
// two pixels keeps them so, which spares an encoder of its own.
std::string picture()
{
    std::string gif = "GIF89a";
    gif += std::string{8, 0, 8, 0, '\xF1', 0, 0};                              // screen, 4-colour table
    gif += std::string{'\xF4', '\xF0', '\xE6', 0x20, 0x20, 0x20, '\xC8', 0x30, 0x30, 0, 0, 0};
    gif += std::string{0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0, 2};                     // image, minimum code size 2
    // With minimum code size 2, the clear code is 4, the end code is 5, and codes start 3 bits
    // wide.
    constexpr unsigned kClear = 4;
    constexpr unsigned kEnd = 5;
    std::string data;
    unsigned bits = 0;
    unsigned pending = 0;
    // Packs each 3-bit code least significant bit first and writes out a byte whenever 8 bits are
    // waiting. Leftover bits stay in pending for the next code.
    const auto put = [&](unsigned code) {
        pending |= code << bits;
        for (bits += 3; bits >= 8; bits -= 8) {
            data += static_cast<char>(pending & 0xFF);
            pending >>= 8;
        }
    };
    for (int pixel = 0; pixel < 64; ++pixel) {
        // dx and dy take the odd values from -7 to 7, measured from the centre. Pixel 27 (row 3,
        // column 3) has dx = dy = -1 and distance 2, so it gets colour 2; a corner pixel has
        // distance 98 and gets colour 0.
        const int dx = 2 * (pixel % 8) - 7;
        const int dy = 2 * (pixel / 8) - 7;
        const int distance = dx * dx + dy * dy;
        if (pixel % 2 == 0)
            put(kClear);
        put(distance <= 4 ? 2 : distance <= 50 ? 1 : 0);
    }
    put(kEnd);
    // 97 codes of 3 bits make 291 bits, which is 36 whole bytes plus 3 bits; this last byte
    // carries those 3 bits.
    if (bits > 0)
        data += static_cast<char>(pending & 0xFF);
    // The 37 data bytes fit one sub-block, headed by its length byte. The zero byte ends the image
    // data and ';' ends the file.
    gif += static_cast<char>(data.size()) + data + '\0' + ';';
    return gif;
}

// No byte is '0', so no line of it is the last-chunk line on which the client stops reading.
std::string binaryBytes()
{
    // A linear congruential step from a fixed seed, so every call yields the same bytes.
    std::string bytes(kBinarySize, '\0');
    std::uint32_t state = 2025;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
        if (byte == '0')
            byte = '1';
    }
    return bytes;
}

bool sameText(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The album's letters and digits, as the made-up product number and picture names.
std::string slugOf(std::string_view album)
{
    // "Blue Train 2" becomes "BLUETRAIN2". An album with no letters or digits falls back to a
    // fixed slug.
    std::string slug;
    for (const unsigned char c : album)
        if (std::isalnum(c))
            slug += static_cast<char>(std::toupper(c));
    return slug.empty() ? "ALBUM" : slug;
}

} // namespace

// m_server is built last, so the catalog, location and behaviour already exist by the time its
// thread can call replyTo through the lambda.
AlbumArtFixture::AlbumArtFixture(Options options)
    : m_catalog(std::move(options.catalog)), m_location(std::move(options.location)),
      m_behaviour(options.behaviour),
      m_server([this](const std::string& head) { return replyTo(head); }, options.port,
               serverBehaviour(options.behaviour), options.slowMs)
{
}

// Only m_behaviour is guarded, since replyTo reads it on the server's thread. The lock is released
// before the server is told.
void AlbumArtFixture::setBehaviour(Behaviour behaviour, int slowMs)
{
    {
        const std::lock_guard lock(m_mutex);
        m_behaviour = behaviour;
    }
    m_server.setBehaviour(serverBehaviour(behaviour), slowMs);
}

int AlbumArtFixture::searches() const
{
    const std::lock_guard lock(m_mutex);
    return m_searches;
}

std::string AlbumArtFixture::replyTo(const std::string& head)
{
    // Copied once under the lock, so a whole reply follows one behaviour even if setBehaviour runs
    // meanwhile.
    Behaviour behaviour;
    {
        const std::lock_guard lock(m_mutex);
        behaviour = m_behaviour;
    }
    const bool chunked = behaviour == Behaviour::Chunked;
    const std::optional<GetTarget> target = getTarget(head);
    if (!target)
        return message("400 Bad Request", "text/plain", "Bad request\r\n", chunked);
    if (target->path.starts_with("/images/"))
        return message("200 OK", "image/gif", picture(), chunked);
    const bool redirected = target->path.starts_with(kRedirected);
    if (target->path.substr(redirected ? kRedirected.size() : 0) != "/onca/xml3")
        return message("404 Not Found", "text/plain", "Not found\r\n", chunked);
    // Only the first leg redirects. The request that comes back under /redirected is answered, so
    // the redirect cannot loop.
    if (!redirected && behaviour == Behaviour::Redirect)
        return redirect("http://127.0.0.1:" + std::to_string(port()) + std::string(kRedirected) + "/onca/xml3?" +
                        target->query);
    if (!redirected && behaviour == Behaviour::RedirectTo)
        return redirect(m_location);

    {
        // Counted after the redirect checks, so a redirected search is counted once, on its second
        // leg.
        const std::lock_guard lock(m_mutex);
        ++m_searches;
    }
    if (behaviour == Behaviour::Binary)
        return message("200 OK", "application/octet-stream", binaryBytes(), false);
    const std::string body = searchAnswer(target->query);
    std::string reply = message("200 OK", "text/xml", body, chunked);
    // The body ends the reply, so cutting half the body's length off the end keeps the head: a
    // 200-byte body loses its last 100 bytes.
    if (behaviour == Behaviour::Truncated)
        reply.resize(reply.size() - body.size() / 2);
    return reply;
}

std::string AlbumArtFixture::searchAnswer(const std::string& query) const
{
    // operator[] inserts an empty value for a missing parameter, so a search without ArtistSearch
    // matches only an entry whose artist is empty.
    std::map<std::string, std::string> parameters = queryParameters(query);
    const std::string artist = parameters["ArtistSearch"];
    const auto title = parameters.find("TitleSearch");
    // find_if takes the first match, so without TitleSearch the artist's first song in catalog
    // order answers.
    const auto entry = std::ranges::find_if(m_catalog, [&](const AlbumArtEntry& e) {
        return sameText(e.artist, artist) && (title == parameters.end() || sameText(e.title, title->second));
    });

    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProductInfo>\n";
    if (entry == m_catalog.end())
        return document + "<ErrorMsg>There are no exact matches for the search.</ErrorMsg>\n</ProductInfo>\n";

    const std::string site = "http://127.0.0.1:" + std::to_string(port());
    const std::string slug = slugOf(entry->album);
    // A verbatim address goes into the XML as it stands, without markupEscaped.
    const auto imageUrl = [&](const std::optional<std::string>& verbatim, const char* size) {
        return verbatim.value_or(site + "/images/" + slug + "." + size + ".jpg");
    };
    document += "<Details url=\"" +
                entry->detailsUrl.value_or(site + "/exec/obidos/ASIN/B000" + slug + "/ref=nosim/trackvane-21?dev-t=" +
                                           parameters["dev-t"] + "%26camp=2025%26link_code=xm2") +
                "\">\n<ProductName>" + markupEscaped(entry->album) + "</ProductName>\n";
    document += "<ImageUrlSmall>" + imageUrl(entry->smallUrl, "THUMBZZZ") + "</ImageUrlSmall>\n";
    if (entry->medium)
        document += "<ImageUrlMedium>" + imageUrl(entry->mediumUrl, "MZZZZZZZ") + "</ImageUrlMedium>\n";
    if (entry->large)
        document += "<ImageUrlLarge>" + imageUrl(entry->largeUrl, "LZZZZZZZ") + "</ImageUrlLarge>\n";
    return document + "</Details>\n</ProductInfo>\n";
}

} // namespace tv::test
