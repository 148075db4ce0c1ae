// A rectangle from (x, y) to (x + width, y + height): four 32-bit floats in that order, all
// zero by default; serialized as "Rectf" (type-tree version 2) with members "x", "y", "width",
// "height".
#pragma once
#include "Runtime/Math/MathTransfer.h"

class Rectf
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    Rectf() = default;
    Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    // Half-open: the left and bottom edges are inside, the right and top edges outside.
    bool Contains(float px, float py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }

    // Intersects this rectangle with `other` in place; a negative width or height becomes 0.
    void Clamp(const Rectf& other)
    {
        float xMax = x + width;
        float yMax = y + height;
        if (x < other.x)
            x = other.x;
        if (y < other.y)
            y = other.y;
        if (xMax > other.x + other.width)
            xMax = other.x + other.width;
        if (yMax > other.y + other.height)
            yMax = other.y + other.height;
        width = xMax - x;
        height = yMax - y;
        if (width < 0.0f)
            width = 0.0f;
        if (height < 0.0f)
            height = 0.0f;
    }

    bool operator==(const Rectf& r) const
    {
        return x == r.x && y == r.y && width == r.width && height == r.height;
    }
    bool operator!=(const Rectf& r) const { return !(*this == r); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        MathTransfer::Version(transfer, kTypeTreeVersion);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr int kTypeTreeVersion = 2;
};
