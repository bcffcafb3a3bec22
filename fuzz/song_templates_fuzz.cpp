// The webhooks' address and body templates, with songs from the input.
#include "net/url_encoding.h"
#include "targets/song_template.h"
#include "targets/webhooks.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const tv::SongValues song{input.ConsumeRandomLengthString(40), input.ConsumeRandomLengthString(40),
                              input.ConsumeRandomLengthString(80)};
    tv::WebhookSettings webhook;
    webhook.method = input.ConsumeBool() ? "POST" : "GET";
    webhook.bodyType = input.ConsumeBool() ? "form" : "json";
    webhook.user = input.ConsumeRandomLengthString(20);
    webhook.url = input.ConsumeRandomLengthString(200);
    webhook.body = input.ConsumeRemainingBytesAsString();
    for (const tv::Escaping escaping : {tv::Escaping::Query, tv::Escaping::Json, tv::Escaping::Form})
        tv::expandTemplate(webhook.body, song, escaping);
    tv::isWebUrl(webhook.url);
    tv::Webhooks::buildRequest(webhook, song);
    return 0;
}
