// Compressed web streams written by the data builder's writer, decoded through the stream's own thread
// and the memory back end, whole and in pieces, and the refusals of damaged ones.
#include "Runtime/Misc/CompressedFileStream.h"
#include "Runtime/Misc/QueltWebStream.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Bytes that compress a little but not to nothing.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>((state >> 24) & 0x3F);
    }
    return bytes;
}

std::vector<WebStreamFile> SampleFiles()
{
    // The second file crosses block boundaries (102400 bytes each).
    return {{"CAB-first", Pattern(1000, 1)}, {"CAB-second", Pattern(250000, 2)}, {"empty", {}}};
}

std::vector<uint8_t> Stream(const std::vector<WebStreamFile>& files, const std::vector<size_t>& levels = {})
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteWebStream(files, levels, out, error)) << error;
    return out;
}

std::vector<uint8_t> StreamFromBody(const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteWebStreamFromBody(body, {static_cast<uint32_t>(body.size())}, out, error)) << error;
    return out;
}

// Feeds the download in pieces of `piece` bytes, then waits for the decoder; answers the stream (one
// reference, the caller releases).
QueltWebStream* Decode(const std::vector<uint8_t>& download, size_t piece)
{
    QueltWebStream* stream = new QueltWebStream(nullptr, 0);
    stream->Retain();
    for (size_t at = 0; at < download.size(); at += piece)
    {
        const size_t length = std::min(piece, download.size() - at);
        stream->FeedDownloadData(download.data() + at, length, at + length == download.size());
    }
    if (download.empty())
        stream->FeedDownloadData(nullptr, 0, true);
    stream->WaitForThreadDecompression();
    return stream;
}

std::string ErrorOf(const std::vector<uint8_t>& download)
{
    QueltWebStream* stream = Decode(download, 4096);
    const char* error = stream->GetError();
    const std::string text = error != nullptr ? error : "";
    stream->Release();
    return text;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}
} // namespace

TEST(WebStream, FilesReadBackWhateverPiecesTheDownloadArrivesIn)
{
    const std::vector<WebStreamFile> files = SampleFiles();
    const std::vector<uint8_t> download = Stream(files);
    for (size_t piece : {size_t(1) << 20, size_t(131072), size_t(4093), size_t(97)})
    {
        QueltWebStream* stream = Decode(download, piece);
        ASSERT_EQ(stream->GetError(), nullptr) << stream->GetError();
        EXPECT_EQ(stream->GetLoadedLevels(), 1);
        CompressedFileStreamMemory& memory =
            static_cast<CompressedFileStreamMemory&>(stream->GetFileStream());
        EXPECT_EQ(memory.GetFiles().size(), files.size()) << piece;
        // 250000 + 1000 + the directory: three blocks of 102400.
        EXPECT_EQ(memory.GetBlockCount(), memory.GetTotalSize() / 102400 + 1);
        for (const WebStreamFile& file : files)
        {
            auto found = memory.GetFiles().find(file.name);
            ASSERT_NE(found, memory.GetFiles().end()) << file.name;
            ASSERT_EQ(found->second.end - found->second.start, file.bytes.size()) << file.name;
            std::vector<uint8_t> bytes(file.bytes.size());
            memory.Read(static_cast<uint32_t>(found->second.start), bytes.data(), bytes.size());
            EXPECT_EQ(bytes, file.bytes) << file.name << " in pieces of " << piece;
        }
        stream->Release();
    }
    EXPECT_EQ(QueltWebStream::GetStreamCount(), 0);
}

// Properties that claim a 4 GiB dictionary: the decoder takes one of the data's size and decodes alike.
TEST(WebStream, ADictionaryClaimLargerThanTheDataDecodesAlike)
{
    const std::vector<WebStreamFile> files = SampleFiles();
    std::vector<uint8_t> download = Stream(files);
    QueltWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, download.data(), download.data() + download.size()),
              kStreamHeaderComplete);
    std::memset(&download[header.headerSize + 1], 0xFF, 4);
    QueltWebStream* stream = Decode(download, 131072);
    EXPECT_EQ(stream->GetError(), nullptr);
    EXPECT_EQ(stream->GetFileStream().GetFiles().size(), files.size());
    stream->Release();
}

