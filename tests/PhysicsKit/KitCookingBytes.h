// tests/PhysicsKit/KitCookingBytes.h
// Cooked bytes in memory for the kit's tests and benchmarks, which run below the engine's own memory
// stream: reads stop at what was written (zeros and false past it), as the kit's stream contract says;
// and the meshes they cook.
#pragma once
#include "Platform/Physics/PhysicsKit.h"

#include <cstring>
#include <vector>

// A cook's description of points and three indices a triangle (it points into the two vectors).
inline PhysicsKit::CookingMesh KitCookingMesh(const std::vector<Vector3f>& points,
                                              const std::vector<uint32_t>& triangles)
{
    PhysicsKit::CookingMesh mesh;
    mesh.pointCount = static_cast<uint32_t>(points.size());
    mesh.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    mesh.points = points.data();
    mesh.triangles = triangles.data();
    return mesh;
}

// A flat floor of cells x cells square quads, size metres a side, centred on the origin at y = 0, two
// triangles a quad facing up.
struct KitGrid
{
    KitGrid(int cells, float size)
    {
        const float cell = size / static_cast<float>(cells);
        for (int z = 0; z <= cells; ++z)
            for (int x = 0; x <= cells; ++x)
                points.push_back(Vector3f(cell * x - 0.5f * size, 0.0f, cell * z - 0.5f * size));
        for (int z = 0; z < cells; ++z)
            for (int x = 0; x < cells; ++x)
            {
                const uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 2, d = a + cells + 1;
                triangles.insert(triangles.end(), {a, c, b, a, d, c});
            }
    }
    PhysicsKit::CookingMesh Cooking() const { return KitCookingMesh(points, triangles); }

    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
};

struct KitCookingBytes : PhysicsKit::Stream
{
    bool ReadBuffer(void* destination, uint32_t length) override
    {
        if (read + length > data.size())
        {
            std::memset(destination, 0, length);
            return false;
        }
        std::memcpy(destination, data.data() + read, length);
        read += length;
        return true;
    }
    void StoreBuffer(const void* source, uint32_t length) override
    {
        const auto* bytes = static_cast<const unsigned char*>(source);
        data.insert(data.end(), bytes, bytes + length);
    }
    std::vector<unsigned char> data;
    size_t read = 0;
};
