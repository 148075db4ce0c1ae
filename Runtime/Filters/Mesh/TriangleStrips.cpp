/*
 * Counts the triangles a strip draws, or appends them to a list. The 16-bit and 32-bit overloads
 * forward to two shared templates, which slide a three-index window along the strip and skip
 * windows with a repeated index.
 */
#include "Runtime/Filters/Mesh/TriangleStrips.h"

#include <cstddef>

namespace
{
template <class Index> int CountTriangles(const Index* strip, int count)
{
    int triangles = 0;
    for (int i = 0; i + 2 < count; ++i)
    {
        const Index a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a != b && a != c && b != c)
            ++triangles;
    }
    return triangles;
}

template <class Index> void Expand(const Index* strip, int count, std::vector<uint32_t>& triangles)
{
    // Returning here also keeps a negative count from becoming a huge size_t in the reserve below.
    if (count < 3)
        return;
    triangles.reserve(triangles.size() + 3 * static_cast<size_t>(count));
    for (int i = 0; i + 2 < count; ++i)
    {
        const uint32_t a = strip[i], b = strip[i + 1], c = strip[i + 2];
        if (a == b || a == c || b == c)
            continue;
        // Parity follows the window's position, so skipped windows count too. The strip 0 1 2 3
        // gives (0, 1, 2) and (2, 1, 3).
        if (i & 1)
            triangles.insert(triangles.end(), {b, a, c});
        else
            triangles.insert(triangles.end(), {a, b, c});
    }
}
} // namespace

int CountTrianglesInStrip(const uint16_t* strip, int count)
{
    return CountTriangles(strip, count);
}

int CountTrianglesInStrip(const uint32_t* strip, int count)
{
    return CountTriangles(strip, count);
}

void Destripify(const uint16_t* strip, int count, std::vector<uint32_t>& triangles)
{
    Expand(strip, count, triangles);
}

void Destripify(const uint32_t* strip, int count, std::vector<uint32_t>& triangles)
{
    Expand(strip, count, triangles);
}
