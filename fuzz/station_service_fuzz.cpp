// The station service's two answers to an update: the song submission's and
// the listener figures', through the service client itself.
#include "live365/live365.h"
#include "net/http_client.h"
#include "shell/window_context.h"

#include "fake_platform.h"
#include "temp_folder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr int kPort = 4365;

struct Service {
    Service()
    {
        platform.network.listen("127.0.0.1", kPort, peer);
        platform.settings.values["365Host"] = "127.0.0.1:" + std::to_string(kPort);
        live365.Live365UserName = "station";
        live365.Live365Password = "secret";
    }

    tv::test::TempFolder folder;
    tv::test::FakePlatform platform;
    tv::WindowContext window{platform.services, folder.path()};
    tv::HttpClient http{window};
    tv::Live365 live365{window, http};
    tv::test::ScriptedPeer peer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Service service;
    FuzzedDataProvider input(data, size);
    service.peer.script.clear();
    service.peer.requests.clear();
    service.peer.answer(input.ConsumeRandomLengthString(4096));
    service.peer.answer(input.ConsumeRemainingBytesAsString());
    service.live365.Live365Update("Nora Vale - Harbour Lights");
    service.window.ui.lstHistory.clear();
    return 0;
}
