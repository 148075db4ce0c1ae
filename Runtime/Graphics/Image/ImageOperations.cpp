#include "Runtime/Graphics/Image/ImageOperations.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
const char* const kSourceFile = "Runtime/Graphics/Image/ImageOperations";

PixelFormat IntegerFormat(int bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    PixelFormat format;
    format.kind = PixelFormat::kInteger;
    format.bits = bits;
    format.redMask = r;
    format.greenMask = g;
    format.blueMask = b;
    format.alphaMask = a;
    return format;
}

// Both run for every channel of every converted pixel (whole pictures at upload), so they are single
// instructions rather than loops.
int LowestBit(uint32_t mask)
{
    return mask != 0 ? __builtin_ctz(mask) : 0;
}

int BitCount(uint32_t mask)
{
    // The parallel bit count: the builtin becomes a library call on targets without a count instruction.
    mask = mask - ((mask >> 1) & 0x55555555u);
    mask = (mask & 0x33333333u) + ((mask >> 2) & 0x33333333u);
    return (int)((((mask + (mask >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24);
}

// Widens an n-bit value to 8 bits by repeating its bits (so the maximum maps to 255).
uint8_t ExpandTo8(uint32_t value, int width)
{
    if (width >= 8)
        return (uint8_t)(value >> (width - 8));
    uint32_t result = 0;
    int filled = 0;
    while (filled < 8)
    {
        result = (result << width) | value;
        filled += width;
    }
    return (uint8_t)(result >> (filled - 8));
}

bool Blittable(const PixelFormat& format)
{
    return format.kind == PixelFormat::kInteger;
}

// Fixed-point sampling positions along one axis (16.16).
struct AxisSampler
{
    int start;
    int step;
};

AxisSampler NearestAxis(int source, int destination)
{
    const int step = (int)(((int64_t)source << 16) / destination);
    return {step / 2, step};
}

AxisSampler BilinearAxis(int source, int destination)
{
    if (source > destination)
    {
        const int step = (int)(((int64_t)source << 16) / destination);
        return {step / 2 - 0x8000, step};
    }
    if (destination <= 1)
        return {0, 0};
    return {0, (int)(((int64_t)(source - 1) << 16) / (destination - 1))};
}

const uint8_t* PixelAt(const PixelRect& image, int x, int y)
{
    return image.data + (size_t)y * image.rowBytes + (size_t)x * image.format.BytesPerPixel();
}

// One integer format's channel layout, worked out once per blit instead of once per channel of every
// pixel: whole pictures go through the blits at upload.
struct PixelCodec
{
    explicit PixelCodec(const PixelFormat& format) : bytes(std::min(format.BytesPerPixel(), 4))
    {
        const uint32_t masks[4] = {format.redMask, format.greenMask, format.blueMask, format.alphaMask};
        for (int c = 0; c < 4; ++c)
        {
            mask[c] = masks[c];
            shift[c] = LowestBit(masks[c]);
            width[c] = BitCount(masks[c]);
        }
    }

    void Read(const uint8_t* pixel, uint8_t out[4]) const
    {
        uint32_t word = 0;
        for (int i = 0; i < bytes; ++i)
            word |= (uint32_t)pixel[i] << (8 * i);
        for (int c = 0; c < 4; ++c)
        {
            const uint32_t value = (word & mask[c]) >> shift[c];
            if (width[c] == 8)
                out[c] = (uint8_t)value;
            else
                out[c] = mask[c] == 0 ? (c == 3 ? 255 : 0) : ExpandTo8(value, width[c]);
        }
    }

    void Write(uint8_t* pixel, const uint8_t rgba[4]) const
    {
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c)
        {
            if (mask[c] == 0)
                continue;
            const uint32_t narrowed =
                width[c] >= 8 ? (uint32_t)rgba[c] << (width[c] - 8) : (uint32_t)rgba[c] >> (8 - width[c]);
            word |= (narrowed << shift[c]) & mask[c];
        }
        for (int i = 0; i < bytes; ++i)
            pixel[i] = (uint8_t)(word >> (8 * i));
    }

    int bytes;
    uint32_t mask[4];
    int shift[4];
    int width[4];
};

void BlitNearest(const PixelRect& destination, const PixelRect& source)
{
    const AxisSampler ax = NearestAxis(source.width, destination.width);
    const AxisSampler ay = NearestAxis(source.height, destination.height);
    const int dstBytes = destination.format.BytesPerPixel();
    const bool sameFormat = destination.format == source.format;
    const PixelCodec reader(source.format), writer(destination.format);
    for (int y = 0; y < destination.height; ++y)
    {
        const int sy = std::clamp((ay.start + y * ay.step) >> 16, 0, source.height - 1);
        uint8_t* out = destination.data + (size_t)y * destination.rowBytes;
        for (int x = 0; x < destination.width; ++x, out += dstBytes)
        {
            const int sx = std::clamp((ax.start + x * ax.step) >> 16, 0, source.width - 1);
            const uint8_t* in = PixelAt(source, sx, sy);
            if (sameFormat)
                std::memcpy(out, in, dstBytes);
            else
            {
                uint8_t rgba[4];
                reader.Read(in, rgba);
                writer.Write(out, rgba);
            }
        }
    }
}

// Which bytes of a pixel are whole 8-bit channels, when every channel of the format is a whole byte
// (Alpha8, RGB24, RGBA32, ARGB32): such pictures filter byte by byte with the same result as through
// the codec, which widens each channel to exactly that byte and narrows it back unchanged.
bool ByteChannels(const PixelFormat& format, bool covered[4])
{
    const int bytes = format.BytesPerPixel();
    if (format.kind != PixelFormat::kInteger || bytes < 1 || bytes > 4 || format.bits != bytes * 8)
        return false;
    covered[0] = covered[1] = covered[2] = covered[3] = false;
    for (const uint32_t mask : {format.redMask, format.greenMask, format.blueMask, format.alphaMask})
    {
        if (mask == 0)
            continue;
        const int shift = LowestBit(mask);
        if (shift % 8 != 0 || mask != 0xFFu << shift || shift / 8 >= bytes || covered[shift / 8])
            return false;
        covered[shift / 8] = true;
    }
    return true;
}

// One filter weight in 16.16 applied as the codec path does (64-bit sums, rounded at half).
inline uint8_t Filtered(int p00, int p10, int p01, int p11, int tx, int ty)
{
    const int64_t top = (int64_t)p00 * (0x10000 - tx) + (int64_t)p10 * tx;
    const int64_t bottom = (int64_t)p01 * (0x10000 - tx) + (int64_t)p11 * tx;
    const int64_t value = (top * (0x10000 - ty) + bottom * ty + ((int64_t)1 << 31)) >> 32;
    return (uint8_t)std::clamp<int64_t>(value, 0, 255);
}

// The vertical step of the byte-channel filter: each value is a horizontally filtered byte (16.16, at
// most 24 bits), blended with the row below in 64 bits and rounded at half. SSE2 takes four values at
// a time with the same arithmetic (32 x 32 -> 64-bit multiplies), so the bytes are identical.
void BlendFilteredRowsSse2(const uint32_t* top, const uint32_t* bottom, uint32_t ty, size_t count,
                           uint8_t* out)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i topWeight = _mm_set1_epi32((int)(0x10000u - ty));
    const __m128i bottomWeight = _mm_set1_epi32((int)ty);
    const __m128i half = _mm_set1_epi64x((long long)(1ull << 31));
    const __m128i highHalves = _mm_set_epi32(-1, 0, -1, 0);
    for (; i + 4 <= count; i += 4)
    {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
        // Lanes 0 and 2, then lanes 1 and 3, each as two 64-bit sums.
        const __m128i even =
            _mm_add_epi64(_mm_add_epi64(_mm_mul_epu32(t, topWeight), _mm_mul_epu32(b, bottomWeight)), half);
        const __m128i odd = _mm_add_epi64(_mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(t, 32), topWeight),
                                                        _mm_mul_epu32(_mm_srli_epi64(b, 32), bottomWeight)),
                                          half);
        // The high 32 bits of each sum, back in lane order; every value is at most 255.
        const __m128i values = _mm_or_si128(_mm_srli_epi64(even, 32), _mm_and_si128(odd, highHalves));
        const __m128i words = _mm_packs_epi32(values, values);
        const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out + i, &packed, 4);
    }
