/*
 * Keeps one texture slot of a shader: which texture to draw, its placement (scale, offset, pivot,
 * rotation) and the matrix made from that. Placement setters store a value and update the matrix,
 * while assigning a texture picks what to draw and links the slot into that texture's user list.
 * For drawing, PrepareData gathers everything into a TexEnvData without changing the slot, and
 * ApplyTexEnvData passes it to the device. The built-in slots live with the device, or in a
 * process-wide set when there is none.
 */
#include "Runtime/Shaders/TexEnv.h"

#include "External/vorlex/ParserRecords.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <cmath>

namespace Vorlex
{
namespace
{
const char* const kSourceFile = "Runtime/Shaders/TexEnv";
const float kPlacementEpsilon = 1e-6f;

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= kPlacementEpsilon;
}
} // namespace

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[6] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    // The names follow the dimension values 0 to 5; any other number gives an empty string.
    return dimension >= 0 && dimension < 6 ? kNames[dimension] : "";
}

TexEnv::TexEnv(const ParserTextureProperty& declaration) : m_UserNode(this)
{
    if (!declaration.m_DefaultTextureName.empty())
        m_DefaultTextureName.Init(declaration.m_DefaultTextureName.c_str());
    if (!declaration.m_MatrixName.empty())
        m_Matrix.name.Init(declaration.m_MatrixName.c_str());
    // A matrix taken from a property can hold anything, so such a slot is not treated as identity.
    m_Identity = !m_Matrix.name.IsValid();
    m_TexGen = (TexGenMode)declaration.m_TexGenMode;
    m_TextureDimension = (TextureDimension)declaration.m_Dimension;
    m_DeclaredDimension = (TextureDimension)declaration.m_Dimension;
}

void TexEnv::SetTextureInfo(TextureID id, TextureDimension dimension, Texture* texture)
{
    // This keeps what was assigned, even 0, while m_DrawingTextureID holds what is drawn.
    m_TextureID = id;
    if (id.m_ID != 0)
        m_DrawingTextureID = id;
    else
    {
        // Nothing assigned: draw what the declaration's default texture draws.
        const TexEnv* fallback = nullptr;
        if (m_DefaultTextureName.IsBuiltinTexEnv() &&
            m_DefaultTextureName.BuiltinIndex() < kShaderTexEnvCount)
            fallback = &GetBuiltinTexEnvParam(m_DefaultTextureName.BuiltinIndex());
        else if (m_DefaultTextureName.IsValid() && !m_DefaultTextureName.IsBuiltin() && g_GlobalProperties)
            fallback = g_GlobalProperties->GetTexEnv(m_DefaultTextureName);
        // Copies the ID as it is now; a later change to the fallback slot is not picked up until
        // the next assignment. The test against this stops a slot from acting as its own default.
        m_DrawingTextureID = fallback && fallback != this ? fallback->m_DrawingTextureID : TextureID();
    }
    m_TextureDimension = dimension;
    m_UVScaleX = 1.0f;
    m_UVScaleY = 1.0f;
    m_MipBias = 0.0f;
    // One node serves whichever texture is bound, so it must leave the old user list before it
    // joins the new one.
    m_UserNode.RemoveFromList();
    m_Texture = texture;
    if (texture)
    {
        const ShaderTextureInfo info = ShaderRuntimeServices::GetTextureInfo(texture);
        m_UVScaleX = info.uvScaleX;
        m_UVScaleY = info.uvScaleY;
        m_MipBias = info.mipBias;
        if (TexEnvUserList* users = ShaderRuntimeServices::GetTextureUsers(texture))
            users->push_back(m_UserNode);
    }
}

void TexEnv::InitFromTexture(Texture* texture, Vector4f* texelSizeOut)
{
    if (!texture)
    {
        SetTextureInfo(TextureID(), kTexDimNone, nullptr);
        return;
    }
    const ShaderTextureInfo info = ShaderRuntimeServices::GetTextureInfo(texture);
    SetTextureInfo(info.textureID, info.dimension, texture);
    if (m_DeclaredDimension != kTexDimAny && m_DeclaredDimension != info.dimension)
    {
        const std::string message =
            Format("Error assigning %s texture to %s texture property: Dimensions must match",
                   GetTextureDimensionName(info.dimension), GetTextureDimensionName(m_DeclaredDimension));
        QUELT_LOG(message, kSourceFile, kLogModeError);
    }
    if (texelSizeOut)
        texelSizeOut->Set(info.texelSizeX, info.texelSizeY, (float)info.glWidth, (float)info.glHeight);
}

