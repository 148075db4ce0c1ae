// Colours as four floats (`ColorRGBAf`: r, g, b, a, 16 bytes) and as four bytes
// (`ColorRGBA32`: r, g, b, a in that byte order, 4 bytes). Both serialize with the type name
// "ColorRGBA": the float colour as "r", "g", "b", "a"; the byte colour as one UInt32 "rgba"
// holding the four bytes as they lie in memory (type-tree version 2).
#pragma once
#include <cstdint>
#include <cstring>

#include "Runtime/Math/MathTransfer.h"

struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA)
    {
    }

    void Set(float inR, float inG, float inB, float inA)
    {
        r = inR;
        g = inG;
        b = inB;
        a = inA;
    }

    bool operator==(const ColorRGBAf& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBAf& c) const { return !(*this == c); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        MathTransfer::NodeFlags(transfer, MathTransfer::kValueTypeNodeFlag);
        MathTransfer::Field(transfer, r, "r", 1);
        MathTransfer::Field(transfer, g, "g", 1);
        MathTransfer::Field(transfer, b, "b", 1);
        MathTransfer::Field(transfer, a, "a", 1);
    }
    static const char* GetTypeString() { return "ColorRGBA"; }
};

inline ColorRGBAf operator+(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}
inline ColorRGBAf operator-(const ColorRGBAf& x, const ColorRGBAf& y)
{
    return ColorRGBAf(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}
inline ColorRGBAf operator*(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}

// Each channel a + (b - a) t.
inline ColorRGBAf Lerp(const ColorRGBAf& from, const ColorRGBAf& to, float t)
{
    return from + (to - from) * t;
}

// A channel clamped to [0, 1], times 255, plus 0.5, truncated. NaN counts as 0 (a NaN would
// otherwise reach an undefined float-to-integer conversion).
inline uint8_t NormalizedToByte(float value)
{
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value > 1.0f)
        value = 1.0f;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

inline float ByteToNormalized(uint8_t value)
{
    return static_cast<float>(value) / 255.0f;
}

struct ColorRGBA32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA)
    {
    }
    explicit ColorRGBA32(const ColorRGBAf& c) { Set(c); }

    // NormalizedToByte of r, g, b and a.
    void Set(const ColorRGBAf& c)
    {
        r = NormalizedToByte(c.r);
        g = NormalizedToByte(c.g);
        b = NormalizedToByte(c.b);
        a = NormalizedToByte(c.a);
    }

    // ByteToNormalized of the four bytes.
    operator ColorRGBAf() const
    {
        return ColorRGBAf(ByteToNormalized(r), ByteToNormalized(g), ByteToNormalized(b), ByteToNormalized(a));
    }

    // The four bytes in memory order as one native (little-endian) word.
    uint32_t GetUInt32() const
    {
        uint32_t word;
        std::memcpy(&word, this, sizeof(word));
        return word;
    }
    void SetUInt32(uint32_t word) { std::memcpy(this, &word, sizeof(word)); }

    bool operator==(const ColorRGBA32& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const ColorRGBA32& c) const { return !(*this == c); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        MathTransfer::Version(transfer, kTypeTreeVersion);
        MathTransfer::NodeFlags(transfer, MathTransfer::kValueTypeNodeFlag);
        // Moved as one word so that reading and writing keep the byte order of memory.
        uint32_t word = GetUInt32();
        MathTransfer::Field(transfer, word, "rgba", 1);
        SetUInt32(word);
    }
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr int kTypeTreeVersion = 2;
};

static_assert(sizeof(ColorRGBA32) == 4, "ColorRGBA32 is streamed as one 32-bit word");

// Byte-wise blend by an 8-bit weight: each channel a + floor(weight (b - a) / 256). A falling channel
// reaches b at weight 255, a rising one stops one step short of it.
inline ColorRGBA32 Lerp(const ColorRGBA32& a, const ColorRGBA32& b, int weight)
{
    auto channel = [weight](uint8_t from, uint8_t to) {
        return static_cast<uint8_t>(from + ((weight * (static_cast<int>(to) - static_cast<int>(from))) >> 8));
    };
    return ColorRGBA32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}