#endif
    for (; i < count; ++i)
        out[i] =
            (uint8_t)(((uint64_t)top[i] * (0x10000u - ty) + (uint64_t)bottom[i] * ty + (1ull << 31)) >> 32);
}

#if defined(__x86_64__)
// The same step eight values at a time with AVX2 where the processor has it (the x86-64 baseline is
// SSE2): the same 64-bit sums, so the same bytes; the rest of a row goes through the SSE2 form.
__attribute__((target("avx2"))) void BlendFilteredRowsAvx2(const uint32_t* top, const uint32_t* bottom,
                                                           uint32_t ty, size_t count, uint8_t* out)
{
    size_t i = 0;
    const __m256i topWeight = _mm256_set1_epi32((int)(0x10000u - ty));
    const __m256i bottomWeight = _mm256_set1_epi32((int)ty);
    const __m256i half = _mm256_set1_epi64x((long long)(1ull << 31));
    const __m256i highHalves = _mm256_set_epi32(-1, 0, -1, 0, -1, 0, -1, 0);
    for (; i + 8 <= count; i += 8)
    {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + i));
        const __m256i even = _mm256_add_epi64(
            _mm256_add_epi64(_mm256_mul_epu32(t, topWeight), _mm256_mul_epu32(b, bottomWeight)), half);
        const __m256i odd =
            _mm256_add_epi64(_mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(t, 32), topWeight),
                                              _mm256_mul_epu32(_mm256_srli_epi64(b, 32), bottomWeight)),
                             half);
        const __m256i values =
            _mm256_or_si256(_mm256_srli_epi64(even, 32), _mm256_and_si256(odd, highHalves));
        // The packs work within 128-bit halves: pack the two halves as one register of eight.
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(values), _mm256_extracti128_si256(values, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
    if (i < count)
        BlendFilteredRowsSse2(top + i, bottom + i, ty, count - i, out + i);
}