void TexEnv::OverrideTextureInfo(TextureID id, float uvScaleX, float uvScaleY)
{
    // Replaces only what is drawn: m_TextureID, m_Texture and the dimension stay as assigned.
    m_DrawingTextureID = id;
    m_MipBias = 0.0f;
    m_UserNode.RemoveFromList();
    m_UVScaleX = uvScaleX;
    m_UVScaleY = uvScaleY;
}

void TexEnv::SetTextureScale(float x, float y)
{
    // Values within 1e-6 of 1 are stored as exactly 1. The identity flag is not raised here,
    // because an offset, a rotation or a matrix name may still be in force; ClearMatrix raises it.
    if (NearlyEqual(x, 1.0f) && NearlyEqual(y, 1.0f))
    {
        m_ScaleX = 1.0f;
        m_ScaleY = 1.0f;
    }
    else
    {
        m_ScaleX = x;
        m_ScaleY = y;
        m_Identity = false;
    }
    CalculateFullMatrix();
}

void TexEnv::SetTextureOffset(float x, float y)
{
    if (NearlyEqual(x, 0.0f) && NearlyEqual(y, 0.0f))
    {
        m_OffsetX = 0.0f;
        m_OffsetY = 0.0f;
    }
    else
    {
        m_OffsetX = x;
        m_OffsetY = y;
        m_Identity = false;
    }
    CalculateFullMatrix();
}

// A pivot alone moves nothing: with scale 1, no offset and no rotation the translation is px - px
// = 0, so the identity flag can stay as it is.
void TexEnv::SetTexturePivot(float x, float y)
{
    m_PivotX = x;
    m_PivotY = y;
    CalculateFullMatrix();
}

void TexEnv::SetTextureRotation(float degrees)
{
    m_Rotation = degrees;
    if (std::fabs(degrees) >= kPlacementEpsilon)
        m_Identity = false;
    CalculateFullMatrix();
}

void TexEnv::SetTextureScaleAndOffsetIndexed(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    m_Identity = false;
    // Index 0 and 1 are the scale, 2 and 3 the offset, the same order as scaleOffset in
    // PrepareData.
    float* components[4] = {&m_ScaleX, &m_ScaleY, &m_OffsetX, &m_OffsetY};
    *components[index] = value;
    // A rotation mixes the scales into four cells and the translation, so the whole matrix has to
    // be rebuilt.
    if (m_Rotation != 0.0f)
    {
        CalculateFullMatrix();
        return;
    }
    Matrix4x4f& m = m_Matrix.val;
    m.Get(0, 0) = m_ScaleX;
    m.Get(1, 1) = m_ScaleY;
    m.Get(0, 3) = m_OffsetX;
    m.Get(1, 3) = m_OffsetY;
}

void TexEnv::SetTextureMatrix(const Matrix4x4f& matrix)
{
    // The name is cleared because a named matrix would win over the stored one. The scale and
    // offset fields keep their values, and the next SetTextureScale or SetTextureOffset rebuilds
    // the matrix from them, replacing this one.
    m_Matrix.name = FastPropertyName();
    m_Matrix.val = matrix;
    m_Identity = false;
}

void TexEnv::ClearMatrix()
{
    m_Matrix.name = FastPropertyName();
    m_Matrix.val = Matrix4x4f::identity;
    m_Identity = true;
    m_ScaleX = m_ScaleY = 1.0f;
    m_OffsetX = m_OffsetY = 0.0f;
    m_PivotX = m_PivotY = 0.0f;
    m_Rotation = 0.0f;
}

// Scales and rotates about the pivot, then adds the offset; the translation is chosen so that the
// pivot itself moves only by the offset. With scale 1, 90 degrees, pivot (0.5, 0.5) and no offset,
// c is about 0 and s is 1, which gives translation (0, 1) and maps (u, v) to (v, 1 - u).
void TexEnv::CalculateFullMatrix()
{
    float c = 1.0f;
    float s = 0.0f;
    // Skipping the trigonometry keeps an unrotated matrix free of rounding from cos and sin.
    if (m_Rotation != 0.0f)
    {
        const float radians = Deg2Rad(m_Rotation);
        c = std::cos(radians);
        s = std::sin(radians);
    }
    const float sx = m_ScaleX, sy = m_ScaleY, px = m_PivotX, py = m_PivotY;
    Matrix4x4f& m = m_Matrix.val;
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m.Get(0, 0) = sx * c;
    m.Get(0, 1) = sy * s;
    m.Get(1, 0) = -sx * s;
    m.Get(1, 1) = sy * c;
    m.Get(2, 2) = 1.0f;
    m.Get(3, 3) = 1.0f;
    m.Get(0, 3) = px + m_OffsetX - (sx * c * px + sy * s * py);
    m.Get(1, 3) = py + m_OffsetY - (-sx * s * px + sy * c * py);
}

