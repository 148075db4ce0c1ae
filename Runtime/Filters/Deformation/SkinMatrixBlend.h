// Runtime/Filters/Deformation/SkinMatrixBlend.h
// The arithmetic shared by the skinning loops and the vector routines: the weighted blend of skin
// matrices, reduced to the three rows that transform points and directions (no division by w), and its
// application. Header-only, inline; no state.
#pragma once
#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <cstring>

namespace SkinMath
{
// Rows 0-2 of a 4x4 matrix, column by column (c[column][row]); column 3 is the translation.
struct Blended
{
    float c[4][3];
};

inline void Load(const Matrix4x4f& m, Blended& out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            out.c[column][row] = m.m_Data[column * 4 + row];
}

inline void Accumulate(const Matrix4x4f& m, float weight, Blended& out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            out.c[column][row] += weight * m.m_Data[column * 4 + row];
}

inline void Scaled(const Matrix4x4f& m, float weight, Blended& out)
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row)
            out.c[column][row] = weight * m.m_Data[column * 4 + row];
}

// The influence record of vertex `vertex` in the form of kBones (1: SInt32, 2: BoneInfluence2,
// 4: BoneInfluence), blended.
template <int kBones>
inline void Blend(const Matrix4x4f* skin, const void* influences, int vertex, Blended& out)
{
    if constexpr (kBones == 1)
        Load(skin[static_cast<const SInt32*>(influences)[vertex]], out);
    else if constexpr (kBones == 2)
    {
        const BoneInfluence2& influence = static_cast<const BoneInfluence2*>(influences)[vertex];
        Scaled(skin[influence.boneIndex[0]], influence.weight[0], out);
        Accumulate(skin[influence.boneIndex[1]], influence.weight[1], out);
    }
    else
    {
        const BoneInfluence& influence = static_cast<const BoneInfluence*>(influences)[vertex];
        Scaled(skin[influence.boneIndex[0]], influence.weight[0], out);
        for (int k = 1; k < 4; ++k)
            Accumulate(skin[influence.boneIndex[k]], influence.weight[k], out);
    }
}

// Point: translation + x column 0 + y column 1 + z column 2.
inline void TransformPoint(const Blended& m, const float* in, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.c[3][row] + in[0] * m.c[0][row] + in[1] * m.c[1][row] + in[2] * m.c[2][row];
}

inline void TransformDirection(const Blended& m, const float* in, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = in[0] * m.c[0][row] + in[1] * m.c[1][row] + in[2] * m.c[2][row];
}

// Reads and writes vertex data as floats without assuming alignment.
inline void ReadFloats(const uint8_t* source, float* values, int count)
{
    std::memcpy(values, source, sizeof(float) * static_cast<size_t>(count));
}
inline void WriteFloats(uint8_t* destination, const float* values, int count)
{
    std::memcpy(destination, values, sizeof(float) * static_cast<size_t>(count));
}
} // namespace SkinMath
