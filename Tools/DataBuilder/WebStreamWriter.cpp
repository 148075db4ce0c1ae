/*
 * Packs named files into one LZMA-compressed stream behind an uncompressed header. WriteWebStream
 * lays the files out with BuildWebStreamBody, works out how many body bytes each level needs, and
 * passes both to WriteWebStreamFromBody, which compresses the body and puts the header in front.
 * File offsets and level sizes both start from DirectorySize, so that function has to agree byte
 * for byte with the directory BuildWebStreamBody writes.
 */
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <cstdlib>
#include <lzma/LzmaEnc.h>

namespace
{
// Most significant byte first, whatever the host's byte order: 258 becomes 0, 0, 1, 2.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutString(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void* SzAlloc(void*, size_t size)
{
    return std::malloc(size);
}

void SzFree(void*, void* address)
{
    std::free(address);
}

// Four bytes for the file count, then per file the name, its terminating zero and two 32-bit
// numbers. Files "a" and "b" give 4 + 10 + 10 = 24.
size_t DirectorySize(const std::vector<WebStreamFile>& files)
{
    size_t size = 4;
    for (const WebStreamFile& file : files)
        size += file.name.size() + 1 + 8;
    return size;
}
} // namespace

std::vector<uint8_t> BuildWebStreamBody(const std::vector<WebStreamFile>& files)
{
    std::vector<uint8_t> body;
    PutU32(body, static_cast<uint32_t>(files.size()));
    // Offsets count from the start of the body, so the first file begins right after the
    // directory. With files "a" of 10 bytes and "b" of 20, the offsets are 24 and 34.
    uint32_t offset = static_cast<uint32_t>(DirectorySize(files));
    for (const WebStreamFile& file : files)
    {
        PutString(body, file.name);
        PutU32(body, offset);
        PutU32(body, static_cast<uint32_t>(file.bytes.size()));
        offset += static_cast<uint32_t>(file.bytes.size());
    }
    for (const WebStreamFile& file : files)
        body.insert(body.end(), file.bytes.begin(), file.bytes.end());
    return body;
}

bool WriteWebStream(const std::vector<WebStreamFile>& files, const std::vector<size_t>& levelEnds,
                    std::vector<uint8_t>& out, std::string& error)
{
    const std::vector<uint8_t> body = BuildWebStreamBody(files);

    // The level table: bytes needed up to the end of each level's last file.
    std::vector<uint32_t> needed;
    uint32_t end = static_cast<uint32_t>(DirectorySize(files));
    // Not reset between levels, so the sizes are cumulative. Each level end is a file count: for
    // the files above, ends of 1 and 2 give 34 and 54.
    size_t file = 0;
    for (size_t levelEnd : levelEnds)
    {
        for (; file < levelEnd && file < files.size(); ++file)
            end += static_cast<uint32_t>(files[file].bytes.size());
        needed.push_back(end);
    }
    if (needed.empty())
        needed.push_back(static_cast<uint32_t>(body.size()));
    return WriteWebStreamFromBody(body, needed, out, error);
}

bool WriteWebStreamFromBody(const std::vector<uint8_t>& body, const std::vector<uint32_t>& needed,
                            std::vector<uint8_t>& out, std::string& error)
{
    CLzmaEncProps properties;
    LzmaEncProps_Init(&properties);
    properties.level = 5;
    ISzAlloc allocator = {&SzAlloc, &SzFree};
    // Data that does not compress grows a little, hence the margin. The encoder takes the capacity
    // from `compressedSize` and replaces it with the length written.
    std::vector<uint8_t> compressed(body.size() + body.size() / 3 + 1024);
    SizeT compressedSize = compressed.size();
    uint8_t encodedProperties[LZMA_PROPS_SIZE];
    SizeT propertiesSize = LZMA_PROPS_SIZE;
    if (LzmaEncode(compressed.data(), &compressedSize, body.data(), body.size(), &properties,
                   encodedProperties, &propertiesSize, 0, nullptr, &allocator, &allocator) != SZ_OK)
    {
        error = "the LZMA encoder failed";
        return false;
    }

    std::vector<uint8_t> header;
    PutString(header, "QueltWeb");
    PutU32(header, 2); // stream version: the last field is present
    PutString(header, "1");
    PutString(header, "1.0");
    PutU32(header, 0);
    // The header's length is known only once its last field is written, so a zero holds the place
    // and is overwritten below in the same byte order as PutU32.
    const size_t headerSizeAt = header.size();
    PutU32(header, 0);
    PutU32(header, static_cast<uint32_t>(needed.size()));
    PutU32(header, static_cast<uint32_t>(needed.size()));
    for (uint32_t bytes : needed)
    {
        PutU32(header, 0);
        PutU32(header, bytes);
    }
    PutU32(header, 0);
    const uint32_t headerSize = static_cast<uint32_t>(header.size());
    for (int i = 0; i < 4; ++i)
        header[headerSizeAt + i] = uint8_t(headerSize >> (24 - 8 * i));

    // Properties, 64-bit size and data follow each other as in an .lzma file. The encoder was told
    // to write no end mark, so a reader needs the size to know where to stop.
    out = header;
    out.insert(out.end(), encodedProperties, encodedProperties + LZMA_PROPS_SIZE);
    // The real decompressed size, 8 bytes little-endian.
    const uint64_t size = body.size();
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), compressed.begin(), compressed.begin() + compressedSize);
    return true;
}
