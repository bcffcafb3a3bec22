// What Rivendell's PAD service may send: the stream cut into documents, each read for a machine.
#include "input/pad_update.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tv::PadFrames frames;
    // In two reads, split where the first byte says.
    const std::size_t split = size == 0 ? 0 : data[0] % size;
    for (const std::string_view read : {bytes.substr(0, split), bytes.substr(split)})
        for (const std::string& document : frames.feed(read))
            tv::readPadUpdate(document, {1, size % 2 == 0});
    return 0;
}