bool BlendWithAvx2()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

void BlendFilteredRows(const uint32_t* top, const uint32_t* bottom, uint32_t ty, size_t count, uint8_t* out)
{
#if defined(__x86_64__)
    if (BlendWithAvx2())
    {
        BlendFilteredRowsAvx2(top, bottom, ty, count, out);
        return;
    }
#endif
    BlendFilteredRowsSse2(top, bottom, ty, count, out);
}

// The byte-channel filter: every picture of a level passes here at upload. A source row's horizontal
// filtering (16.16 weights, exact in 32 bits) is done once and kept while destination rows still sample
// it (an upscale reads each source row for several destination rows); the vertical step then rounds
// as the channel path does, in 64 bits.
void BlitBilinearBytes(const PixelRect& destination, const PixelRect& source, const bool covered[4])
{
    const AxisSampler ax = BilinearAxis(source.width, destination.width);
    const AxisSampler ay = BilinearAxis(source.height, destination.height);
    const int bytes = destination.format.BytesPerPixel();
    const size_t rowValues = (size_t)destination.width * bytes;
    // Per destination byte: the offsets of its two source bytes and the right one's weight; bytes no
    // channel covers read as zero weight from offset 0 and are cleared below.
    std::vector<uint32_t> left(rowValues), right(rowValues), weight(rowValues);
    for (int x = 0; x < destination.width; ++x)
    {
        const int fx = std::max(ax.start + x * ax.step, 0);
        const int x0 = std::min(fx >> 16, source.width - 1);
        const int x1 = std::min(x0 + 1, source.width - 1);
        for (int b = 0; b < bytes; ++b)
        {
            const size_t i = (size_t)x * bytes + b;
            left[i] = (uint32_t)(x0 * bytes + b);
            right[i] = (uint32_t)(x1 * bytes + b);
            weight[i] = (uint32_t)(fx & 0xFFFF);
        }
    }
    // Two filtered source rows, and which source rows they hold.
    std::vector<uint32_t> filtered[2] = {std::vector<uint32_t>(rowValues), std::vector<uint32_t>(rowValues)};
    int held[2] = {-1, -1};
    auto filterRow = [&](int sourceRow) -> const uint32_t*
    {
        for (int k = 0; k < 2; ++k)
            if (held[k] == sourceRow)
                return filtered[k].data();
        // Replace the row that is not the other one the current destination row needs.
        const int k = held[0] < held[1] ? 0 : 1;
        held[k] = sourceRow;
        const uint8_t* in = source.data + (size_t)sourceRow * source.rowBytes;
        uint32_t* out = filtered[k].data();
        size_t i = 0;
#if defined(__SSE2__)
        // Four-byte pixels a pixel at a time: a * (0x10000 - w) + b * w as (a << 16) - a * w + b * w,
        // each product of two 16-bit values widened to 32 bits, the same sums as below.
        if (bytes == 4)
        {
            const __m128i zero = _mm_setzero_si128();
            for (; i < rowValues; i += 4)
            {
                int32_t leftPixel, rightPixel;
                std::memcpy(&leftPixel, in + left[i], 4);
                std::memcpy(&rightPixel, in + right[i], 4);
                const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(leftPixel), zero);
                const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(rightPixel), zero);
                const __m128i w = _mm_set1_epi16((short)weight[i]);
                const __m128i aw = _mm_unpacklo_epi16(_mm_mullo_epi16(a, w), _mm_mulhi_epu16(a, w));
                const __m128i bw = _mm_unpacklo_epi16(_mm_mullo_epi16(b, w), _mm_mulhi_epu16(b, w));
                const __m128i shifted = _mm_slli_epi32(_mm_unpacklo_epi16(a, zero), 16);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                 _mm_add_epi32(_mm_sub_epi32(shifted, aw), bw));
            }
        }
