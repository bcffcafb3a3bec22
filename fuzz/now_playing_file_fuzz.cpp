// A now-playing file as another program may leave it, read as text, as JSON and as XML.
#include "input/now_playing_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const tv::NowPlayingLayout layouts[] = {
        {"text", ""},
        {"json", ""},
        {"json", "artist=/now/artist;title=/now/title;duration=/now/duration"},
        {"xml", ""},
        {"xml", "artist=/NowPlaying/Song/Artist;title=/NowPlaying/Song/@title"},
    };
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const tv::NowPlayingLayout& layout : layouts)
        layout.read(bytes);
    return 0;
}
