/*
 * Turns the names of built-in shader parameters into numbers and back, and stores the vector and
 * matrix values kept at those numbers. Each kind of parameter has one fixed table, and a name's
 * position in it is its number, so tables and value arrays must agree on the order. A name goes
 * through a lookup first, and the number it gives then selects the value to read or write.
 * Program-state matrices have a table of their own, whose positions select GPU locations in
 * BuiltinShaderParamIndices instead of stored values.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>

namespace
{
// The position of a name also selects its slot in m_Vectors, so inserting or moving an entry
// renumbers those after it. Keep the list as long as kShaderVecCount: missing entries would be
// null pointers, which FindName hands to strcmp. Two runs line up with other code: the light
// positions at 4-7, which the BuiltinShaderParamValues constructor fills by number, and the texel
// sizes from 59, which follow the order of kTexEnvNames (gray is 3 there, and gray_TexelSize is 59
// + 3 = 62).
const char* const kVectorNames[kShaderVecCount] = {"glstate_light0_diffuse",
                                                   "glstate_light1_diffuse",
                                                   "glstate_light2_diffuse",
                                                   "glstate_light3_diffuse",
                                                   "glstate_light0_position",
                                                   "glstate_light1_position",
                                                   "glstate_light2_position",
                                                   "glstate_light3_position",
                                                   "glstate_light0_spotDirection",
                                                   "glstate_light1_spotDirection",
                                                   "glstate_light2_spotDirection",
                                                   "glstate_light3_spotDirection",
                                                   "glstate_light0_attenuation",
                                                   "glstate_light1_attenuation",
                                                   "glstate_light2_attenuation",
                                                   "glstate_light3_attenuation",
                                                   "glstate_lightmodel_ambient",
                                                   "_WorldSpaceLightPos0",
                                                   "_LightColor0",
                                                   "_WorldSpaceCameraPos",
                                                   "_ProjectionParams",
                                                   "_ScreenParams",
                                                   "_ZBufferParams",
                                                   "_LightPositionRange",
                                                   "quelt_Ambient",
                                                   "quelt_LightmapFade",
                                                   "_ShadowOffsets0",
                                                   "_ShadowOffsets1",
                                                   "_ShadowOffsets2",
                                                   "_ShadowOffsets3",
                                                   "_LightShadowData",
                                                   "quelt_LightShadowBias",
                                                   "_LightSplitsNear",
                                                   "_LightSplitsFar",
                                                   "quelt_Scale",
                                                   "quelt_SHAr",
                                                   "quelt_SHAg",
                                                   "quelt_SHAb",
                                                   "quelt_SHBr",
                                                   "quelt_SHBg",
                                                   "quelt_SHBb",
                                                   "quelt_SHC",
                                                   "_Time",
                                                   "_SinTime",
                                                   "_CosTime",
                                                   "_PiTime",
                                                   "quelt_4LightPosX0",
                                                   "quelt_4LightPosY0",
                                                   "quelt_4LightPosZ0",
                                                   "quelt_4LightAtten0",
                                                   "quelt_LightColor0",
                                                   "quelt_LightColor1",
                                                   "quelt_LightColor2",
                                                   "quelt_LightColor3",
                                                   "quelt_LightmapST",
                                                   "quelt_FogStart",
                                                   "quelt_FogEnd",
                                                   "quelt_FogDensity",
                                                   "quelt_FogColor",
                                                   "white_TexelSize",
                                                   "black_TexelSize",
                                                   "red_TexelSize",
                                                   "gray_TexelSize",
                                                   "grey_TexelSize",
                                                   "grayscaleRamp_TexelSize",
                                                   "greyscaleRamp_TexelSize",
                                                   "bump_TexelSize",
                                                   "lightmap_TexelSize",
                                                   "quelt_Lightmap_TexelSize",
                                                   "quelt_LightmapInd_TexelSize",
                                                   "_FlareTexture_TexelSize",
                                                   "_HaloFalloff_TexelSize",
                                                   "_LightTextureB0_TexelSize",
                                                   "_GUIClipTexture_TexelSize"};

// The first 12 names own a stored matrix each. The last four must stay at the end, in the same
// order as _World2Shadow to _World2Shadow3 at 2-5, because IsMatrixBuiltinParam maps them by
// subtraction.
const char* const kMatrixNames[kShaderMatrixNameCount] = {
    "_WorldToCamera",     "_CameraToWorld",      "_World2Shadow",         "_World2Shadow1",
    "_World2Shadow2",     "_World2Shadow3",      "quelt_LightmapMatrix",  "_Projector",
    "_ProjectorDistance", "_ProjectorClip",      "_GUIClipTextureMatrix", "_LightMatrix0",
    "quelt_World2Shadow", "quelt_World2Shadow1", "quelt_World2Shadow2",   "quelt_World2Shadow3"};

// Spelling variants such as gray and grey are separate entries with their own numbers, 3 and 4;
// unlike the matrix synonyms, they are not folded together by the lookup.
const char* const kTexEnvNames[kShaderTexEnvCount] = {"white",
                                                      "black",
                                                      "red",
                                                      "gray",
                                                      "grey",
                                                      "grayscaleRamp",
                                                      "greyscaleRamp",
                                                      "bump",
                                                      "lightmap",
                                                      "quelt_Lightmap",
                                                      "quelt_LightmapInd",
                                                      "_FlareTexture",
                                                      "_HaloFalloff"};

// Positions here index BuiltinShaderParamIndices::mat, not m_Matrices: 2 is _Object2World in this
// table but _World2Shadow in kMatrixNames, so the two kinds of number must not be mixed.
const char* const kInternalMatrixNames[kShaderInternalMatrixCount] = {"glstate_matrix_mvp",
                                                                      "glstate_matrix_modelview0",
                                                                      "_Object2World",
                                                                      "glstate_matrix_projection",
                                                                      "_World2Object",
                                                                      "glstate_matrix_transpose_modelview0",
                                                                      "glstate_matrix_invtrans_modelview0",
                                                                      "glstate_matrix_texture0",
                                                                      "glstate_matrix_texture1",
                                                                      "glstate_matrix_texture2",
                                                                      "glstate_matrix_texture3",
                                                                      "glstate_matrix_texture4",
                                                                      "glstate_matrix_texture5",
                                                                      "glstate_matrix_texture6",
                                                                      "glstate_matrix_texture7"};

// Scans from the front and gives the position of the first exact match, or -1. A vector name that
// is not built in costs 74 comparisons.
int FindName(const char* const* table, int count, const char* name)
{
    // strcmp needs a real string, so a null name counts as not found.
    if (!name)
        return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(table[i], name) == 0)
            return i;
    return -1;
}

// Count is deduced from the array itself, so the range check cannot drift from the table's length.
template <int Count> const char* NameAt(const char* const (&table)[Count], int index)
{
    return index >= 0 && index < Count ? table[index] : nullptr;
}
} // namespace

// The index pointer is written only on a match and must be valid then; "_Time", for example, gives
// 42.
bool IsVectorBuiltinParam(const char* name, int* index)
{
    const int found = FindName(kVectorNames, kShaderVecCount, name);
    if (found < 0)
        return false;
    *index = found;
    return true;
}

// Searches all 16 names, then folds a synonym onto its stored matrix, so the number given is below
// 12 and fits GetMatrixParam and SetMatrixParam. "quelt_World2Shadow3" is found at 15 and becomes
// 15 - 12 + 2 = 5, the place of "_World2Shadow3".
bool IsMatrixBuiltinParam(const char* name, int* index)
{
    int found = FindName(kMatrixNames, kShaderMatrixNameCount, name);
    if (found < 0)
        return false;
    // The quelt_World2Shadow names share the values of _World2Shadow..3.
    if (found >= kShaderMatrixCount)
        found = found - kShaderMatrixCount + 2;
    *index = found;
    return true;
}

bool IsTexEnvBuiltinParam(const char* name, int* index)
{
    const int found = FindName(kTexEnvNames, kShaderTexEnvCount, name);
    if (found < 0)
        return false;
    *index = found;
    return true;
}

const char* GetBuiltinVectorParamName(int index)
{
    return NameAt(kVectorNames, index);
}

// Not a strict inverse of IsMatrixBuiltinParam: 12 gives "quelt_World2Shadow", but looking that
// name up gives 2.
const char* GetBuiltinMatrixParamName(int index)
{
    return NameAt(kMatrixNames, index);
}

const char* GetBuiltinTexEnvParamName(int index)
{
    return NameAt(kTexEnvNames, index);
}

int GetInternalMatrixParamIndex(const char* name)
{
    return FindName(kInternalMatrixNames, kShaderInternalMatrixCount, name);
}

const char* GetInternalMatrixParamName(int index)
{
    return NameAt(kInternalMatrixNames, index);
}

// Files a program's matrix under the position its name has in kInternalMatrixNames:
// "glstate_matrix_projection" fills mat[3]. A second call with the same name replaces the first,
// and an unknown or null name leaves mat as it was.
bool BuiltinShaderParamIndices::CheckMatrixParam(const char* name, int index, int rowCount, int colCount)
{
    const int slot = GetInternalMatrixParamIndex(name);
    if (slot < 0)
        return false;
    // The fields are narrower than the arguments: the location has to fit a short and each size a
    // byte.
    mat[slot].gpuIndex = (short)index;
    mat[slot].rows = (uint8_t)rowCount;
    mat[slot].cols = (uint8_t)colCount;
    return true;
}

// Clears each matrix through its 16 raw floats, then sets only four vectors; the others keep what
// Vector4f's default constructor gives them.
BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (int i = 0; i < kShaderMatrixCount; ++i)
        std::memset(m_Matrices[i].GetPtr(), 0, sizeof(float) * 16);
    // Slots 4 to 7 are glstate_light0_position to glstate_light3_position, so these bounds depend
    // on the order of kVectorNames.
    for (int i = 4; i < 8; ++i)
        m_Vectors[i] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
}

// The fallback to slot 0 means the reference is bound to a real element for any number. It refers
// to the stored value itself, so later writes show through it.
const Vector4f& BuiltinShaderParamValues::GetVectorParam(int index) const
{
    return m_Vectors[index >= 0 && index < kShaderVecCount ? index : 0];
}

// Gives access to the stored vector in place, so single components can be changed without passing
// a whole vector to SetVectorParam. The reference must not outlive this object.
Vector4f& BuiltinShaderParamValues::GetWritableVectorParam(int index)
{
    return m_Vectors[index >= 0 && index < kShaderVecCount ? index : 0];
}

void BuiltinShaderParamValues::SetVectorParam(int index, const Vector4f& value)
{
    if (index >= 0 && index < kShaderVecCount)
        m_Vectors[index] = value;
}

// The bound is the 12 stored matrices, not the 16 names. A synonym's number has to be folded by
// IsMatrixBuiltinParam first; a raw 12 would read matrix 0 here and be ignored by SetMatrixParam.
const Matrix4x4f& BuiltinShaderParamValues::GetMatrixParam(int index) const
{
    return m_Matrices[index >= 0 && index < kShaderMatrixCount ? index : 0];
}

void BuiltinShaderParamValues::SetMatrixParam(int index, const Matrix4x4f& value)
{
    if (index >= 0 && index < kShaderMatrixCount)
        m_Matrices[index] = value;
}

void ScaleOffsetShaderParams::SetValue(int name, const float value[4])
{
    // An unfilled entry carries the name -1, so letting it through would match such entries and
    // write into them.
    if (name == -1)
        return;
    // count is a public field; the second bound keeps the loop inside the eight entries whatever
    // it holds.
    for (int i = 0; i < count && i < kMaxScaleOffsetParams; ++i)
    {
        // There is no early exit, because several entries may share a name. The size comes from
        // the entry's array (16 bytes), since the parameter value is only a pointer.
        if (entries[i].name == name)
            std::memcpy(entries[i].value, value, sizeof(entries[i].value));
    }
}
