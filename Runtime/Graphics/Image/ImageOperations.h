// Our own small imaging kit: pixel formats described by channel masks, and conversion, nearest and
// bilinear scaling, vertical flip and clearing of pixel rectangles. `ImageReference` (Image.h) is
// the engine-facing view; this layer only knows masks and rows.
//
// Behaviour the engine relies on:
// - equal formats and sizes copy row by row;
// - mode copy converts without scaling and touches only the overlapping top-left region;
// - mode scale resamples to the destination size with nearest sampling (converting as needed);
// - mode bilinear filters when both formats are equal, else behaves like mode scale.
// Sampling per axis in 16.16 fixed point: nearest steps by src/dst starting at half a step;
// bilinear downscales step the same way starting half a source pixel earlier; bilinear upscales
// (or equal sizes) step by (src-1)/(dst-1) from 0 so the end pixels line up.
// Channels missing from the source read as 0 (colour) or 255 (alpha). Float and empty formats
// cannot be converted or scaled: the kit logs "Float blitting is not supported in the standalone
// player" and leaves the destination unchanged; clearing them logs "Clearing float images not
// supported in player".
#pragma once

#include "Runtime/Graphics/Image/TextureFormat.h"

#include <cstdint>

struct PixelFormat
{
    enum Kind
    {
        kEmpty = 0,   // no bits: nothing can be read or written
        kInteger = 1, // channels by mask in a little-endian word of `bits` bits
        kFloat = 2    // four 32-bit floats
    };
    Kind kind = kEmpty;
    int bits = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;

    int BytesPerPixel() const { return bits / 8; }
    bool operator==(const PixelFormat& o) const
    {
        return kind == o.kind && bits == o.bits && redMask == o.redMask && greenMask == o.greenMask &&
               blueMask == o.blueMask && alphaMask == o.alphaMask;
    }
};

// The kit format of a texture format (Alpha8 has no colour bits and alpha 0xFF; RGB24 and RGB24Alt
// are R 0x0000FF, G 0x00FF00, B 0xFF0000; ...). Formats without a layout give an empty format.
PixelFormat GetProphecyPixelFormat(TextureFormat format);

struct PixelRect
{
    PixelFormat format;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    uint8_t* data = nullptr;
};

enum PixelBlitMode
{
    kPixelBlitCopy = 0,
    kPixelBlitScale = 1,
    kPixelBlitBilinear = 2
};

void BlitPixels(const PixelRect& destination, const PixelRect& source, PixelBlitMode mode);
// Reverses the order of the rows.
void FlipPixelRows(const PixelRect& image);
// `color` holds blue in the lowest byte, then green, red and alpha. Mode bit 1 sets the colour
// channels, bit 2 the alpha channel.
void ClearPixels(const PixelRect& image, uint32_t color, int clearMode);

// One pixel as bytes R, G, B, A (missing colour 0, missing alpha 255), and back.
void ReadPixelRGBA(const PixelFormat& format, const uint8_t* pixel, uint8_t out[4]);
void WritePixelRGBA(const PixelFormat& format, uint8_t* pixel, const uint8_t rgba[4]);
