/*
 * Turns 4x4-pixel compressed blocks into rows of RGBA pixels on the CPU. The two level decoders
 * walk the blocks left to right and top to bottom, decode each into a 16-pixel scratch array and
 * copy the part that lies inside the destination. DecodeCompressedLevel offers the level to the
 * ETC1 path first, and decodes DXT or clears the output only when that path declines. Nothing is
 * kept between calls, and no source length is passed, so the caller must supply every whole block
 * of the rounded-up size.
 */
#include "Runtime/Graphics/Image/TextureDecompression.h"

#include <algorithm>
#include <cstring>

namespace
{
// A block's 3-bit table code picks the row and a pixel's 2-bit index the column, so indices 0 and
// 1 brighten and 2 and 3 darken.
const int kETCModifierTable[8][4] = {{2, 8, -2, -8},       {5, 17, -5, -17},    {9, 29, -9, -29},
                                     {13, 42, -13, -42},   {18, 60, -18, -60},  {24, 80, -24, -80},
                                     {33, 106, -33, -106}, {47, 183, -47, -183}};

uint32_t ReadBigEndian32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Repeats the nibble so the full range is reached: 0xA gives 0xAA and 0xF gives 255. The value
// must fit in four bits.
uint8_t Extend4(uint32_t v)
{
    return (uint8_t)((v << 4) | v);
}

// Refills the low three bits from the top ones, so 31 becomes 255 and 16 becomes 128 + 4 = 132.
uint8_t Extend5(uint32_t v)
{
    return (uint8_t)((v << 3) | (v >> 2));
}

uint8_t ClampByte(int v)
{
    return (uint8_t)std::clamp(v, 0, 255);
}

// Two 16-bit 565 colours and their interpolated pair; the fourth entry is transparent black when
// the three-colour mode applies.
void DecodeColorBlock(const uint8_t* block, bool allowThreeColor, uint8_t outRGBA[16][4])
{
    const uint16_t c0 = (uint16_t)(block[0] | (block[1] << 8));
    const uint16_t c1 = (uint16_t)(block[2] | (block[3] << 8));
    uint8_t palette[4][4];
    const uint16_t raw[2] = {c0, c1};
    for (int i = 0; i < 2; ++i)
    {
        palette[i][0] = Extend5((raw[i] >> 11) & 0x1F);
        // Green has six bits and borrows its top two: 63 gives 252 + 3 = 255.
        palette[i][1] = (uint8_t)((((raw[i] >> 5) & 0x3F) << 2) | (((raw[i] >> 5) & 0x3F) >> 4));
        palette[i][2] = Extend5(raw[i] & 0x1F);
        palette[i][3] = 255;
    }
    // The order of the raw 16-bit words, not of the expanded colours, selects the mode. DXT3 and
    // DXT5 pass false and so get four colours whatever the order. Channel ends of 255 and 0 give
    // 170 and 85 between them.
    if (c0 > c1 || !allowThreeColor)
    {
        for (int c = 0; c < 3; ++c)
        {
            palette[2][c] = (uint8_t)((2 * palette[0][c] + palette[1][c]) / 3);
            palette[3][c] = (uint8_t)((palette[0][c] + 2 * palette[1][c]) / 3);
        }
        palette[2][3] = palette[3][3] = 255;
    }
    else
    {
        for (int c = 0; c < 3; ++c)
        {
            palette[2][c] = (uint8_t)((palette[0][c] + palette[1][c]) / 2);
            palette[3][c] = 0;
        }
        palette[2][3] = 255;
        palette[3][3] = 0;
    }
    // Two bits per pixel, with the first pixel in the lowest bits. The cast keeps the top byte
    // from being shifted into the sign bit of an int.
    const uint32_t indices = block[4] | (block[5] << 8) | (block[6] << 16) | ((uint32_t)block[7] << 24);
    for (int i = 0; i < 16; ++i)
        std::memcpy(outRGBA[i], palette[(indices >> (2 * i)) & 3], 4);
}
} // namespace

