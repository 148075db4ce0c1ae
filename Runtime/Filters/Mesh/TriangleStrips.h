// Runtime/Filters/Mesh/TriangleStrips.h
// Two small operations over triangle strips: how many real triangles a strip draws, and the strip
// expanded into a triangle list. A window of three strip indices (i, i+1, i+2) is a triangle when its
// indices are pairwise different; windows with a repeated index are the degenerate joins between
// strips and draw nothing. Odd windows have their first two indices swapped on expansion, so every
// triangle keeps the winding of the first. Pure functions, any thread.
#pragma once
#include <cstdint>
#include <vector>

// Windows (i, i+1, i+2), i from 0 to count - 3, whose three indices are pairwise different; 0 for
// fewer than three indices.
int CountTrianglesInStrip(const uint16_t* strip, int count);
int CountTrianglesInStrip(const uint32_t* strip, int count);

// Appends the strip's triangles as a list to `triangles` (not cleared first): (a, b, c) for an even
// window, (b, a, c) for an odd one, degenerate windows dropped.
void Destripify(const uint16_t* strip, int count, std::vector<uint32_t>& triangles);
void Destripify(const uint32_t* strip, int count, std::vector<uint32_t>& triangles);