#endif
        for (; i < rowValues; ++i)
            out[i] = (uint32_t)in[left[i]] * (0x10000u - weight[i]) + (uint32_t)in[right[i]] * weight[i];
        return out;
    };
    for (int y = 0; y < destination.height; ++y)
    {
        const int fy = std::max(ay.start + y * ay.step, 0);
        const int y0 = std::min(fy >> 16, source.height - 1);
        const int y1 = std::min(y0 + 1, source.height - 1);
        const uint64_t ty = (uint64_t)(fy & 0xFFFF);
        const uint32_t* top = filterRow(y0);
        const uint32_t* bottom = filterRow(y1);
        uint8_t* out = destination.data + (size_t)y * destination.rowBytes;
        BlendFilteredRows(top, bottom, (uint32_t)ty, rowValues, out);
        for (int b = 0; b < bytes; ++b)
            if (!covered[b])
                for (size_t i = (size_t)b; i < rowValues; i += (size_t)bytes)
                    out[i] = 0;
    }
}

void BlitBilinear(const PixelRect& destination, const PixelRect& source)
{
    bool covered[4];
    if (ByteChannels(source.format, covered))
    {
        BlitBilinearBytes(destination, source, covered);
        return;
    }
    const AxisSampler ax = BilinearAxis(source.width, destination.width);
    const AxisSampler ay = BilinearAxis(source.height, destination.height);
    const int dstBytes = destination.format.BytesPerPixel();
    const PixelCodec reader(source.format), writer(destination.format);
    for (int y = 0; y < destination.height; ++y)
    {
        const int fy = std::max(ay.start + y * ay.step, 0);
        const int y0 = std::min(fy >> 16, source.height - 1);
        const int y1 = std::min(y0 + 1, source.height - 1);
        const int ty = fy & 0xFFFF;
        uint8_t* out = destination.data + (size_t)y * destination.rowBytes;
        for (int x = 0; x < destination.width; ++x, out += dstBytes)
        {
            const int fx = std::max(ax.start + x * ax.step, 0);
            const int x0 = std::min(fx >> 16, source.width - 1);
            const int x1 = std::min(x0 + 1, source.width - 1);
            const int tx = fx & 0xFFFF;
            uint8_t p00[4], p10[4], p01[4], p11[4], result[4];
            reader.Read(PixelAt(source, x0, y0), p00);
            reader.Read(PixelAt(source, x1, y0), p10);
            reader.Read(PixelAt(source, x0, y1), p01);
            reader.Read(PixelAt(source, x1, y1), p11);
            for (int c = 0; c < 4; ++c)
                result[c] = Filtered(p00[c], p10[c], p01[c], p11[c], tx, ty);
            writer.Write(out, result);
        }
    }
}
} // namespace