void DecodeETC1Block(const uint8_t* block, uint8_t outRGBA[16][4])
{
    // The first word holds the colours, table codes and mode bits; the second holds the pixel
    // indices.
    const uint32_t high = ReadBigEndian32(block);
    const uint32_t low = ReadBigEndian32(block + 4);
    const bool differential = (high & 2) != 0;
    const bool flip = (high & 1) != 0;
    const int table[2] = {(int)((high >> 5) & 7), (int)((high >> 2) & 7)};

    int base[2][3];
    if (differential)
    {
        // Differential mode stores one five-bit colour and a signed offset of -4 to 3 per channel
        // for the second half; the other mode stores two independent four-bit colours.
        const uint32_t r = (high >> 27) & 0x1F, g = (high >> 19) & 0x1F, b = (high >> 11) & 0x1F;
        // Three-bit two's-complement deltas.
        auto delta = [](uint32_t v) { return (int)(v & 4 ? v - 8 : v); };
        const int r2 = (int)r + delta((high >> 24) & 7);
        const int g2 = (int)g + delta((high >> 16) & 7);
        const int b2 = (int)b + delta((high >> 8) & 7);
        base[0][0] = Extend5(r);
        base[0][1] = Extend5(g);
        base[0][2] = Extend5(b);
        // The mask keeps the sum within the five bits Extend5 expects: 31 + 1 wraps to 0.
        base[1][0] = Extend5((uint32_t)r2 & 0x1F);
        base[1][1] = Extend5((uint32_t)g2 & 0x1F);
        base[1][2] = Extend5((uint32_t)b2 & 0x1F);
    }
    else
    {
        base[0][0] = Extend4((high >> 28) & 0xF);
        base[1][0] = Extend4((high >> 24) & 0xF);
        base[0][1] = Extend4((high >> 20) & 0xF);
        base[1][1] = Extend4((high >> 16) & 0xF);
        base[0][2] = Extend4((high >> 12) & 0xF);
        base[1][2] = Extend4((high >> 8) & 0xF);
    }

    for (int x = 0; x < 4; ++x)
    {
        for (int y = 0; y < 4; ++y)
        {
            const int bit = x * 4 + y; // pixel indices run down the columns
            // The two index bits lie 16 apart: pixel x = 1, y = 2 is number 6 and takes bit 22 as
            // its high bit and bit 6 as its low one.
            const int index = (int)(((low >> (16 + bit)) & 1) << 1 | ((low >> bit) & 1));
            // With flip set the halves lie one above the other, otherwise side by side.
            const int sub = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
            const int modifier = kETCModifierTable[table[sub]][index];
            uint8_t* out = outRGBA[y * 4 + x];
            out[0] = ClampByte(base[sub][0] + modifier);
            out[1] = ClampByte(base[sub][1] + modifier);
            out[2] = ClampByte(base[sub][2] + modifier);
            out[3] = 255;
        }
    }
}

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const void* sourceBlocks,
                                   int destinationWidth, int destinationHeight, uint32_t* destination)
{
    if (format != kTexFormatETC_RGB4 || !sourceBlocks || !destination)
        return false;
    const uint8_t* block = static_cast<const uint8_t*>(sourceBlocks);
    // Partial blocks are stored whole, so a width of 6 reads two blocks per row.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    for (int row = 0; row < blocksY; ++row)
    {
        // The source pointer advances for clipped blocks too, which keeps later blocks in step.
        for (int column = 0; column < blocksX; ++column, block += 8)
        {
            uint8_t pixels[16][4];
            DecodeETC1Block(block, pixels);
            for (int y = 0; y < 4; ++y)
            {
                const int dy = row * 4 + y;
                if (dy >= destinationHeight)
                    break;
                for (int x = 0; x < 4; ++x)
                {
                    const int dx = column * 4 + x;
                    if (dx >= destinationWidth)
                        break;
                    const uint8_t* p = pixels[y * 4 + x];
                    destination[(size_t)dy * destinationWidth + dx] =
                        0xFF000000u | p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
                }
            }
        }
    }
    return true;
}

bool DecodeDXTBlock(TextureFormat format, const uint8_t* block, uint8_t outRGBA[16][4])
{
    switch (format)
    {
    case kTexFormatDXT1:
        DecodeColorBlock(block, true, outRGBA);
        return true;
    case kTexFormatDXT3:
        // The colour half follows eight alpha bytes. It is decoded first because it writes alpha
        // 255, which the loop below replaces.
        DecodeColorBlock(block + 8, false, outRGBA);
        for (int i = 0; i < 16; ++i)
        {
            const uint8_t nibble = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
            outRGBA[i][3] = Extend4(nibble);
        }
        return true;
    case kTexFormatDXT5:
    {
        DecodeColorBlock(block + 8, false, outRGBA);
        uint8_t alpha[8];
        alpha[0] = block[0];
        alpha[1] = block[1];
        // The order of the end values picks six interpolated steps, or four plus fixed 0 and 255.
        // Ends of 255 and 0 give 1530 / 7 = 218 for entry 2.
        if (alpha[0] > alpha[1])
        {
            for (int k = 2; k < 8; ++k)
                alpha[k] = (uint8_t)(((8 - k) * alpha[0] + (k - 1) * alpha[1]) / 7);
        }
        else
        {
            for (int k = 2; k < 6; ++k)
                alpha[k] = (uint8_t)(((6 - k) * alpha[0] + (k - 1) * alpha[1]) / 5);
            alpha[6] = 0;
            alpha[7] = 255;
        }
        // The 3-bit indices cross byte borders (pixel 2 uses bits 6 to 8), so all six bytes are
        // joined before any is extracted.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= (uint64_t)block[2 + i] << (8 * i);
        for (int i = 0; i < 16; ++i)
            outRGBA[i][3] = alpha[(bits >> (3 * i)) & 7];
        return true;
    }
    default:
        return false;
    }
}

void DecodeCompressedLevel(TextureFormat format, int width, int height, const void* sourceBlocks,
                           int destinationWidth, int destinationHeight, uint32_t* destination)
{
    if (DecompressNativeTextureFormat(format, width, height, sourceBlocks, destinationWidth,
                                      destinationHeight, destination))
        return;
    const bool dxt = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    if (!dxt)
    {
        std::memset(destination, 0, (size_t)destinationWidth * destinationHeight * 4);
        return;
    }
    const uint8_t* block = static_cast<const uint8_t*>(sourceBlocks);
    const int blockBytes = format == kTexFormatDXT1 ? 8 : 16;
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    for (int row = 0; row < blocksY; ++row)
    {
        for (int column = 0; column < blocksX; ++column, block += blockBytes)
        {
            uint8_t pixels[16][4];
            // The result can be ignored because the format was checked above.
            DecodeDXTBlock(format, block, pixels);
            for (int y = 0; y < 4 && row * 4 + y < destinationHeight; ++y)
                for (int x = 0; x < 4 && column * 4 + x < destinationWidth; ++x)
                    std::memcpy(&destination[(size_t)(row * 4 + y) * destinationWidth + column * 4 + x],
                                pixels[y * 4 + x], 4);
        }
    }
}
