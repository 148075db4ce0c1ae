/*
 * Turns PNG files into packed RGBA pixels and back through libpng's simplified API, and shrinks
 * and compares such pictures. The functions keep no state between calls but share one layout:
 * channel c of pixel (x, y) is at (y * width + x) * 4 + c.
 */
#include "tests/Support/PictureCompare.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>

bool ReadPicture(const std::string& path, Picture& picture)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Set before the buffer is sized: PNG_IMAGE_SIZE depends on the format, and the final read
    // converts the file's pixels to it.
    png.format = PNG_FORMAT_RGBA;
    picture.width = static_cast<int>(png.width);
    picture.height = static_cast<int>(png.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

bool WritePicture(const std::string& path, const Picture& picture)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(picture.width);
    png.height = static_cast<png_uint_32>(picture.height);
    png.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&png, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

Picture Downscaled(const Picture& picture, int factor)
{
    Picture small;
    if (factor < 1)
        return small;
    small.width = picture.width / factor;
    small.height = picture.height / factor;
    small.rgba.resize(static_cast<size_t>(small.width) * small.height * 4);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int dy = 0; dy < factor; ++dy)
                {
                    // Counted in rows of the large picture: with width 10 and factor 4, y = 1 and
                    // dy = 2 give row 6, which begins at pixel 60.
                    const size_t row = (static_cast<size_t>(y) * factor + dy) * picture.width;
                    for (int dx = 0; dx < factor; ++dx)
                        sum += picture.rgba[(row + static_cast<size_t>(x) * factor + dx) * 4 + c];
                }
                // The mean is rounded down: 10, 20, 30 and 41 sum to 101 and give 25.
                small.rgba[(static_cast<size_t>(y) * small.width + x) * 4 + c] =
                    static_cast<unsigned char>(sum / (factor * factor));
            }
    return small;
}

PictureDifference ComparePictures(const Picture& a, const Picture& b, int tolerance)
{
    PictureDifference difference;
    // The byte counts must agree too, since the loop below indexes b by the size of a.
    difference.sameSize = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
    if (!difference.sameSize)
        return difference;
    difference.values = a.rgba.size();
    for (size_t i = 0; i < a.rgba.size(); ++i)
    {
        const int off = std::abs(a.rgba[i] - b.rgba[i]);
        difference.largest = std::max(difference.largest, off);
        // A difference equal to the tolerance passes: with 12, a 12 is not counted and a 13 is.
        difference.differing += off > tolerance ? 1 : 0;
    }
    return difference;
}
