// The picture-page template with the lookups of a table build.
#include "album_art/picture_template.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<tv::cAmazonInfo> lookups(input.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (tv::cAmazonInfo& lookup : lookups) {
        lookup.ImageURL = input.ConsumeRandomLengthString(60);
        lookup.BiggerImageURL = input.ConsumeRandomLengthString(60);
        lookup.ClickLinkInfo = input.ConsumeRandomLengthString(60);
    }
    tv::fillPictureTemplate(input.ConsumeRemainingBytesAsString(), lookups);
    return 0;
}
