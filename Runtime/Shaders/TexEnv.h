// The texture environment of one texture property: the assigned texture, its placement matrix and
// texgen mode, and the per-unit data prepared from them for the device. The environment joins the
// user list of the texture it references (so the texture can push UV-scale and mip-bias changes to
// it) and leaves it when it is destroyed or re-assigned.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderValues.h"
#include "Runtime/Utilities/LinkedList.h"

class Texture;
struct ParserTextureProperty;

namespace Vorlex
{
class PropertySheet;
class TexEnv;

// The environments bound to one texture; the texture holds this list.
typedef List<ListNode<TexEnv>> TexEnvUserList;

// What one texture unit receives.
struct TexEnvData
{
    Matrix4x4f matrix = Matrix4x4f::identity;
    float scaleOffset[4] = {1, 1, 0, 0}; // scale x, scale y, offset x, offset y
    TextureID textureID;
    int nameIndex = -1; // the texture property
    float mipBias = 0.0f;
    TextureDimension dimension = kTexDimNone;
    TexGenMode texGen = kTexGenDisabled;
    bool identity = true;
};

class TexEnv
{
public:
    TexEnv() : m_UserNode(this) {}
    // Copies every field and joins the same texture's user list right after the source.
    TexEnv(const TexEnv& other) : m_UserNode(this) { CopyFrom(other); }
    TexEnv& operator=(const TexEnv& other)
    {
        if (this != &other)
        {
            m_UserNode.RemoveFromList();
            CopyFrom(other);
        }
        return *this;
    }
    // From a property declaration: default texture name, matrix name, texgen and dimension.
    explicit TexEnv(const ParserTextureProperty& declaration);
    ~TexEnv() = default; // the node leaves the user list

    // Texture ID, dimension and texture (null for none). The drawing ID falls back to the
    // environment named by the default texture name when id is 0. UV scale and mip bias come from
    // the texture; the environment joins its user list.
    void SetTextureInfo(TextureID id, TextureDimension dimension, Texture* texture);
    // As SetTextureInfo from the texture; logs the dimension error when the declaration differs.
    // `texelSizeOut` (optional) receives texel size x, y and GL width, height.
    void InitFromTexture(Texture* texture, Vector4f* texelSizeOut);
    // Draws with `id` (the texture ID stays), leaves the texture's user list.
    void OverrideTextureInfo(TextureID id, float uvScaleX, float uvScaleY);
    void SetTexGen(TexGenMode mode) { m_TexGen = mode; }

    void SetTextureScale(float x, float y);
    void SetTextureOffset(float x, float y);
    void SetTexturePivot(float x, float y);
    void SetTextureRotation(float degrees);
    // Index 0-3: scale x, scale y, offset x, offset y.
    void SetTextureScaleAndOffsetIndexed(int index, float value);
    void SetTextureMatrix(const Matrix4x4f& matrix);
    void ClearMatrix();
    // Rotate and scale about the pivot, then offset.
    void CalculateFullMatrix();

    // Pushed by the texture to its users.
    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
    }
    void SetMipBias(float bias) { m_MipBias = bias; }

    void PrepareData(int propertyName, const PropertySheet* sheet, TexEnvData* data) const;

    TextureDimension GetTextureDimension() const { return m_TextureDimension; }
    TextureDimension GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDimensions(TextureDimension actual, TextureDimension declared)
    {
        m_TextureDimension = actual;
        m_DeclaredDimension = declared;
    }
    TextureID GetTextureID() const { return m_TextureID; }
    TextureID GetDrawingTextureID() const { return m_DrawingTextureID; }
    Texture* GetTexture() const { return m_Texture; }
    bool IsInTextureUserList() const { return m_UserNode.IsInList(); }
    TexGenMode GetTexGen() const { return m_TexGen; }
    bool IsIdentity() const { return m_Identity; }
    const MatrixVal& GetMatrix() const { return m_Matrix; }
    // Makes the environment read its matrix from a property from now on.
    void SetMatrixName(FastPropertyName name)
    {
        m_Matrix.name = name;
        m_Identity = false;
    }
    FastPropertyName GetDefaultTextureName() const { return m_DefaultTextureName; }
    void SetDefaultTextureName(FastPropertyName name) { m_DefaultTextureName = name; }
    float GetScaleX() const { return m_ScaleX; }
    float GetScaleY() const { return m_ScaleY; }
    float GetOffsetX() const { return m_OffsetX; }
    float GetOffsetY() const { return m_OffsetY; }
    float GetRotation() const { return m_Rotation; }
    float GetPivotX() const { return m_PivotX; }
    float GetPivotY() const { return m_PivotY; }

private:
    void CopyFrom(const TexEnv& other)
    {
        m_TextureDimension = other.m_TextureDimension;
        m_DeclaredDimension = other.m_DeclaredDimension;
        m_TextureID = other.m_TextureID;
        m_DrawingTextureID = other.m_DrawingTextureID;
        m_Texture = other.m_Texture;
        m_UVScaleX = other.m_UVScaleX;
        m_UVScaleY = other.m_UVScaleY;
        m_MipBias = other.m_MipBias;
        m_Matrix = other.m_Matrix;
        m_ScaleX = other.m_ScaleX;
        m_ScaleY = other.m_ScaleY;
        m_OffsetX = other.m_OffsetX;
        m_OffsetY = other.m_OffsetY;
        m_PivotX = other.m_PivotX;
        m_PivotY = other.m_PivotY;
        m_Rotation = other.m_Rotation;
        m_Identity = other.m_Identity;
        m_TexGen = other.m_TexGen;
        m_DefaultTextureName = other.m_DefaultTextureName;
        if (other.m_UserNode.IsInList())
            m_UserNode.InsertBefore(other.m_UserNode.GetNextNode());
    }

    TextureDimension m_TextureDimension = kTexDimNone;
    TextureDimension m_DeclaredDimension = kTexDimAny;
    TextureID m_TextureID;
    TextureID m_DrawingTextureID;
    ListNode<TexEnv> m_UserNode;
    Texture* m_Texture = nullptr;
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_MipBias = 0.0f;
    MatrixVal m_Matrix;
    float m_ScaleX = 1.0f;
    float m_ScaleY = 1.0f;
    float m_OffsetX = 0.0f;
    float m_OffsetY = 0.0f;
    float m_PivotX = 0.0f;
    float m_PivotY = 0.0f;
    float m_Rotation = 0.0f;
    bool m_Identity = true;
    TexGenMode m_TexGen = kTexGenDisabled;
    FastPropertyName m_DefaultTextureName;
};

// Hands prepared data to a texture unit: texture, transform (units 0-7), scale-offset, mip bias.
void ApplyTexEnvData(unsigned unit, const TexEnvData& data);
// 3-D and cube textures need device capabilities this device lacks; others are supported.
bool IsTexEnvSupported(FastPropertyName name, TextureDimension dimension, TexGenMode texGen);

// "NONE", "1D", "2D", "3D", "cubemap", "any"; "" out of range.
const char* GetTextureDimensionName(int dimension);
} // namespace Vorlex

// The built-in texture environments, numbered as their names (Runtime/GfxDevice/BuiltinShaderParams.h):
// the current device's (made at first use, freed with the device), or a process-wide set while no
// device exists. A number out of range gives the first.
Vorlex::TexEnv& GetBuiltinTexEnvParam(int index);
