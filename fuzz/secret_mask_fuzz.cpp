// Outside text on its way to the log, with secrets from the input: whatever
// the text holds, no secret stands in what is left of it.
#include "shell/secret_mask.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::string> held;
    for (int n = input.ConsumeIntegralInRange(0, 4); n > 0; --n)
        held.push_back(input.ConsumeRandomLengthString(24));
    const std::string text = input.ConsumeRemainingBytesAsString();
    const std::string masked = tv::maskSecrets(text, {held.begin(), held.end()});
    // The mask's own stars could complete a secret that holds some.
    for (const std::string& secret : held)
        if (secret.size() >= tv::kShortestMaskedSecret && secret.find('*') == std::string::npos &&
            masked.find(secret) != std::string::npos)
            __builtin_trap();
    return 0;
}
