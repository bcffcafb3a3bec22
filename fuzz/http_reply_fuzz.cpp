// What a web server sends back: completeness, status, body (chunked or not),
// and the album-art service's redirect.
#include "album_art/amazon_reply.h"
#include "net/http_message.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    tv::isCompleteResponse(reply);
    tv::httpStatus(reply);
    tv::httpBody(reply);
    tv::holdsLastChunkLine(reply);
    if (const std::optional<std::string> location = tv::locationHeader(reply))
        tv::followableRedirect(*location);
    return 0;
}