void TexEnv::PrepareData(int propertyName, const PropertySheet* sheet, TexEnvData* data) const
{
    TextureID id = m_DrawingTextureID;
    TextureDimension dimension = m_TextureDimension;
    // Nothing to draw, so the default texture of the declared dimension is used. The device needs
    // a concrete dimension to bind, hence 2D in place of none or any.
    if (id.m_ID == 0)
    {
        id = ShaderRuntimeServices::GetDefaultTexture(m_DeclaredDimension);
        if (dimension == kTexDimNone || dimension == kTexDimAny)
            dimension = kTexDim2D;
    }
    data->nameIndex = propertyName;
    data->textureID = id;
    data->dimension = dimension;
    data->matrix = m_Matrix.GetValue(sheet);
    // The flag alone is not enough: a named matrix is read from the sheet and may differ from
    // identity.
    data->identity = m_Identity && !m_Matrix.name.IsValid();
    data->scaleOffset[0] = m_ScaleX;
    data->scaleOffset[1] = m_ScaleY;
    data->scaleOffset[2] = m_OffsetX;
    data->scaleOffset[3] = m_OffsetY;
    data->mipBias = m_MipBias;
    if (m_UVScaleX != 1.0f || m_UVScaleY != 1.0f)
    {
        // Scaling rows 0 and 1 applies the texture's UV scale after the placement: with a UV scale
        // of 0.5, a row (2, 0, 0, 0.25) becomes (1, 0, 0, 0.125). Only the copy in data changes,
        // so repeated calls do not add up.
        data->identity = false;
        for (int column = 0; column < 4; ++column)
        {
            data->matrix.Get(0, column) *= m_UVScaleX;
            data->matrix.Get(1, column) *= m_UVScaleY;
        }
        data->scaleOffset[0] *= m_UVScaleX;
        data->scaleOffset[1] *= m_UVScaleY;
    }
    data->texGen = m_TexGen;
}

void ApplyTexEnvData(unsigned unit, const TexEnvData& data)
{
    if (!device)
        return;
    device->SetTexture((int)unit, data.textureID, data.dimension);
    // Texture transforms are set for units 0 to 7 only; the scale and offset are published by
    // property name for every unit.
    if (unit < 8)
        device->SetTextureTransform((int)unit, data.dimension, data.texGen, data.identity,
                                    data.matrix.GetPtr());
    device->GetScaleOffsetShaderParams().SetValue(data.nameIndex, data.scaleOffset);
    device->SetTextureBias((int)unit, data.mipBias);
}

// Only the dimension is judged; anything but 3D and cube textures counts as supported.
bool IsTexEnvSupported(FastPropertyName, TextureDimension dimension, TexGenMode)
{
    if (dimension == kTexDim3D)
        return gGraphicsCaps.has3DTextures;
    if (dimension == kTexDimCUBE)
        return gGraphicsCaps.hasCubeTextures;
    return true;
}
} // namespace Vorlex

namespace
{
struct BuiltinTexEnvs
{
    Vorlex::TexEnv envs[kShaderTexEnvCount];
};

void DestroyBuiltinTexEnvs(void* data)
{
    // The device holds the set as a void pointer, so the cast must name the type it was created
    // with for the destructors to run.
    delete static_cast<BuiltinTexEnvs*>(data);
}
} // namespace

Vorlex::TexEnv& GetBuiltinTexEnvParam(int index)
{
    static BuiltinTexEnvs* s_Standalone = nullptr;
    BuiltinTexEnvs* set = nullptr;
    if (device)
    {
        set = static_cast<BuiltinTexEnvs*>(device->GetShaderRuntimeData());
        if (!set)
        {
            // Made on first use and stored on the device with its deleter, so each device has its
            // own slots.
            set = new BuiltinTexEnvs();
            device->SetShaderRuntimeData(set, &DestroyBuiltinTexEnvs);
        }
    }
    else
    {
        // Parsing and property work without a device (tools, tests) use this set instead.
        if (!s_Standalone)
            s_Standalone = new BuiltinTexEnvs();
        set = s_Standalone;
    }
    // An index out of range gets slot 0, so the returned reference is valid for any input.
    return set->envs[index >= 0 && index < kShaderTexEnvCount ? index : 0];
}
