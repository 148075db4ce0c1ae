// Property sheets: the values a shader reads by name (floats, vectors, matrices, textures with
// their placement), in four ordered maps keyed by property name. Three kinds exist at run time:
// each shader's default sheet, each material's runtime sheet, and the one global sheet
// `g_GlobalProperties` shared by all materials.
//
// Reading for drawing (`shaderprops`) goes: the device's built-in value when the name is built in,
// then the material's sheet, then the global sheet, then a neutral default. Lookups never fail.
//
// A texture property owns its environment and, once a texture was assigned, points at its
// texel-size companion: the vector named N + "_TexelSize" (the device's built-in value when that
// name is built in, else an entry of the same sheet). Main thread only.
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

#include <map>

class Texture;

namespace Vorlex
{
class PropertySheet
{
public:
    struct TextureProperty
    {
        TexEnv* texEnv = nullptr;      // owned by the sheet
        Vector4f* texelSize = nullptr; // companion; null while no texture was assigned
    };
    typedef std::map<FastPropertyName, float> Floats;
    typedef std::map<FastPropertyName, Vector4f> Vectors;
    typedef std::map<FastPropertyName, Matrix4x4f> Matrices;
    typedef std::map<FastPropertyName, TextureProperty> TexEnvs;

    PropertySheet() = default;
    // Copies the values; each texture property gets its own environment copy and companion.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet();

    float GetFloat(FastPropertyName name) const; // 0 when absent
    // The shared zero vector when absent.
    const Vector4f* GetVector(FastPropertyName name) const;
    const Matrix4x4f* GetMatrix(FastPropertyName name) const; // null when absent
    TexEnv* GetTexEnv(FastPropertyName name) const;           // null when absent
    const float* FindFloat(FastPropertyName name) const;
    const Vector4f* FindColor(FastPropertyName name) const;
    const Matrix4x4f* FindMatrix(FastPropertyName name) const;
    bool HasProperty(FastPropertyName name) const;

    void SetFloat(FastPropertyName name, float value);
    // These two answer whether the entry was added.
    bool SetVector(FastPropertyName name, const float value[4]);
    bool SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    // Component 0-3; a missing vector starts as zero.
    void SetVectorIndexed(FastPropertyName name, int index, float value);

    TextureProperty& GetOrCreateTextureProperty(FastPropertyName name);
    // Null clears the assignment (the companion keeps its last value). A dimension other than the
    // declared one (unless "any") is assigned and reported.
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureWithPlacement(FastPropertyName name, Texture* texture, Vector2f scale, Vector2f offset,
                                 Vector2f pivot, float rotation);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureRotation(FastPropertyName name, float degrees);
    void SetTextureScaleAndOffsetIndexed(FastPropertyName name, int index, float value);

    // For each float and vector of a: a·(1 − t) + b·t (b's missing values read 0). Matrices and
    // textures are not blended; names only in b are ignored.
    void LerpProperties(const PropertySheet& a, const PropertySheet& b, float t);

    // Binds the entry's companion (and, with a source that has one, copies its values).
    void InitTextureProperty(FastPropertyName name, TextureProperty& property, const TextureProperty* source);
    void SetupTexturePropertyTexelSize(FastPropertyName name, TextureProperty& property);

    const Floats& GetFloatsMap() const { return m_Floats; }
    const Vectors& GetVectorsMap() const { return m_Vectors; }
    const Matrices& GetMatricesMap() const { return m_Matrices; }
    const TexEnvs& GetTexEnvsMap() const { return m_TexEnvs; }
    // Stores a texture property built elsewhere (the sheet takes the environment).
    TextureProperty& AdoptTextureProperty(FastPropertyName name, TexEnv* texEnv);

private:
    struct TexturePlacement
    {
        Vector2f scale, offset, pivot;
        float rotation;
    };
    void AssignTexture(FastPropertyName name, Texture* texture, const TexturePlacement* placement);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    TexEnvs m_TexEnvs;
};

// Set up by the shader language's start-up, freed by its clean-up.
extern PropertySheet* g_GlobalProperties;
// Indexed by texture dimension (0 none ... 5 any); 1-5 carry their own dimension. None holds a
// texture: a slot that finds nothing draws the default texture of its dimension.
extern TexEnv g_DefaultTexEnvs[6];

// The device's built-in values; a process-wide stand-in while no device exists.
BuiltinShaderParamValues& GetBuiltinParamValues();
ScaleOffsetShaderParams* GetScaleOffsetParams();

namespace shaderprops
{
float GetFloat(const PropertySheet* sheet, FastPropertyName name);
const Vector4f& GetVector(const PropertySheet* sheet, FastPropertyName name);
const Matrix4x4f& GetMatrix(const PropertySheet* sheet, FastPropertyName name);
// The first of: the built-in environment, the sheet's, the one of the sheet's default texture
// name, the global sheet's, the default of `wanted` (which holds no texture). Only the last may
// fail to hold a texture of the wanted dimension (5 = any).
TexEnv* GetTexEnv(const PropertySheet* sheet, FastPropertyName name, TextureDimension wanted);
// Dimension and texgen of the environment that would be used; -1 and -1 when there is none.
void GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int& dimension, int& texGen);
} // namespace shaderprops
} // namespace Vorlex
