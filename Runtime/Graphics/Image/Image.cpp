/*
 * Reads, writes, converts and copies pixels held in plain memory. ImageReference is a view that
 * does not own its pixels, Image adds a malloc'ed buffer, and both hand blits, flips and clears to
 * the pixel operations by way of a PixelRect. The free functions below work on raw data pointers:
 * single-pixel reads wrap or clamp their coordinates, while block reads and writes reject a
 * rectangle that leaves the image. DXT data can be read, by decoding whole 4x4 blocks, but pixel
 * writes take only the four uncompressed formats.
 */
#include "Runtime/Graphics/Image/Image.h"

#include "Runtime/Graphics/Image/ImageOperations.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Image/Image";
const char* const kReadFormatError =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT";
const char* const kWriteFormatError =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";

// Describes the same memory to the pixel operations; no pixels are copied, so writes through the
// rectangle land in the image.
PixelRect ToPixelRect(const ImageReference& image)
{
    PixelRect rect;
    rect.format = GetProphecyPixelFormat(image.GetFormat());
    rect.width = image.GetWidth();
    rect.height = image.GetHeight();
    rect.rowBytes = image.GetRowBytes();
    rect.data = image.GetImageData();
    return rect;
}

bool IsDXT(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Bytes per 4x4 block. Anything other than DXT1 counts as 16, so callers test IsDXT first.
int DXTBlockBytes(TextureFormat format)
{
    return format == kTexFormatDXT1 ? 8 : 16;
}

bool IsReadableUncompressed(TextureFormat format)
{
    return format == kTexFormatARGB32 || format == kTexFormatRGBA32 || format == kTexFormatRGB24 ||
           format == kTexFormatAlpha8;
}

// One pixel of an uncompressed readable format (the caller checked the format).
ColorRGBA32 ReadUncompressed(const uint8_t* p, TextureFormat format)
{
    switch (format)
    {
    case kTexFormatARGB32:
        // Alpha comes first in memory for this format, so it is taken from p[0] and the colour
        // from the three bytes after it.
        return ColorRGBA32(p[1], p[2], p[3], p[0]);
    case kTexFormatRGBA32:
        return ColorRGBA32(p[0], p[1], p[2], p[3]);
    case kTexFormatRGB24:
        return ColorRGBA32(p[0], p[1], p[2], 255);
    default: // Alpha8
        // Alpha8 stores no colour, so it reads as white with the stored alpha.
        return ColorRGBA32(255, 255, 255, p[0]);
    }
}

// The default branch treats any other format as Alpha8, so the caller must have checked
// IsReadableUncompressed. RGB24 drops the alpha and Alpha8 keeps nothing else.
void WriteUncompressed(uint8_t* p, TextureFormat format, const ColorRGBAf& color)
{
    const ColorRGBA32 c(color);
    switch (format)
    {
    case kTexFormatARGB32:
        p[0] = c.a;
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
        break;
    case kTexFormatRGBA32:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
        break;
    case kTexFormatRGB24:
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        break;
    default: // Alpha8
        p[0] = c.a;
        break;
    }
}

ColorRGBA32 ReadDXTPixel(const uint8_t* data, int width, TextureFormat format, int x, int y)
{
    // An image narrower than 4 pixels still stores one whole block per row; without the max, width
    // 2 would give 0 blocks.
    const int blocksPerRow = std::max(width, 4) / 4;
    // Finds the block, then the pixel inside it. For DXT1 at width 16, pixel (6, 5) lies in block
    // 1 + 1 * 4 = 5, at byte 40, and is entry 1 * 4 + 2 = 6 of the decoded block.
    const size_t block = (size_t)(x / 4 + (y / 4) * blocksPerRow) * DXTBlockBytes(format);
    uint8_t pixels[16][4];
    DecodeDXTBlock(format, data + block, pixels);
    const uint8_t* p = pixels[(y % 4) * 4 + (x % 4)];
    return ColorRGBA32(p[0], p[1], p[2], p[3]);
}

// How GetImagePixelBlock reports a rectangle that leaves the image: the last violated bound wins.
bool CheckRectangle(int x, int y, int blockWidth, int blockHeight, int width, int height)
{
    // The empty message doubles as the success flag: it stays empty unless one of the checks below
    // writes to it.
    char message[128] = {0};
    if (x < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d < 0)", y);
    // Widened to 64 bits so that a huge x plus width cannot overflow and slip past the check. A
    // rectangle may end exactly at the edge: 56 + 8 passes in a 64-pixel image.
    if ((int64_t)x + blockWidth > width)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", x,
                      blockWidth, width);
    if ((int64_t)y + blockHeight > height)
        std::snprintf(message, sizeof(message), "Texture rectangle is out of bounds (%d + %d > %d)", y,
                      blockHeight, height);
    if (message[0] == 0)
        return true;
    QUELT_LOG(message, kSourceFile, kLogModeError);
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Views

ImageReference::ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes),
      m_Image(CheckImageFormatValid(width, height, format) ? static_cast<uint8_t*>(data) : nullptr)
{
}

