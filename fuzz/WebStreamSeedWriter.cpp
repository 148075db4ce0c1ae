// Writes the web-stream fuzzer's seeds into the folder given: small streams made by the data builder's
// writer (one file, several files over two levels, an empty directory, a level table with a level of
// 0 bytes, and a body that claims far more than it carries).
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
bool Save(const std::string& folder, const char* name, const std::vector<uint8_t>& stream)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    return static_cast<bool>(out);
}

bool Write(const std::string& folder, const char* name, const std::vector<WebStreamFile>& files,
           const std::vector<size_t>& levels)
{
    std::vector<uint8_t> stream;
    std::string error;
    if (!WriteWebStream(files, levels, stream, error))
    {
        std::fprintf(stderr, "web_stream_seed_writer: %s: %s\n", name, error.c_str());
        return false;
    }
    return Save(folder, name, stream);
}

// Rewrites the body's claimed decompressed size (little-endian, after the 5 property bytes that follow
// the header, whose size is the header's sixth field).
bool ClaimMore(std::vector<uint8_t>& stream, uint32_t claimed)
{
    const size_t sizeAt = 9 + 4 + 2 + 4 + 4;
    if (stream.size() < sizeAt + 4)
        return false;
    const uint32_t headerSize = (uint32_t(stream[sizeAt]) << 24) | (uint32_t(stream[sizeAt + 1]) << 16) |
                                (uint32_t(stream[sizeAt + 2]) << 8) | uint32_t(stream[sizeAt + 3]);
    if (stream.size() < size_t(headerSize) + 13)
        return false;
    for (int i = 0; i < 4; ++i)
        stream[headerSize + 5 + i] = static_cast<uint8_t>(claimed >> (8 * i));
    return true;
}

std::vector<uint8_t> Text(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = argv[1];
    std::vector<uint8_t> counting(3000);
    for (size_t i = 0; i < counting.size(); ++i)
        counting[i] = static_cast<uint8_t>(i * 7);
    bool ok = Write(folder, "one-file.stream", {{"CAB-main", Text("a small serialized file")}}, {});
    ok &= Write(folder, "two-levels.stream",
                {{"level0", Text("first level")}, {"level1", counting}, {"sharedassets1.assets", Text("x")}},
                {1, 3});
    ok &= Write(folder, "empty.stream", {}, {});
    // Refused forms near the accepted ones: a level needing no bytes, and a claimed size of 200 MB over a
    // body of a few bytes.
    std::vector<uint8_t> stream;
    std::string error;
    const std::vector<uint8_t> directory = {0, 0, 0, 0};
    ok &=
        WriteWebStreamFromBody(directory, {0, 4}, stream, error) && Save(folder, "zero-level.stream", stream);
    ok &= WriteWebStream({{"CAB-main", Text("a small serialized file")}}, {}, stream, error) &&
          ClaimMore(stream, 200000000) && Save(folder, "large-claim.stream", stream);
    return ok ? 0 : 1;
}
