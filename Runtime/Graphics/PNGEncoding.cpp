/*
 * Encodes an image as a PNG in two stages: a conversion copy in RGB24 or RGBA32, then libpng
 * writing that copy through a callback that appends to the caller's vector. The file variant
 * encodes in memory first and touches the disk only when that succeeded.
 */
#include "Runtime/Graphics/PNGEncoding.h"
#include "Runtime/Utilities/File.h"

#include <csetjmp>
#include <png.h>

namespace
{
void PngWriteToMemoryFunc(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The bytes already lie in the vector. Passing a function at all matters: for a null one libpng
// falls back on its own flush, which expects a stdio file.
void PngWriteFlushFunc(png_structp) {}

// Writes the converted image; false when libpng reports an error. Kept apart from the conversion so
// that no object with a destructor lives across the library's long jump.
bool WritePNG(const ImageReference& converted, bool rgb, std::vector<uint8_t>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A failing libpng call below jumps back here, so both structs are released in this one place.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &PngWriteToMemoryFunc, &PngWriteFlushFunc);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, converted.GetWidth(), converted.GetHeight(), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = converted.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, converted.GetRowPtr(row));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool ConvertImageToPNGBuffer(const ImageReference& image, std::vector<uint8_t>& out)
{
    out.clear();
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetImageData() == nullptr)
        return false;
    out.reserve(4096);
    const bool rgb = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565;
    Image converted(image.GetWidth(), image.GetHeight(), rgb ? kTexFormatRGB24 : kTexFormatRGBA32);
    converted.BlitImage(image, ImageReference::kBlitCopy);
    // After a failure `out` can still hold the start of a file, so callers must go by the result.
    const bool written = WritePNG(converted, rgb, out);
    return written && !out.empty();
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    std::vector<uint8_t> file;
    // The size is passed on as an int; anything above 0x7FFFFFFF would not fit the cast.
    if (!ConvertImageToPNGBuffer(image, file) || file.size() > 0x7FFFFFFFu)
        return false;
    return WriteBytesToFile(file.data(), (int)file.size(), path);
}
