// libFuzzer target for compressed web streams: the input is a download. It is fed to a QueltWebStream
// in pieces (the decompression thread, the header, the LZMA decoder, the memory blocks, the publishing
// of the directory), and its body straight to the memory back end with the directory read after each
// half; every published file's bytes are then read out of the blocks. Nothing may crash, read out of
// bounds or hit undefined behaviour. Inputs that declare more than 1 MiB of decompressed data are
// passed over (the back end allocates all blocks at once; that is the stream's contract, not a fault).
// A stream that decodes is then extracted as an asset bundle: its files registered with the persistent
// manager, every asset of the bundle's container and its main asset loaded, and the bundle unloaded
// with its objects, so that each input starts with no file registered.
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/QueltWebStream.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BuilderStartup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr uint32_t kLargestTotal = 1u << 20;

// The body's declared decompressed size, or 0 when it cannot be read.
uint32_t DeclaredTotal(const uint8_t* body, size_t size)
{
    if (size < 13)
        return 0;
    return uint32_t(body[5]) | (uint32_t(body[6]) << 8) | (uint32_t(body[7]) << 16) |
           (uint32_t(body[8]) << 24);
}

void StartOnce()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    InitializeDataBuilderEngine();
    new PathNamePersistentManager(0, 2);
    // Refusals are logged on every run; keep the fuzzer's output readable.
    static FILE* s_Null = std::fopen("/dev/null", "w");
    if (s_Null != nullptr)
        SetConsoleFile(s_Null);
}

void UseAsBundle(QueltWebStream& stream)
{
    AssetBundle* bundle = ExtractAssetBundle(&stream, "fuzz");
    if (bundle == nullptr)
        return;
    const AssetBundle::Range all = bundle->GetAll();
    for (auto entry = all.first; entry != all.second; ++entry)
    {
        Object* asset = entry->second.asset; // loads it from the registered files
        (void)asset;
    }
    Object* main = bundle->GetMainAsset().asset;
    (void)main;
    UnloadAssetBundleFiles(*bundle, true);
}

void ReadFiles(const CompressedFileStreamMemory& memory)
{
    std::vector<uint8_t> bytes;
    for (const auto& entry : memory.GetFiles())
    {
        const CompressedFileStream::Data& data = entry.second;
        if (data.end < static_cast<uint32_t>(data.start))
            __builtin_trap();
        bytes.resize(data.end - static_cast<uint32_t>(data.start));
        memory.Read(static_cast<uint32_t>(data.start), bytes.data(), bytes.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartOnce();
    QueltWebStreamHeader header;
    const StreamHeaderResult result = ParseStreamHeader(header, data, data + size);
    if (result == kStreamHeaderComplete && header.headerSize <= size &&
        DeclaredTotal(data + header.headerSize, size - header.headerSize) <= kLargestTotal)
    {
        QueltWebStream* stream = new QueltWebStream(nullptr, 0);
        stream->Retain();
        const size_t piece = 1 + size / 3;
        for (size_t at = 0; at < size; at += piece)
        {
            const size_t length = std::min(piece, size - at);
            stream->FeedDownloadData(data + at, length, at + length == size);
        }
        stream->WaitForThreadDecompression();
        if (stream->GetError() == nullptr)
        {
            ReadFiles(static_cast<CompressedFileStreamMemory&>(stream->GetFileStream()));
            UseAsBundle(*stream);
        }
        stream->Release();
    }

    // The body decoder alone, the input read as a body.
    if (DeclaredTotal(data, size) <= kLargestTotal)
    {
        CompressedFileStreamMemory memory;
        const size_t half = size / 2;
        memory.Feed(data, half);
        memory.LoadFiles(true);
        ReadFiles(memory);
        memory.Feed(data + half, size - half);
        memory.LoadFiles(false);
        ReadFiles(memory);
    }
    return 0;
}
