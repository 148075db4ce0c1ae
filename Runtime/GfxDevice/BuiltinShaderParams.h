// The engine's built-in shader parameters: fixed name tables, the value block the device holds
// (cameras, render settings and built-in textures write it; passes read it), the per-texture
// scale-offset values and the matrix slots of GPU programs.
//
// Property names of built-in parameters carry their kind in the top two bits (0x40000000 vector,
// 0x80000000 matrix, 0xC0000000 texture environment) and their number below; see
// Runtime/Shaders/FastPropertyName.h.
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

enum
{
    kShaderVecCount = 74,        // built-in vector parameters
    kShaderMatrixNameCount = 16, // built-in matrix names, four of them synonyms
    kShaderMatrixCount = 12,     // distinct built-in matrix values
    kShaderTexEnvCount = 13,     // built-in texture environments
    kShaderInternalMatrixCount = 15,
    kMaxScaleOffsetParams = 8
};

// Name lookups; a name is matched exactly. False (index untouched) when the name is not built in.
bool IsVectorBuiltinParam(const char* name, int* index);
// Synonyms resolve to the matrix they name: "quelt_World2Shadow1" gives 3, like "_World2Shadow1".
bool IsMatrixBuiltinParam(const char* name, int* index);
bool IsTexEnvBuiltinParam(const char* name, int* index);
// The name of a built-in parameter number; null when the number is out of range. Matrix numbers
// 0-15 (the synonyms 12-15 included).
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
// Program-state matrices ("glstate_matrix_mvp", ...): index 0-14, or -1.
int GetInternalMatrixParamIndex(const char* name);
const char* GetInternalMatrixParamName(int index);

// Where a GPU program reads each of the 15 program-state matrices; location -1 = not used.
struct BuiltinShaderParamIndices
{
    struct MatrixParamData
    {
        short gpuIndex = -1;
        uint8_t rows = 0;
        uint8_t cols = 0;
    };
    MatrixParamData mat[kShaderInternalMatrixCount];

    // Stores the location and size when `name` is a program-state matrix; false otherwise.
    bool CheckMatrixParam(const char* name, int index, int rowCount, int colCount);
};

// Values of the built-in vector and matrix parameters, each at the number of its name. Zero at
// construction except the four light positions (1, 0, 0, 0). The built-in texture environments
// belong to the shader runtime (GetBuiltinTexEnvParam, Runtime/Shaders/TexEnv.h).
class BuiltinShaderParamValues
{
public:
    BuiltinShaderParamValues();
    BuiltinShaderParamValues(const BuiltinShaderParamValues&) = delete;
    BuiltinShaderParamValues& operator=(const BuiltinShaderParamValues&) = delete;

    // Numbers out of range read the first value and write nothing.
    const Vector4f& GetVectorParam(int index) const;
    Vector4f& GetWritableVectorParam(int index);
    void SetVectorParam(int index, const Vector4f& value);
    const Matrix4x4f& GetMatrixParam(int index) const;
    void SetMatrixParam(int index, const Matrix4x4f& value);

private:
    Vector4f m_Vectors[kShaderVecCount];
    Matrix4x4f m_Matrices[kShaderMatrixCount];
};

// The scale and offset of each texture a GPU program samples, keyed by property name. The device
// keeps the count at 0, so nothing is stored on this fixed-function device.
struct ScaleOffsetShaderParams
{
    struct Entry
    {
        float value[4] = {0, 0, 0, 0};
        int gpuIndex = 0; // not used on this device
        int unused = 0;
        int name = -1; // property name index
    };
    Entry entries[kMaxScaleOffsetParams];
    int count = 0;

    // Every entry named `name` takes the value; nothing for name -1.
    void SetValue(int name, const float value[4]);
};
