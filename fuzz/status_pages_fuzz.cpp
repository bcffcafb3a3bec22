// The streaming servers' answers: the old status page, Shoutcast 2's
// statistics, Icecast's status-json.xsl and its metadata answer.
#include "streams/server_feedback.h"
#include "streams/stream_status.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    tv::readStatusPage(reply);
    tv::readShoutcast2Stats(reply);
    tv::readIcecastStatus(reply, "/stream");
    tv::readIcecastMetadataAnswer(reply);
    return 0;
}
