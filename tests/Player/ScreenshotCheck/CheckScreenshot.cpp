// Checks a player screenshot against a small reference picture: the screenshot, averaged down over
// square blocks of `factor` pixels, must have the reference's size and differ from it by more than a
// small tolerance in at most 1 % of the channel values.
// Usage: check-screenshot <screenshot.png> <reference.png> <factor>; exit status 0 when it matches,
// 1 when not, 2 for a wrong command line.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// llvmpipe draws the same bytes run to run; the tolerance allows for rounding on another Mesa.
constexpr int kTolerance = 12;

struct Picture
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;
};

bool Read(const char* path, Picture& picture)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path))
        return false;
    png.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(png));
    picture.width = png.width;
    picture.height = png.height;
    return png_image_finish_read(&png, nullptr, picture.rgba.data(), 0, nullptr) && png.width != 0 &&
           png.height != 0;
}

Picture Downscaled(const Picture& full, unsigned factor)
{
    Picture small;
    small.width = full.width / factor;
    small.height = full.height / factor;
    small.rgba.resize(static_cast<size_t>(small.width) * small.height * 4);
    for (unsigned y = 0; y < small.height; ++y)
        for (unsigned x = 0; x < small.width; ++x)
            for (unsigned channel = 0; channel < 4; ++channel)
            {
                unsigned sum = 0;
                for (unsigned dy = 0; dy < factor; ++dy)
                    for (unsigned dx = 0; dx < factor; ++dx)
                        sum += full.rgba[((static_cast<size_t>(y) * factor + dy) * full.width + x * factor +
                                          dx) *
                                             4 +
                                         channel];
                small.rgba[(static_cast<size_t>(y) * small.width + x) * 4 + channel] =
                    static_cast<unsigned char>(sum / (factor * factor));
            }
    return small;
}
} // namespace

int main(int argc, char** argv)
{
    const int factor = argc == 4 ? std::atoi(argv[3]) : 0;
    if (argc != 4 || factor < 1)
    {
        std::fprintf(stderr, "usage: check-screenshot <screenshot.png> <reference.png> <factor>\n");
        return 2;
    }
    Picture full, reference;
    if (!Read(argv[1], full))
    {
        std::fprintf(stderr, "%s is not a readable PNG\n", argv[1]);
        return 1;
    }
    if (!Read(argv[2], reference))
    {
        std::fprintf(stderr, "%s is not a readable PNG\n", argv[2]);
        return 1;
    }
    const Picture small = Downscaled(full, static_cast<unsigned>(factor));
    if (small.width != reference.width || small.height != reference.height)
    {
        std::fprintf(stderr, "the screenshot is %ux%u (%ux%u downscaled), the reference %ux%u\n", full.width,
                     full.height, small.width, small.height, reference.width, reference.height);
        return 1;
    }
    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < small.rgba.size(); ++i)
    {
        const int difference = std::abs(small.rgba[i] - reference.rgba[i]);
        largest = std::max(largest, difference);
        differing += difference > kTolerance ? 1 : 0;
    }
    if (differing > small.rgba.size() / 100)
    {
        std::fprintf(stderr, "%zu of %zu channel values differ by more than %d (largest %d)\n", differing,
                     small.rgba.size(), kTolerance, largest);
        return 1;
    }
    std::printf("%ux%u matches %s (%zu values off, largest difference %d)\n", full.width, full.height,
                argv[2], differing, largest);
    return 0;
}
