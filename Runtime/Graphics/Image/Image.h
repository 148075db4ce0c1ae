// Pixel-buffer views: `ImageReference` (a non-owning view) and `Image` (a view owning its buffer),
// with blits, flips, clears and clipping, plus pixel access on raw image levels and the building
// blocks textures use (border padding, mip generation, copying block-compressed data).
//
// Rows are stored bottom to top and unpadded; row y starts at data + y x row bytes. A view holds
// data only over the formats 1-8 with a positive size (CheckImageFormatValid); operations on a
// view without data do nothing. Colour bytes become floats by dividing by 255; floats become bytes
// as the integer part of 0.5 + clamp(v, 0, 1) x 255. Errors are logged, never thrown.
#pragma once

#include "Runtime/Graphics/Image/TextureFormat.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

class ImageReference
{
public:
    enum BlitMode
    {
        kBlitCopy = 0,         // convert, no scaling; only the overlapping top-left region
        kBlitScale = 1,        // nearest sampling to the destination size
        kBlitBilinearScale = 2 // bilinear when the formats are equal, else as kBlitScale
    };
    enum ClearMode
    {
        kClearColor = 1,
        kClearAlpha = 2,
        kClearAll = 3
    };

    ImageReference() = default;
    // Keeps `data` only when the size and format pass CheckImageFormatValid.
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Image; }
    uint8_t* GetRowPtr(int y) const { return m_Image + (size_t)y * m_RowBytes; }

    bool NeedsReformat(int width, int height, TextureFormat format) const
    {
        return width != m_Width || height != m_Height || format != m_Format;
    }

    void BlitImage(const ImageReference& source, BlitMode mode = kBlitCopy);
    void FlipImageY();
    void ClearImage(const ColorRGBA32& color, ClearMode mode = kClearAll);
    // A view of the sub-rectangle clamped to the image (see the source for the exact rule).
    ImageReference ClipImage(int x, int y, int width, int height) const;

protected:
    TextureFormat m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Image = nullptr;
};

class Image : public ImageReference
{
public:
    Image() = default;
    // Allocates (width x height + 1) pixels when the size and format are valid, else holds no data.
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Replaces the buffer by a new one of the given size and format, filled from `source`.
    void ReformatImage(const ImageReference& source, int width, int height, TextureFormat format,
                       BlitMode mode = kBlitBilinearScale);
    // The same from the image itself, only when NeedsReformat.
    void ReformatImage(int width, int height, TextureFormat format, BlitMode mode = kBlitBilinearScale);
};

// Texture coordinate wrapping: repeat (0) wraps modulo size, clamp (1) clamps to [0, size - 1].
int RepeatInt(int coordinate, int size);
int TextureWrap(int coordinate, int size, int wrapMode);

// Pixel access on one raw image level. Coordinates outside the image are wrapped. DXT levels are
// decoded block by block; other compressed formats and layouts without readable channels log
// "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT" and give white.
ColorRGBA32 GetImagePixel(const uint8_t* data, int width, int height, TextureFormat format, int wrapMode,
                          int x, int y);
// Bilinear sample at (u x width, v x height), no half-pixel shift.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format,
                                 int wrapMode, float u, float v);
// blockWidth x blockHeight colours row by row into `out`; false (logged) on a bad rectangle or format.
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, ColorRGBAf* out);
// Writes the colours into an ARGB32, RGBA32, RGB24 or Alpha8 level; false (logged) otherwise.
bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                        int blockWidth, int blockHeight, int colorCount, const ColorRGBAf* colors);
void SetImagePixel(ImageReference& image, int x, int y, int wrapMode, const ColorRGBAf& color);

// Repeats the last used column and row of the top-left usedWidth x usedHeight region to the edges.
void PadImageBorder(ImageReference& image, int usedWidth, int usedHeight);
// Fills levels 1.. of a chain whose level 0 is at `data` by bilinear halving.
void CreateMipMap(uint8_t* data, int width, int height, int depth, int bytesPerPixel, TextureFormat format);
// Copies whole block rows; with zeroFill the rest of each destination row and the remaining rows
// are zeroed. Never writes past a destination row.
void BlitCopyCompressedImage(TextureFormat format, const uint8_t* source, int sourceWidth, int sourceHeight,
                             uint8_t* destination, int destinationWidth, int destinationHeight,
                             bool zeroFill);
// Each DXT1 block becomes a DXT5 block with an opaque alpha block.
void BlitCopyCompressedDXT1ToDXT5(const uint8_t* source, int sourceWidth, int sourceHeight,
                                  uint8_t* destination, int destinationWidth, int destinationHeight);
