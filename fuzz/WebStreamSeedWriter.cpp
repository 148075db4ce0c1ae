// Writes the web-stream fuzzer's seeds into the folder given: small streams made by the data builder's
// writer (one file, several files over two levels, an empty directory).
#include "Tools/DataBuilder/WebStreamWriter.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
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
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    return static_cast<bool>(out);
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
    return ok ? 0 : 1;
}