void ImageReference::BlitImage(const ImageReference& source, BlitMode mode)
{
    // A view built with an invalid size or format holds null pixels, so a blit from or to it does
    // nothing.
    if (!m_Image || !source.m_Image)
        return;
    // The cast relies on BlitMode and PixelBlitMode giving the same numbers to the same modes.
    BlitPixels(ToPixelRect(*this), ToPixelRect(source), (PixelBlitMode)mode);
}

void ImageReference::FlipImageY()
{
    if (m_Image)
        FlipPixelRows(ToPixelRect(*this));
}

void ImageReference::ClearImage(const ColorRGBA32& color, ClearMode mode)
{
    if (!m_Image)
        return;
    // Packs blue into the lowest byte and alpha into the highest: r 0x11, g 0x22, b 0x33, a 0x44
    // becomes 0x44112233.
    const uint32_t word =
        (uint32_t)color.b | ((uint32_t)color.g << 8) | ((uint32_t)color.r << 16) | ((uint32_t)color.a << 24);
    ClearPixels(ToPixelRect(*this), word, mode);
}

// The result is a view into the same pixels, so it must not outlive them. A view without pixels
// gives an empty one that carries just the format.
ImageReference ImageReference::ClipImage(int x, int y, int width, int height) const
{
    ImageReference clipped;
    clipped.m_Format = m_Format;
    if (!m_Image)
        return clipped;
    x = std::clamp(x, 0, m_Width);
    y = std::clamp(y, 0, m_Height);
    // The end is cut to the image before the start is subtracted: at width 64, x = 60 with width
    // 10 leaves 64 - 60 = 4. Negative sizes become 0.
    clipped.m_Width = std::max((int)std::min<int64_t>((int64_t)x + width, m_Width) - x, 0);
    clipped.m_Height = std::max((int)std::min<int64_t>((int64_t)y + height, m_Height) - y, 0);
    // Keeps the parent's row pitch, since stepping to the next row of the clipped view still has
    // to skip the parent's whole row.
    clipped.m_RowBytes = m_RowBytes;
    clipped.m_Image = m_Image + (size_t)x * GetBytesFromTextureFormat(m_Format) + (size_t)y * m_RowBytes;
    return clipped;
}

namespace
{
uint8_t* AllocateImageBuffer(int width, int height, TextureFormat format)
{
    if (!CheckImageFormatValid(width, height, format))
        return nullptr;
    // Room for one pixel more than the image holds: 4x4 RGBA32 takes (16 + 1) * 4 = 68 bytes. The
    // 64-bit product cannot wrap before the limit below is tested.
    const uint64_t bytes =
        ((uint64_t)width * (uint64_t)height + 1) * (uint64_t)GetBytesFromTextureFormat(format);
    if (bytes > (uint64_t)std::numeric_limits<int>::max())
        return nullptr;
    // The memory is uninitialised and belongs to the caller, who must release it with free, as
    // Image does.
    return static_cast<uint8_t*>(std::malloc((size_t)bytes));
}
} // namespace

Image::Image(int width, int height, TextureFormat format)
{
    m_Format = format;
    m_Width = width;
    m_Height = height;
    m_RowBytes = GetRowBytesFromWidthAndFormat(width, format);
    // Can be null for a bad format, an oversized image or lack of memory, while the size fields
    // keep the requested values; check the data pointer, not the size.
    m_Image = AllocateImageBuffer(width, height, format);
}

