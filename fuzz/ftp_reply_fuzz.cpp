// An FTP server's control connection, arriving in pieces of any size, and
// the passive reply's address.
#include "ftp/ftp_reply.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    tv::FtpReplyReader reader;
    while (input.remaining_bytes() > 0) {
        const std::size_t piece = input.ConsumeIntegralInRange<std::size_t>(1, 64);
        reader.feed(input.ConsumeBytesAsString(piece));
        while (const std::optional<tv::FtpReply> reply = reader.next()) {
            if (const std::optional<std::string_view> list = tv::pasvAddressList(reply->text))
                tv::parsePasvAddress(*list);
        }
    }
    return 0;
}
