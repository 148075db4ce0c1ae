// tests/PhysicsKit/KitCookingBytes.h
// Cooked bytes in memory for the kit's tests and benchmarks, which run below the engine's own memory
// stream: reads stop at what was written (zeros and false past it), as the kit's stream contract says.
#pragma once
#include "Platform/Physics/PhysicsKit.h"

#include <cstring>
#include <vector>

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
