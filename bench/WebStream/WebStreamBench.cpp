// Decoding a compressed web stream: a 16 MiB body (one file after the directory) written by the data
// builder's writer, fed to a QueltWebStream in 128 KiB pieces as a download would arrive, decoded on the
// stream's thread into its 102400-byte memory blocks; against the same LZMA body decoded by the SDK's
// LzmaDec_DecodeToBuf in one call into one buffer, in the same run. The fastest run of each is kept;
// counters "MB_per_s", "bare_MB_per_s" and "x_bare" (target: within 1.2).
#include "Runtime/Misc/QueltWebStream.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <benchmark/benchmark.h>
#include <lzma/LzmaDec.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr size_t kBodySize = 16u * 1024u * 1024u;
constexpr size_t kPiece = 128u * 1024u;

void* BareAlloc(void*, size_t size)
{
    return std::malloc(size);
}

void BareFree(void*, void* address)
{
    std::free(address);
}

ISzAlloc s_BareAllocator = {&BareAlloc, &BareFree};

// Data that compresses about as well as a level's: short random runs, often repeated from nearby.
std::vector<uint8_t> Contents(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345u;
    size_t at = 0;
    while (at < size)
    {
        state = state * 1664525u + 1013904223u;
        const size_t run = std::min<size_t>(size - at, 16 + (state >> 27));
        if (at > 4096 && (state & 3u) != 0)
        {
            const size_t from = at - 1 - ((state >> 8) % 4096);
            for (size_t i = 0; i < run; ++i)
                bytes[at + i] = bytes[from + i];
        }
        else
        {
            for (size_t i = 0; i < run; ++i)
            {
                state = state * 1664525u + 1013904223u;
                bytes[at + i] = static_cast<uint8_t>(state >> 24);
            }
        }
        at += run;
    }
    return bytes;
}

struct Fixture
{
    std::vector<uint8_t> download;
    size_t bodyStart = 0;
    uint32_t decompressedSize = 0;
    std::string error;

    Fixture()
    {
        const std::string name = "CAB-bench";
        // The directory: count, the name and its 0, offset and size.
        const size_t directory = 4 + name.size() + 1 + 8;
        std::vector<WebStreamFile> files = {{name, Contents(kBodySize - directory)}};
        if (!WriteWebStream(files, {}, download, error))
            return;
        QueltWebStream* stream = new QueltWebStream(nullptr, 0);
        stream->Retain();
        stream->FeedDownloadData(download.data(), download.size(), true);
        stream->WaitForThreadDecompression();
        if (stream->GetError() != nullptr)
            error = stream->GetError();
        bodyStart = stream->GetHeader().headerSize;
        decompressedSize = stream->GetFileStream().GetTotalSize();
        stream->Release();
    }
};

const Fixture& GetFixture()
{
    static const Fixture fixture;
    return fixture;
}

double StreamDecode(const Fixture& fixture)
{
    const auto start = std::chrono::steady_clock::now();
    QueltWebStream* stream = new QueltWebStream(nullptr, 0);
    stream->Retain();
    const std::vector<uint8_t>& download = fixture.download;
    for (size_t at = 0; at < download.size(); at += kPiece)
    {
        const size_t length = std::min(kPiece, download.size() - at);
        stream->FeedDownloadData(download.data() + at, length, at + length == download.size());
    }
    stream->WaitForThreadDecompression();
    const auto end = std::chrono::steady_clock::now();
    if (stream->GetError() != nullptr ||
        stream->GetFileStream().GetDecompressed() != fixture.decompressedSize)
        std::abort();
    stream->Release();
    return std::chrono::duration<double>(end - start).count();
}

double BareDecode(const Fixture& fixture, std::vector<uint8_t>& out)
{
    const uint8_t* body = fixture.download.data() + fixture.bodyStart;
    const size_t bodySize = fixture.download.size() - fixture.bodyStart;
    const size_t headerBytes = LZMA_PROPS_SIZE + 8;
    const auto start = std::chrono::steady_clock::now();
    CLzmaDec decoder;
    LzmaDec_Construct(&decoder);
    if (LzmaDec_Allocate(&decoder, body, LZMA_PROPS_SIZE, &s_BareAllocator) != SZ_OK)
        std::abort();
    LzmaDec_Init(&decoder);
    SizeT outSize = out.size();
    SizeT inSize = bodySize - headerBytes;
    ELzmaStatus status;
    const SRes result = LzmaDec_DecodeToBuf(&decoder, out.data(), &outSize, body + headerBytes, &inSize,
                                            LZMA_FINISH_END, &status);
    LzmaDec_Free(&decoder, &s_BareAllocator);
    const auto end = std::chrono::steady_clock::now();
    if (result != SZ_OK || outSize != out.size())
        std::abort();
    return std::chrono::duration<double>(end - start).count();
}

void BM_DecodeStreamInPieces(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    std::vector<uint8_t> out(fixture.decompressedSize);
    double streamBest = 1e30, bareBest = 1e30;
    for (auto _ : state)
    {
        const double stream = StreamDecode(fixture);
        streamBest = std::min(streamBest, stream);
        bareBest = std::min(bareBest, BareDecode(fixture, out));
        state.SetIterationTime(stream);
    }
    const double megabytes = fixture.decompressedSize / (1024.0 * 1024.0);
    state.counters["MB_per_s"] = megabytes / streamBest;
    state.counters["bare_MB_per_s"] = megabytes / bareBest;
    state.counters["x_bare"] = streamBest / bareBest;
}
} // namespace

BENCHMARK(BM_DecodeStreamInPieces)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