PixelFormat GetProphecyPixelFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
        return IntegerFormat(8, 0, 0, 0, 0xFF);
    case kTexFormatARGB4444:
        return IntegerFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case kTexFormatRGB24:
    case kTexFormatRGB24Alt:
        return IntegerFormat(24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    case kTexFormatRGBA32:
        return IntegerFormat(32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    case kTexFormatARGB32:
        return IntegerFormat(32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF);
    case kTexFormatARGBFloat:
    {
        PixelFormat result;
        result.kind = PixelFormat::kFloat;
        result.bits = 128;
        return result;
    }
    case kTexFormatRGB565:
        return IntegerFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    default:
        return PixelFormat();
    }
}

void ReadPixelRGBA(const PixelFormat& format, const uint8_t* pixel, uint8_t out[4])
{
    PixelCodec(format).Read(pixel, out);
}

void WritePixelRGBA(const PixelFormat& format, uint8_t* pixel, const uint8_t rgba[4])
{
    PixelCodec(format).Write(pixel, rgba);
}

void BlitPixels(const PixelRect& destination, const PixelRect& source, PixelBlitMode mode)
{
    if (!destination.data || !source.data || destination.width <= 0 || destination.height <= 0 ||
        source.width <= 0 || source.height <= 0)
        return;
    const bool sameFormat =
        destination.format == source.format && destination.format.kind != PixelFormat::kEmpty;
    const bool sameSize = destination.width == source.width && destination.height == source.height;
    if (sameFormat && (sameSize || mode == kPixelBlitCopy))
    {
        const int width = std::min(destination.width, source.width);
        const int height = std::min(destination.height, source.height);
        const size_t bytes = (size_t)width * destination.format.BytesPerPixel();
        for (int y = 0; y < height; ++y)
            std::memmove(destination.data + (size_t)y * destination.rowBytes,
                         source.data + (size_t)y * source.rowBytes, bytes);
        return;
    }
    if (!Blittable(destination.format) || !Blittable(source.format))
    {
        QUELT_LOG("Float blitting is not supported in the standalone player", kSourceFile, kLogModeError);
        return;
    }
    if (mode == kPixelBlitCopy)
    {
        const int width = std::min(destination.width, source.width);
        const int height = std::min(destination.height, source.height);
        const PixelCodec reader(source.format), writer(destination.format);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                uint8_t rgba[4];
                reader.Read(PixelAt(source, x, y), rgba);
                writer.Write(const_cast<uint8_t*>(PixelAt(destination, x, y)), rgba);
            }
        }
        return;
    }
    if (mode == kPixelBlitBilinear && sameFormat)
        BlitBilinear(destination, source);
    else
        BlitNearest(destination, source);
}

void FlipPixelRows(const PixelRect& image)
{
    if (!image.data || image.height <= 1)
        return;
    const size_t bytes = (size_t)image.rowBytes;
    std::vector<uint8_t> row(bytes);
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = image.data + (size_t)top * image.rowBytes;
        uint8_t* b = image.data + (size_t)bottom * image.rowBytes;
        std::memcpy(row.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, row.data(), bytes);
    }
}

void ClearPixels(const PixelRect& image, uint32_t color, int clearMode)
{
    if (!image.data)
        return;
    if (!Blittable(image.format))
    {
        QUELT_LOG("Clearing float images not supported in player", kSourceFile, kLogModeError);
        return;
    }
    const uint8_t value[4] = {(uint8_t)(color >> 16), (uint8_t)(color >> 8), (uint8_t)color,
                              (uint8_t)(color >> 24)};
    const int bytes = image.format.BytesPerPixel();
    for (int y = 0; y < image.height; ++y)
    {
        uint8_t* pixel = image.data + (size_t)y * image.rowBytes;
        for (int x = 0; x < image.width; ++x, pixel += bytes)
        {
            uint8_t rgba[4];
            ReadPixelRGBA(image.format, pixel, rgba);
            if (clearMode & 1)
            {
                rgba[0] = value[0];
                rgba[1] = value[1];
                rgba[2] = value[2];
            }
            if (clearMode & 2)
                rgba[3] = value[3];
            WritePixelRGBA(image.format, pixel, rgba);
        }
    }
}