// A file joins the directory only once all its bytes are decoded.
TEST(WebStream, AFileIsListedOnlyOnceItsBytesAreDecoded)
{
    const std::vector<WebStreamFile> files = SampleFiles();
    const std::vector<uint8_t> download = Stream(files, {1, 3});
    QueltWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, download.data(), download.data() + download.size()),
              kStreamHeaderComplete);
    ASSERT_EQ(header.levels.size(), 2u);
    const std::vector<uint8_t> body(download.begin() + header.headerSize, download.end());

    CompressedFileStreamMemory memory;
    // A few compressed bytes decode the directory and the small first file, not the large one.
    size_t fed = 0;
    while (memory.GetDecompressed() < header.levels[0].second && fed < body.size())
    {
        memory.Feed(body.data() + fed, 64);
        fed += 64;
    }
    ASSERT_LT(memory.GetDecompressed(), memory.GetTotalSize());
    ASSERT_TRUE(memory.LoadFiles(false));
    EXPECT_EQ(memory.GetFiles().count("CAB-first"), 1u);
    EXPECT_EQ(memory.GetFiles().count("CAB-second"), 0u);
    memory.Feed(body.data() + fed, body.size() - fed);
    EXPECT_EQ(memory.GetDecompressed(), memory.GetTotalSize());
    ASSERT_TRUE(memory.LoadFiles(false));
    EXPECT_EQ(memory.GetFiles().size(), 3u);
}

// The data a body claims is not allocated: blocks come as the decoded bytes reach them, so a body that
// claims 100 MB and carries a few hundred bytes holds a few blocks when it fails.
TEST(WebStream, ABodyClaimingMoreThanItCarriesAllocatesOnlyWhatIsDecoded)
{
    std::vector<uint8_t> download = Stream(SampleFiles());
    QueltWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, download.data(), download.data() + download.size()),
              kStreamHeaderComplete);
    const uint32_t claimed = 100000000;
    for (int i = 0; i < 4; ++i)
        download[header.headerSize + 5 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    download.resize(header.headerSize + 13 + 300);
    QueltWebStream* stream = Decode(download, 4096);
    EXPECT_STREQ(stream->GetError(), "Bad file length.");
    const CompressedFileStreamMemory& memory =
        static_cast<CompressedFileStreamMemory&>(stream->GetFileStream());
    ASSERT_EQ(memory.GetTotalSize(), claimed);
    size_t allocated = 0;
    for (size_t i = 0; i < memory.GetBlockCount(); ++i)
        allocated += memory.GetBlocks()[i] != nullptr ? 1 : 0;
    EXPECT_GE(allocated, 1u);
    EXPECT_LE(allocated, 3u) << "blocks for what was decoded, not for the claim";
    stream->Release();
}

