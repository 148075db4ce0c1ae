// Writes the texture decoder fuzzer's seed corpus: for every format one small level in the fuzzer's
// input layout (format index, width - 1, height - 1, destination width - 1, destination height - 1,
// then pixel data) whose bytes follow a plain ramp, so that the blocks decode to varied colours.
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const int kFormatCount = 17;
    const int kSizes[][2] = {{8, 8}, {5, 3}};
    int written = 0;
    for (int format = 0; format < kFormatCount; ++format)
    {
        for (const auto& size : kSizes)
        {
            std::vector<unsigned char> bytes = {
                static_cast<unsigned char>(format), static_cast<unsigned char>(size[0] - 1),
                static_cast<unsigned char>(size[1] - 1), static_cast<unsigned char>(size[0] - 1),
                static_cast<unsigned char>(size[1] - 1)};
            // Enough for the largest format (16 bytes a pixel) at this size.
            for (int i = 0; i < size[0] * size[1] * 16; ++i)
                bytes.push_back(static_cast<unsigned char>(i * 37 + format * 11));
            const std::string path =
                std::string(argv[1]) + "/seed-" + std::to_string(format) + "-" + std::to_string(size[0]);
            FILE* file = std::fopen(path.c_str(), "wb");
            if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
                return 1;
            }
            std::fclose(file);
            ++written;
        }
    }
    return written > 0 ? 0 : 1;
}