Image::~Image()
{
    std::free(m_Image);
}

void Image::ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                          BlitMode mode)
{
    // The new buffer is filled before the old one is freed, so `source` may be a view of this
    // image's own pixels. If allocation fails the blit does nothing, the old pixels are still
    // freed, and the image ends up with the new size and null data.
    uint8_t* buffer = AllocateImageBuffer(width, height, format);
    const int rowBytes = GetRowBytesFromWidthAndFormat(width, format);
    ImageReference target(width, height, rowBytes, format, buffer);
    target.BlitImage(source, mode);
    std::free(m_Image);
    m_Image = buffer;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = rowBytes;
}

void Image::ReformatImage(int width, int height, TextureFormat format, BlitMode mode)
{
    if (!NeedsReformat(width, height, format))
        return;
    // The source must survive until the blit is done: blit from a view of the old buffer.
    uint8_t* old = m_Image;
    const ImageReference source(m_Width, m_Height, m_RowBytes, m_Format, old);
    // Detached so that the overload's free acts on null; otherwise the old buffer would be freed
    // there and again below.
    m_Image = nullptr;
    ReformatImage(source, width, height, format, mode);
    std::free(old);
}

// ---------------------------------------------------------------------------------------------
// Pixel access

int RepeatInt(int coordinate, int size)
{
    // A size of 0 would divide by zero in the steps below.
    if (size == 0)
        return 0;
    int64_t c = coordinate;
    // The C++ remainder of a negative number is not positive, so enough whole sizes are added
    // first. For size 4, -9 gives -9 + 4 * (1 + 2) = 3, and -8 gives 4, which the remainder turns
    // into 0. The 64-bit type keeps the most negative int from overflowing.
    if (c < 0)
        c = c + (int64_t)size * (1 - c / size);
    return (int)(c % size);
}

int TextureWrap(int coordinate, int size, int wrapMode)
{
    // Mode 0 repeats and any other value clamps: at size 4, coordinate 5 becomes 1 when repeating
    // and 3 when clamping.
    if (wrapMode == 0)
        return RepeatInt(coordinate, size);
    if (size <= 0 || coordinate < 0)
        return 0;
    return coordinate > size - 1 ? size - 1 : coordinate;
}

ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode,
                          int x, int y)
{
    const ColorRGBA32 white(255, 255, 255, 255);
    // An empty image reads as opaque white without a log entry; an unsupported format gives the
    // same colour but logs an error.
    if (width <= 0 || height <= 0 || !data)
        return white;
    // Afterwards both coordinates lie inside the image, which the reads below rely on because they
    // do no bounds check of their own.
    if (x < 0 || x >= width || y < 0 || y >= height)
    {
        x = TextureWrap(x, width, wrapMode);
        y = TextureWrap(y, height, wrapMode);
    }
    if (IsDXT(format))
        return ReadDXTPixel(data, width, format, x, y);
    if (!IsReadableUncompressed(format))
    {
        QUELT_LOG(kReadFormatError, kSourceFile, kLogModeError);
        return white;
    }
    const int bytes = GetBytesFromTextureFormat(format);
    // Assumes tightly packed rows of width * bytes. Widening y first keeps the offset of a large
    // image from overflowing int.
    return ReadUncompressed(data + ((size_t)y * width + x) * bytes, format);
}

ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format,
                                 int wrapMode, float u, float v)
{
    // No half-texel shift is applied, so whole numbers fall on texels. At width 4, u = 0.5 gives
    // 2.0 and returns texel 2 unblended, while u = 0.6 gives 2.4, a mix of 60% texel 2 and 40%
    // texel 3.
    const float fx = u * (float)width;
    const float fy = v * (float)height;
    // Floor rather than truncation keeps the weights in range below zero: -0.25 becomes texel -1
    // with weight 0.75.
    const float floorX = std::floor(fx);
    const float floorY = std::floor(fy);
    // Coordinates beyond int range (or NaN) cannot name a texel; sample the origin instead.
    const bool finite = std::isfinite(floorX) && std::isfinite(floorY) && std::fabs(floorX) < 1e9f &&
                        std::fabs(floorY) < 1e9f;
    const int ix = finite ? (int)floorX : 0;
    const int iy = finite ? (int)floorY : 0;
    const float tx = finite ? fx - floorX : 0.0f;
    const float ty = finite ? fy - floorY : 0.0f;

    ColorRGBAf samples[4];
    if (IsDXT(format))
    {
        // When all four texels lie inside the image they are fetched as one 2x2 block, written row
        // by row in the same order as the samples below. At the borders each texel goes through
        // GetImagePixel, which applies the wrap mode.
        if (ix >= 0 && ix + 1 < width && iy >= 0 && iy + 1 < height)
            GetImagePixelBlock(data, width, height, format, ix, iy, 2, 2, samples);
        else
        {
            samples[0] = GetImagePixel(data, width, height, format, wrapMode, ix, iy);
            samples[1] = GetImagePixel(data, width, height, format, wrapMode, ix + 1, iy);
            samples[2] = GetImagePixel(data, width, height, format, wrapMode, ix, iy + 1);
            samples[3] = GetImagePixel(data, width, height, format, wrapMode, ix + 1, iy + 1);
        }
    }
    else if (!IsReadableUncompressed(format))
    {
        // Tested here so that a bad format logs one error rather than one for each of the four
        // samples.
        QUELT_LOG(kReadFormatError, kSourceFile, kLogModeError);
        return ColorRGBAf(1, 1, 1, 1);
    }
    else
    {
        samples[0] = GetImagePixel(data, width, height, format, wrapMode, ix, iy);
        samples[1] = GetImagePixel(data, width, height, format, wrapMode, ix + 1, iy);
        samples[2] = GetImagePixel(data, width, height, format, wrapMode, ix, iy + 1);
        samples[3] = GetImagePixel(data, width, height, format, wrapMode, ix + 1, iy + 1);
    }
    // Blends along x within each of the two rows, then along y between them; `bottom` is row iy,
    // the one earlier in memory.
    const ColorRGBAf bottom = Lerp(samples[0], samples[1], tx);
    const ColorRGBAf top = Lerp(samples[2], samples[3], tx);
    return Lerp(bottom, top, ty);
}

bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* out)
{
    // `out` needs room for blockWidth * blockHeight colours, stored row by row. The checks come
    // before the first write, so a false result leaves it untouched.
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        QUELT_LOG("Width and height must be positive", kSourceFile, kLogModeError);
        return false;
    }
    if (!CheckRectangle(x, y, blockWidth, blockHeight, width, height))
        return false;

    if (IsDXT(format))
    {
        const int firstBlockX = x / 4;
        const int firstBlockY = y / 4;
        // Counts the blocks the rectangle touches, not just its size over 4: x = 3 with width 2
        // gives (3 + 2 + 3) / 4 - 0 = 2, because pixels 3 and 4 lie in different blocks.
        const int blocksX = (x + blockWidth + 3) / 4 - firstBlockX;
        const int blocksY = (y + blockHeight + 3) / 4 - firstBlockY;
        const int areaWidth = blocksX * 4;
        const size_t pixels = (size_t)areaWidth * blocksY * 4;
        uint32_t stackArea[500];
        std::vector<uint32_t> heapArea;
        uint32_t* area = stackArea;
        // The stack array holds 500 pixels, or 2000 bytes. A 2x2 read touches at most four blocks,
        // 64 pixels, and stays on the stack; an area of 24x24 pixels needs 2304 bytes and moves to
        // the heap.
        if (pixels * 4 >= 2000)
        {
            heapArea.resize(pixels);
            area = heapArea.data();
        }
        const int blocksPerRow = std::max(width, 4) / 4;
        const int blockBytes = DXTBlockBytes(format);
        for (int by = 0; by < blocksY; ++by)
        {
            for (int bx = 0; bx < blocksX; ++bx)
            {
                const size_t offset =
                    (size_t)((firstBlockX + bx) + (firstBlockY + by) * blocksPerRow) * blockBytes;
                uint8_t decoded[16][4];
                DecodeDXTBlock(format, data + offset, decoded);
                // Places each decoded block at its position in the area, so that the area reads as
                // one ordinary image of areaWidth pixels per row.
                for (int py = 0; py < 4; ++py)
                    for (int px = 0; px < 4; ++px)
                        std::memcpy(&area[(size_t)(by * 4 + py) * areaWidth + bx * 4 + px],
                                    decoded[py * 4 + px], 4);
            }
        }
        for (int row = 0; row < blockHeight; ++row)
        {
            for (int column = 0; column < blockWidth; ++column)
            {
                // The area starts at a block boundary, so the rectangle's offset within its first
                // block is added: x = 6 starts in block 1, at column 6 - 4 = 2.
                const uint32_t word =
                    area[(size_t)(y - firstBlockY * 4 + row) * areaWidth + (x - firstBlockX * 4 + column)];
                ColorRGBA32 c;
                c.SetUInt32(word);
                *out++ = c;
            }
        }
        return true;
    }
    if (!IsReadableUncompressed(format))
    {
        QUELT_LOG(kReadFormatError, kSourceFile, kLogModeError);
        return false;
    }
    const int bytes = GetBytesFromTextureFormat(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        const uint8_t* p = data + ((size_t)(y + row) * width + x) * bytes;
        for (int column = 0; column < blockWidth; ++column, p += bytes)
            *out++ = ReadUncompressed(p, format);
    }
    return true;
}

bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors)
{
    // The checks all come before the first write, so a rejected call leaves the image as it was.
    if (IsAnyCompressedTextureFormat(format))
    {
        QUELT_LOG(kWriteFormatError, kSourceFile, kLogModeError);
        return false;
    }
    if (blockWidth <= 0 || blockHeight <= 0)
    {
        QUELT_LOG("Width and height must be positive", kSourceFile, kLogModeError);
        return false;
    }
    // In 32 bits, 65536 x 65536 would wrap to 0 and pass the array size test; the 64-bit product
    // is compared instead.
    const int64_t needed = (int64_t)blockWidth * blockHeight;
    if (needed > std::numeric_limits<int>::max() || needed > colorCount)
    {
        QUELT_LOG("Array size must be at least width*height", kSourceFile, kLogModeError);
        return false;
    }
    if (x < 0 || y < 0 || (int64_t)x + blockWidth > width || (int64_t)y + blockHeight > height)
    {
        QUELT_LOG("Texture rectangle is out of bounds", kSourceFile, kLogModeError);
        return false;
    }
    // Stops formats that are uncompressed but have no case in WriteUncompressed, which would store
    // them as Alpha8.
    if (!IsReadableUncompressed(format))
    {
        QUELT_LOG(kWriteFormatError, kSourceFile, kLogModeError);
        return false;
    }
    const int bytes = GetBytesFromTextureFormat(format);
    for (int row = 0; row < blockHeight; ++row)
    {
        uint8_t* p = data + ((size_t)(y + row) * width + x) * bytes;
        for (int column = 0; column < blockWidth; ++column, p += bytes)
            WriteUncompressed(p, format, *colors++);
    }
    return true;
}

void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (!image.GetImageData() || width <= 0 || height <= 0)
        return;
    // Unlike the block write, a pixel outside the image is wrapped or clamped onto it instead of
    // being rejected.
    if (x < 0 || x >= width || y < 0 || y >= height)
    {
        x = TextureWrap(x, width, wrapMode);
        y = TextureWrap(y, height, wrapMode);
    }
    const TextureFormat format = image.GetFormat();
    if (!IsReadableUncompressed(format))
    {
        QUELT_LOG(kWriteFormatError, kSourceFile, kLogModeError);
        return;
    }
    // Goes through the view's row pointer, so it also works on clipped or padded images whose rows
    // are not packed.
    WriteUncompressed(image.GetRowPtr(y) + (size_t)x * GetBytesFromTextureFormat(format), format, color);
}

// ---------------------------------------------------------------------------------------------
// Building blocks

