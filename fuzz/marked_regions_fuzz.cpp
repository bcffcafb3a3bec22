// A station's page with the marker rewritten between its pairs: page, marker
// and region all from the input.
#include "web/marked_regions.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string marker = input.ConsumeRandomLengthString(40);
    const std::string region = input.ConsumeRandomLengthString(200);
    const std::string page = input.ConsumeRemainingBytesAsString();
    tv::replaceMarkedRegions(page, marker, region);
    tv::countMarkers(page, marker);
    return 0;
}
