// Reading outside JSON replies of awkward shapes, up to the web client's 2 MB
// reply cap: the reader alone with the iTunes keys, and whole reply readings
// as the album-art lookups make them.
#include "album_art/itunes_reply.h"
#include "album_art/musicbrainz_reply.h"
#include "net/json_reading.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

namespace {

using namespace tv;

// `{"<array>":[item,item,...]}` of about `size` bytes.
std::string arrayReply(std::string_view array, std::string_view item, std::size_t size)
{
    std::string reply = "{\"" + std::string(array) + "\":[";
    while (reply.size() + item.size() + 3 < size) {
        reply += item;
        reply += ',';
    }
    reply += std::string(item) + "]}";
    return reply;
}

std::string emptyObjects(std::size_t size)
{
    return arrayReply("results", "{}", size);
}

std::string emptyArrays(std::size_t size)
{
    return arrayReply("results", "[]", size);
}

std::string numbers(std::size_t size)
{
    return arrayReply("results", "1234567", size);
}

// Results nested 60 levels deep, just inside the depth limit.
std::string deepResults(std::size_t size)
{
    std::string item;
    for (int i = 0; i < 60; ++i)
        item += "{\"trackName\":";
    item += "1";
    item += std::string(60, '}');
    return arrayReply("results", item, size);
}

// One object of distinct keys, none of them read.
std::string manyKeys(std::size_t size)
{
    std::string reply = "{\"results\":[],";
    for (int i = 0; reply.size() < size; ++i)
        reply += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    reply += "\"end\":0}";
    return reply;
}

// One object that names a read key again and again.
std::string repeatedKeys(std::size_t size)
{
    return arrayReply("results", "{\"artistName\":\"A\",\"artistName\":\"B\",\"trackName\":\"T\"}", size);
}

std::string longString(std::size_t size)
{
    return "{\"results\":[{\"artistName\":\"" + std::string(size, 'a') + "\"}]}";
}

// Windows-1252 text, so every byte above 0x7F is made UTF-8 first.
std::string latin1Strings(std::size_t size)
{
    return arrayReply("results", "{\"artistName\":\"Beyonc\xE9 \xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\"}", size);
}

std::string musicBrainzRecordings(std::size_t size)
{
    return arrayReply("recordings",
                      "{\"title\":\"Halo\",\"artist-credit\":[{\"name\":\"Beyonc\xC3\xA9\"}],"
                      "\"releases\":[{\"id\":\"0f0f\"},{\"id\":\"1e1e\"}]}",
                      size);
}

void BM_ParseJson(benchmark::State& state, const std::function<std::string(std::size_t)>& shape)
{
    static constexpr std::array<std::string_view, 5> kKeys{"results", "artistName", "trackName", "artworkUrl100",
                                                           "collectionViewUrl"};
    const std::string reply = shape(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseJson(reply, kKeys));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}

void BM_ItunesReply(benchmark::State& state, const std::function<std::string(std::size_t)>& shape)
{
    const std::string reply = shape(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readItunesReply(reply, "Beyonc\xC3\xA9", "Halo"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}

void BM_MusicBrainzReply(benchmark::State& state, const std::function<std::string(std::size_t)>& shape)
{
    const std::string reply = shape(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readMatchingReleases(reply, "Beyonc\xC3\xA9", "Halo"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(reply.size()));
}

} // namespace

int main(int argc, char** argv)
{
    using Shape = std::function<std::string(std::size_t)>;
    using Bench = void (*)(benchmark::State&, const Shape&);
    const std::array<std::tuple<const char*, Bench, const char*, Shape>, 11> runs{{
        {"BM_ParseJson", BM_ParseJson, "emptyObjects", emptyObjects},
        {"BM_ParseJson", BM_ParseJson, "emptyArrays", emptyArrays},
        {"BM_ParseJson", BM_ParseJson, "numbers", numbers},
        {"BM_ParseJson", BM_ParseJson, "deepResults", deepResults},
        {"BM_ParseJson", BM_ParseJson, "manyKeys", manyKeys},
        {"BM_ParseJson", BM_ParseJson, "repeatedKeys", repeatedKeys},
        {"BM_ParseJson", BM_ParseJson, "longString", longString},
        {"BM_ParseJson", BM_ParseJson, "latin1Strings", latin1Strings},
        {"BM_ItunesReply", BM_ItunesReply, "emptyObjects", emptyObjects},
        {"BM_ItunesReply", BM_ItunesReply, "repeatedKeys", repeatedKeys},
        {"BM_MusicBrainzReply", BM_MusicBrainzReply, "recordings", musicBrainzRecordings},
    }};
    for (const auto& [bench, run, shape, make] : runs)
        benchmark::RegisterBenchmark((std::string(bench) + "/" + shape).c_str(), run, make)
            ->Arg(64 << 10)
            ->Arg(2 << 20)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