void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int bytes = GetBytesFromTextureFormat(image.GetFormat());
    // With no used pixel there is nothing to repeat, and a format without a per-pixel byte size
    // cannot be padded this way.
    if (!image.GetImageData() || usedWidth <= 0 || usedHeight <= 0 || bytes == 0)
        return;
    usedWidth = std::min(usedWidth, width);
    usedHeight = std::min(usedHeight, height);
    // Extends each used row to the right with its last used pixel. With 5x3 used of 8x4, columns 5
    // to 7 take column 4.
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        const uint8_t* last = row + (size_t)(usedWidth - 1) * bytes;
        for (int x = usedWidth; x < width; ++x)
            std::memcpy(row + (size_t)x * bytes, last, bytes);
    }
    // Must follow the column pass: the last used row is copied at full width, so its padded right
    // end fills the corner too.
    const uint8_t* lastRow = image.GetRowPtr(usedHeight - 1);
    for (int y = usedHeight; y < height; ++y)
        std::memcpy(image.GetRowPtr(y), lastRow, (size_t)width * bytes);
}

// The levels lie one after another in `data`, which must have room for the whole chain. For 8x4
// RGBA32 at depth 1, level 1 (4x2) starts at byte 128, level 2 (2x1) at 160 and level 3 (1x1) at
// 168.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format)
{
    const int count = CalculateMipMapCount3D(width, height, depth);
    uint8_t* level = data;
    for (int i = 1; i < count; ++i)
    {
        // A side that has reached 1 stays there while the other keeps halving.
        const int nextWidth = std::max(width / 2, 1);
        const int nextHeight = std::max(height / 2, 1);
        uint8_t* next = level + (size_t)width * height * depth * bytesPerPixel;
        const ImageReference source(width, height, width * bytesPerPixel, format, level);
        ImageReference destination(nextWidth, nextHeight, nextWidth * bytesPerPixel, format, next);
        // Each level is scaled from the one just before it, so the levels have to be made in
        // order.
        destination.BlitImage(source, ImageReference::kBlitBilinearScale);
        level = next;
        width = nextWidth;
        height = nextHeight;
    }
}

void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                             uint8_t* destination, int destinationWidth, int destinationHeight, bool zeroFill)
{
    const int blockBytes = (format == kTexFormatDXT1 || format == kTexFormatETC_RGB4) ? 8 : 16;
    // Partial blocks count as whole ones: a DXT1 row 10 pixels wide has 3 blocks, 24 bytes.
    const size_t sourceRow = (size_t)((sourceWidth + 3) / 4) * blockBytes;
    const size_t destinationRow = (size_t)((destinationWidth + 3) / 4) * blockBytes;
    const int sourceRows = (sourceHeight + 3) / 4;
    const int destinationRows = (destinationHeight + 3) / 4;
    const size_t copied = std::min(sourceRow, destinationRow);
    const int rows = std::min(sourceRows, destinationRows);
    // Copies the overlapping top-left blocks without decoding them. It goes row by row because the
    // two images may have different row sizes.
    for (int row = 0; row < rows; ++row)
    {
        uint8_t* out = destination + row * destinationRow;
        std::memcpy(out, source + row * sourceRow, copied);
        // Clears the rest of a wider destination row; without zeroFill those blocks keep their
        // previous bytes.
        if (zeroFill)
            std::memset(out + copied, 0, destinationRow - copied);
    }
    if (zeroFill && destinationRows > rows)
        std::memset(destination + rows * destinationRow, 0,
                    (size_t)(destinationRows - rows) * destinationRow);
}

void BlitCopyCompressedDXT1ToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight,
                                  uint8_t* destination, int destinationWidth, int destinationHeight)
{
    const int blocksX = (sourceWidth + 3) / 4;
    const int blocksY = (sourceHeight + 3) / 4;
    const int destinationBlocksX = (destinationWidth + 3) / 4;
    const int rows = std::min(blocksY, (destinationHeight + 3) / 4);
    // Only blocks present in both images are written; the rest of a larger destination is left
    // alone.
    const int columns = std::min(blocksX, destinationBlocksX);
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            const uint8_t* in = source + ((size_t)row * blocksX + column) * 8;
            uint8_t* out = destination + ((size_t)row * destinationBlocksX + column) * 16;
            // A DXT5 block is 8 bytes of alpha followed by 8 of colour. All ones sets both alpha
            // endpoints to 255 and each index to 7, which with equal endpoints means 255, so the
            // block is opaque.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, in, 8);
        }
    }
}
