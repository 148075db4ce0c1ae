// Checks a player screenshot against the project description it was built from: every pixel must be
// the background colour of the main data's camera, as an RGB565 surface stores it.
// Usage: check-screenshot <screenshot.png> <project.json>; exit status 0 when it matches, 1 when not.
#include <nlohmann/json.hpp>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// One step of a 5- or 6-bit channel widened to 8 bits is about 8; a surface may round or truncate.
constexpr int kTolerance = 9;

// The background colour of the first camera of mainData (where level 0 lives).
bool ReadBackground(const std::string& path, float rgb[3], std::string& error)
{
    std::ifstream stream(path);
    const nlohmann::json project = nlohmann::json::parse(stream, nullptr, false);
    if (project.is_discarded() || !project.contains("files"))
    {
        error = path + " is not a project description";
        return false;
    }
    for (const nlohmann::json& file : project["files"])
    {
        if (file.value("file", "") != "mainData")
            continue;
        for (const nlohmann::json& object : file.value("objects", nlohmann::json::array()))
        {
            if (object.value("class", "") != "Camera")
                continue;
            const nlohmann::json fields = object.value("fields", nlohmann::json::object());
            const nlohmann::json colour = fields.value("m_BackGroundColor", nlohmann::json());
            const char* const names[3] = {"r", "g", "b"};
            for (int channel = 0; channel < 3; ++channel)
            {
                const nlohmann::json& value =
                    colour.is_array() ? colour.at(channel) : colour.at(names[channel]);
                rgb[channel] = value.get<float>();
            }
            return true;
        }
    }
    error = path + ": mainData has no camera with a background colour";
    return false;
}

// The 8-bit value a channel of `bits` bits shows for the colour value.
int Quantise(float value, int bits)
{
    const int levels = (1 << bits) - 1;
    const float clamped = value < 0 ? 0 : (value > 1 ? 1 : value);
    const int stored = static_cast<int>(std::lround(clamped * static_cast<float>(levels)));
    return (stored * 255 + levels / 2) / levels;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: check-screenshot <screenshot.png> <project.json>\n");
        return 2;
    }
    float background[3] = {};
    std::string error;
    if (!ReadBackground(argv[2], background, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const int expected[3] = {Quantise(background[0], 5), Quantise(background[1], 6),
                             Quantise(background[2], 5)};

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, argv[1]))
    {
        std::fprintf(stderr, "%s is not a readable PNG\n", argv[1]);
        return 1;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) || png.width == 0 || png.height == 0)
    {
        std::fprintf(stderr, "%s cannot be decoded\n", argv[1]);
        return 1;
    }
    size_t wrong = 0;
    const size_t pixels = static_cast<size_t>(png.width) * png.height;
    for (size_t pixel = 0; pixel < pixels; ++pixel)
    {
        bool matches = true;
        for (int channel = 0; channel < 3; ++channel)
            matches = matches && std::abs(rgba[pixel * 4 + channel] - expected[channel]) <= kTolerance;
        if (!matches && wrong++ == 0)
            std::fprintf(stderr, "pixel (%zu, %zu) is (%d, %d, %d), expected (%d, %d, %d) within %d\n",
                         pixel % png.width, pixel / png.width, rgba[pixel * 4], rgba[pixel * 4 + 1],
                         rgba[pixel * 4 + 2], expected[0], expected[1], expected[2], kTolerance);
    }
    if (wrong != 0)
    {
        std::fprintf(stderr, "%zu of %zu pixels differ from the background\n", wrong, pixels);
        return 1;
    }
    std::printf("%ux%u pixels of (%d, %d, %d)\n", png.width, png.height, expected[0], expected[1],
                expected[2]);
    return 0;
}