TEST(WebStream, DamagedStreamsFailWithTheirConstantText)
{
    const std::vector<uint8_t> good = Stream(SampleFiles());
    QueltWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, good.data(), good.data() + good.size()), kStreamHeaderComplete);
    const size_t body = header.headerSize;

    std::vector<uint8_t> cut(good.begin(), good.end() - 100);
    std::vector<uint8_t> shortBody(good.begin(), good.begin() + body + 12);
    std::vector<uint8_t> badProperties = good;
    badProperties[body] = 0xFF;
    // The encoder's "unknown" size (all ones) and any size past 32 bits: refused before allocating.
    std::vector<uint8_t> unknownSize = good;
    std::memset(&unknownSize[body + 5], 0xFF, 8);
    std::vector<uint8_t> largeSize = good;
    largeSize[body + 9] = 1;
    // A header larger than the first 131072-byte buffer.
    const uint32_t hugeHeader = 200000;
    std::vector<uint8_t> largeHeader = good;
    {
        // The header size is the sixth field: after "QueltWeb\0", the version, "1\0", "1.0\0" and a u32.
        const size_t at = 9 + 4 + 2 + 4 + 4;
        for (int i = 0; i < 4; ++i)
            largeHeader[at + i] = static_cast<uint8_t>(hugeHeader >> (24 - 8 * i));
        largeHeader.resize(300000, 0);
    }

    // Directories with an entry that wraps past 32 bits, or that lies past the data.
    std::vector<uint8_t> wrapping;
    PutU32(wrapping, 1);
    wrapping.insert(wrapping.end(), {'x', 0});
    PutU32(wrapping, 0xFFFFFFF0u);
    PutU32(wrapping, 0x20);
    wrapping.resize(64, 7);
    std::vector<uint8_t> pastEnd;
    PutU32(pastEnd, 1);
    pastEnd.insert(pastEnd.end(), {'x', 0});
    PutU32(pastEnd, 14);
    PutU32(pastEnd, 100);
    pastEnd.resize(64, 7);
    std::vector<uint8_t> unterminated;
    PutU32(unterminated, 1);
    unterminated.insert(unterminated.end(), 40, 'x');

    std::vector<uint8_t> zeroLevel;
    {
        const std::vector<uint8_t> directoryOnly = []
        {
            std::vector<uint8_t> body;
            PutU32(body, 0);
            return body;
        }();
        std::string error;
        EXPECT_TRUE(WriteWebStreamFromBody(directoryOnly, {0, 4}, zeroLevel, error)) << error;
    }
    std::vector<uint8_t> pastLimit = good;
    {
        const uint32_t claimed = CompressedFileStream::kDefaultMaxTotalSize + 1;
        for (int i = 0; i < 4; ++i)
            pastLimit[body + 5 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    }

    const char* properties = "Invalid Quelt Web File (Couldn't Decode Properties).";
    const char* directory = "Invalid Quelt Web File (Can't read Directory).";
    struct Case
    {
        const char* what;
        std::vector<uint8_t> download;
        std::string error;
    } cases[] = {
        {"cut short", cut, "Bad file length."},
        {"body under 13 bytes", shortBody, properties},
        {"bad properties", badProperties, properties},
        {"unknown size", unknownSize, properties},
        {"size past 32 bits", largeSize, properties},
        {"header past the first buffer", largeHeader, "Invalid Quelt Web File (Can't parse header)."},
        // A level needing no bytes would be published before anything is decoded, with no files.
        {"a level of 0 bytes", zeroLevel, "Invalid Quelt Web File (Can't parse header)."},
        // Past the setting's limit (here its default): refused before anything is allocated.
        {"a claim past the limit", pastLimit, CompressedFileStream::kTooLargeError},
        {"entry wrapping", StreamFromBody(wrapping), directory},
        {"entry past the data", StreamFromBody(pastEnd), directory},
        {"name without its end", StreamFromBody(unterminated), directory},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.download), c.error) << c.what;
    EXPECT_EQ(QueltWebStream::GetStreamCount(), 0);

    // Names that would leave the bundle's folder or stand for a shipped data file: the directory is
    // refused (a bundle's "mainData" would shadow the game's own).
    const std::string refusedNames[] = {"",
                                        ".",
                                        "..",
                                        "a/b",
                                        "..\\up",
                                        "mainData",
                                        "mainData.resS",
                                        "level3",
                                        "sharedassets0.assets",
                                        "quelt default resources"};
    for (const std::string& name : refusedNames)
    {
        std::vector<uint8_t> body;
        PutU32(body, 1);
        body.insert(body.end(), name.begin(), name.end());
        body.push_back(0);
        const uint32_t offset = static_cast<uint32_t>(body.size() + 8);
        PutU32(body, offset);
        PutU32(body, 4);
        body.resize(offset + 4, 7);
        EXPECT_EQ(ErrorOf(StreamFromBody(body)), directory) << "[" << name << "]";
    }
    for (const char* name : {"CAB-first", "BuildPlayer-Harbor", "levelx", "mainDatum"})
        EXPECT_TRUE(IsBundleFileNameAllowed(name)) << name;
    EXPECT_EQ(QueltWebStream::GetStreamCount(), 0);
}

TEST(WebStream, HeaderParseTellsStreamsFromPlainData)
{
    const std::vector<uint8_t> good = Stream(SampleFiles());
    QueltWebStreamHeader header;
    ASSERT_EQ(ParseStreamHeader(header, good.data(), good.data() + good.size()), kStreamHeaderComplete);
    EXPECT_EQ(header.streamVersion, 2u);

    const std::string plain = "<html>not a stream</html>";
    const std::vector<uint8_t> version1 = [&]
    {
        std::vector<uint8_t> v(good.begin(), good.begin() + header.headerSize);
        v[9 + 3] = 1; // stream version 1: no last field, so the header reads 4 bytes short of its size
        return v;
    }();
    std::vector<uint8_t> tooManyNeeded(good.begin(), good.begin() + header.headerSize);
    tooManyNeeded[9 + 4 + 2 + 4 + 4 + 4 + 3] = 9; // levels needed 9 of 1

    struct Case
    {
        const char* what;
        std::vector<uint8_t> data;
        StreamHeaderResult expected;
    } cases[] = {
        {"plain data", std::vector<uint8_t>(plain.begin(), plain.end()), kNotAStream},
        {"the signature's start", std::vector<uint8_t>(good.begin(), good.begin() + 5),
         kStreamHeaderNeedsMoreData},
        {"half the header", std::vector<uint8_t>(good.begin(), good.begin() + header.headerSize / 2),
         kStreamHeaderNeedsMoreData},
        {"the whole header", std::vector<uint8_t>(good.begin(), good.begin() + header.headerSize),
         kStreamHeaderComplete},
        {"version 1", version1, kStreamHeaderComplete},
        {"more levels needed than listed", tooManyNeeded, kNotAStream},
    };
    for (const Case& c : cases)
    {
        QueltWebStreamHeader parsed;
        EXPECT_EQ(ParseStreamHeader(parsed, c.data.data(), c.data.data() + c.data.size()), c.expected)
            << c.what;
    }
    QueltWebStreamHeader parsed;
    ParseStreamHeader(parsed, version1.data(), version1.data() + version1.size());
    EXPECT_EQ(parsed.field10, 0u);
}
