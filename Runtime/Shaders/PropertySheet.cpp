/*
 * Stores shader property values by name and resolves names to values when a pass is applied. Each
 * sheet keeps floats, vectors, matrices and texture environments in separate maps, and owns the
 * environments. The shaderprops functions do the layered lookup: a built-in name reads the shared
 * built-in values, other names try the given sheet, then g_GlobalProperties, then a neutral
 * default. Assigning a texture also maintains a companion "_TexelSize" vector, which the texture
 * entry reaches through a pointer into the sheet's own vectors or the built-in ones; copying a
 * sheet has to rebuild that pointer.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <string>

namespace Vorlex
{
// May be null, so each lookup below tests it before falling back to it.
PropertySheet* g_GlobalProperties = nullptr;
// Last resort of shaderprops::GetTexEnv, indexed by the wanted dimension.
TexEnv g_DefaultTexEnvs[6];

namespace
{
const char* const kSourceFile = "Runtime/Shaders/PropertySheet";
// Handed out by address or reference for missing vectors, so callers can read the result without a
// null test.
const Vector4f s_ZeroVector;

// Returns a pointer into the map, so that a missing entry can be told from a stored zero, and no
// entry is created as operator[] would do.
template <class Map> typename Map::mapped_type* FindIn(Map& map, FastPropertyName name)
{
    typename Map::iterator found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}
template <class Map> const typename Map::mapped_type* FindIn(const Map& map, FastPropertyName name)
{
    typename Map::const_iterator found = map.find(name);
    return found == map.end() ? nullptr : &found->second;
}

// A built-in environment when the number names one; the number ranges of the kinds differ, so a
// number beyond the environments (a vector name, say) has none.
TexEnv* BuiltinTexEnv(FastPropertyName name)
{
    if (!name.IsBuiltin() || name.BuiltinIndex() >= kShaderTexEnvCount)
        return nullptr;
    return &GetBuiltinTexEnvParam(name.BuiltinIndex());
}

// An environment counts only if it holds a texture with a nonzero ID and has the wanted dimension;
// kTexDimAny accepts every dimension. A null environment fails, so callers can pass lookup results
// straight in.
bool Qualifies(const TexEnv* env, TextureDimension wanted)
{
    return env && env->GetTextureID().m_ID != 0 &&
           (wanted == kTexDimAny || env->GetTextureDimension() == wanted);
}
} // namespace

// The result depends on whether a device exists at the time of the call. Values written to the
// standalone set are not carried over to a device here, and the set is allocated once and kept.
BuiltinShaderParamValues& GetBuiltinParamValues()
{
    static BuiltinShaderParamValues* s_Standalone = nullptr;
    if (device)
        return device->GetBuiltinParamValues();
    // Parsing and property work without a device (tools, tests) write here instead.
    if (!s_Standalone)
        s_Standalone = new BuiltinShaderParamValues();
    return *s_Standalone;
}

ScaleOffsetShaderParams* GetScaleOffsetParams()
{
    return device ? &device->GetScaleOffsetShaderParams() : nullptr;
}

PropertySheet::PropertySheet(const PropertySheet& other)
    : m_Floats(other.m_Floats), m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices)
{
    // The environments are cloned because each sheet deletes its own. m_Vectors is already copied
    // by the initialiser list, so InitTextureProperty finds the companion vectors in place and
    // only has to point at them.
    for (const TexEnvs::value_type& entry : other.m_TexEnvs)
    {
        TextureProperty& property = m_TexEnvs[entry.first];
        property.texEnv = new TexEnv(*entry.second.texEnv);
        InitTextureProperty(entry.first, property, &entry.second);
    }
}

PropertySheet::~PropertySheet()
{
    for (TexEnvs::value_type& entry : m_TexEnvs)
        delete entry.second.texEnv;
}

float PropertySheet::GetFloat(FastPropertyName name) const
{
    const float* value = FindIn(m_Floats, name);
    return value ? *value : 0.0f;
}

// Never null, unlike FindColor: a missing name gives the shared zero vector. LerpProperties relies
// on this when it dereferences the result.
const Vector4f* PropertySheet::GetVector(FastPropertyName name) const
{
    const Vector4f* value = FindIn(m_Vectors, name);
    return value ? value : &s_ZeroVector;
}

const Matrix4x4f* PropertySheet::GetMatrix(FastPropertyName name) const
{
    return FindIn(m_Matrices, name);
}

TexEnv* PropertySheet::GetTexEnv(FastPropertyName name) const
{
    const TextureProperty* property = FindIn(m_TexEnvs, name);
    return property ? property->texEnv : nullptr;
}

const float* PropertySheet::FindFloat(FastPropertyName name) const
{
    return FindIn(m_Floats, name);
}

const Vector4f* PropertySheet::FindColor(FastPropertyName name) const
{
    return FindIn(m_Vectors, name);
}

const Matrix4x4f* PropertySheet::FindMatrix(FastPropertyName name) const
{
    return FindIn(m_Matrices, name);
}

// Looks in this sheet only; built-in values and g_GlobalProperties are not consulted.
bool PropertySheet::HasProperty(FastPropertyName name) const
{
    return m_Floats.count(name) || m_Vectors.count(name) || m_Matrices.count(name) || m_TexEnvs.count(name);
}

void PropertySheet::SetFloat(FastPropertyName name, float value)
{
    m_Floats[name] = value;
}

// Returns true when the name was new to the sheet. The insert leaves an existing entry in place,
// and the Set that follows writes the value in both cases.
bool PropertySheet::SetVector(FastPropertyName name, const float value[4])
{
    const std::pair<Vectors::iterator, bool> result = m_Vectors.insert(std::make_pair(name, Vector4f()));
    result.first->second.Set(value[0], value[1], value[2], value[3]);
    return result.second;
}

bool PropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    const std::pair<Matrices::iterator, bool> result = m_Matrices.insert(std::make_pair(name, value));
    // insert does not overwrite an existing key, so the new value has to be assigned separately.
    if (!result.second)
        result.first->second = value;
    return result.second;
}

void PropertySheet::SetVectorIndexed(FastPropertyName name, int index, float value)
{
    // The range test comes before operator[], so a bad index does not leave a new vector behind.
    if (index < 0 || index > 3)
        return;
    m_Vectors[name][index] = value;
}

PropertySheet::TextureProperty& PropertySheet::GetOrCreateTextureProperty(FastPropertyName name)
{
    TextureProperty& property = m_TexEnvs[name];
    if (!property.texEnv)
        property.texEnv = new TexEnv();
    return property;
}

// Takes ownership of texEnv and deletes the environment held before, so the caller must not pass
// the one already stored here. The texel size pointer is cleared and gets set up again by the next
// texture assignment.
PropertySheet::TextureProperty& PropertySheet::AdoptTextureProperty(FastPropertyName name, TexEnv* texEnv)
{
    TextureProperty& property = m_TexEnvs[name];
    delete property.texEnv;
    property.texEnv = texEnv;
    property.texelSize = nullptr;
    return property;
}

void PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    AssignTexture(name, texture, nullptr);
}

void PropertySheet::SetTextureWithPlacement(FastPropertyName name, Texture* texture, Vector2f scale,
                                            Vector2f offset, Vector2f pivot, float rotation)
{
    const TexturePlacement placement = {scale, offset, pivot, rotation};
    AssignTexture(name, texture, &placement);
}

// Shared path of both texture setters. A null placement leaves the scale, offset, pivot and
// rotation of an existing environment as they were.
void PropertySheet::AssignTexture(FastPropertyName name, Texture* texture, const TexturePlacement* placement)
{
    TextureProperty& property = GetOrCreateTextureProperty(name);
    TexEnv& env = *property.texEnv;
    if (!texture)
    {
        // The entry and its environment stay, so its placement survives until another texture is
        // set. Only the link to the texel size is dropped, not the companion vector.
        env.SetTextureInfo(TextureID(), kTexDimNone, nullptr);
        property.texelSize = nullptr;
        return;
    }
    const ShaderTextureInfo info = ShaderRuntimeServices::GetTextureInfo(texture);
    env.SetTextureInfo(info.textureID, info.dimension, texture);
    if (placement)
    {
        env.SetTextureOffset(placement->offset.x, placement->offset.y);
        env.SetTextureScale(placement->scale.x, placement->scale.y);
        env.SetTexturePivot(placement->pivot.x, placement->pivot.y);
        env.SetTextureRotation(placement->rotation);
    }
    // Must run before the next line, which writes through texelSize; the pointer is null for a new
    // entry or after the texture was cleared.
    SetupTexturePropertyTexelSize(name, property);
    property.texelSize->Set(info.texelSizeX, info.texelSizeY, (float)info.glWidth, (float)info.glHeight);
    const TextureDimension declared = env.GetDeclaredDimension();
    // A mismatch with the declared dimension is only logged: the texture has already been assigned
    // and stays.
    if (declared != kTexDimAny && declared != info.dimension)
    {
        const std::string message = Format(
            "Error assigning %s texture to %s texture property '%s': Dimensions must match",
            GetTextureDimensionName(info.dimension), GetTextureDimensionName(declared), name.GetName());
        QUELT_LOG(message, kSourceFile, kLogModeError);
    }
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    GetOrCreateTextureProperty(name).texEnv->SetTextureScale(x, y);
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    GetOrCreateTextureProperty(name).texEnv->SetTextureOffset(x, y);
}

void PropertySheet::SetTextureRotation(FastPropertyName name, float degrees)
{
    GetOrCreateTextureProperty(name).texEnv->SetTextureRotation(degrees);
}

void PropertySheet::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int index, float value)
{
    GetOrCreateTextureProperty(name).texEnv->SetTextureScaleAndOffsetIndexed(index, value);
}

// Walks the entries of a alone. With t = 0.25, a float of 2 in a and 6 in b gives 1.5 + 1.5 = 3;
// if b lacks it, b counts as 0 and the result is 1.5. Names found only in b, matrices and textures
// are left untouched.
void PropertySheet::LerpProperties(const PropertySheet& a, const PropertySheet& b, float t)
{
    for (const Floats::value_type& entry : a.m_Floats)
        SetFloat(entry.first, entry.second * (1.0f - t) + b.GetFloat(entry.first) * t);
    for (const Vectors::value_type& entry : a.m_Vectors)
    {
        const Vector4f& other = *b.GetVector(entry.first);
        const float blended[4] = {
            entry.second.x * (1.0f - t) + other.x * t, entry.second.y * (1.0f - t) + other.y * t,
            entry.second.z * (1.0f - t) + other.z * t, entry.second.w * (1.0f - t) + other.w * t};
        SetVector(entry.first, blended);
    }
}

// Finds or creates the vector named after the texture, for example "_MainTex_TexelSize" for
// "_MainTex", and keeps a pointer to it. An existing pointer is left alone, so callers that need a
// fresh link clear it first.
void PropertySheet::SetupTexturePropertyTexelSize(FastPropertyName name, TextureProperty& property)
{
    if (property.texelSize)
        return;
    const std::string companion = std::string(name.GetName()) + "_TexelSize";
    int builtin = 0;
    if (IsVectorBuiltinParam(companion.c_str(), &builtin))
    {
        // A built-in companion lives in the shared built-in values, so sheets that set this
        // texture write to the same vector.
        property.texelSize = &GetBuiltinParamValues().GetWritableVectorParam(builtin);
        return;
    }
    const FastPropertyName companionName(companion.c_str());
    // The insert keeps a vector that is already there; (1, 1, 0, 0) is only the starting value of
    // a new one. The stored pointer relies on the entry staying in m_Vectors.
    const std::pair<Vectors::iterator, bool> result =
        m_Vectors.insert(std::make_pair(companionName, Vector4f(1, 1, 0, 0)));
    property.texelSize = &result.first->second;
}

// Gives a copied entry its own texel size link. The source pointer cannot simply be taken over,
// since it may point into the other sheet's vectors and would dangle once that sheet is destroyed.
void PropertySheet::InitTextureProperty(FastPropertyName name, TextureProperty& property,
                                        const TextureProperty* source)
{
    if (!source || !source->texelSize)
    {
        property.texelSize = nullptr;
        return;
    }
    property.texelSize = nullptr;
    SetupTexturePropertyTexelSize(name, property);
    // The pointers are equal when both lead to the same built-in vector, and then there is nothing
    // to copy.
    if (property.texelSize != source->texelSize)
        *property.texelSize = *source->texelSize;
}

namespace shaderprops
{
// Built-in names have no separate float storage: the x component of the vector with that number is
// the float. Such names return here without reaching the sheet or the globals.
float GetFloat(const PropertySheet* sheet, FastPropertyName name)
{
    if (!name.IsValid())
        return 0.0f;
    if (name.IsBuiltin())
        return GetBuiltinParamValues().GetVectorParam(name.BuiltinIndex()).x;
    if (sheet)
        if (const float* value = sheet->FindFloat(name))
            return *value;
    if (g_GlobalProperties)
        if (const float* value = g_GlobalProperties->FindFloat(name))
            return *value;
    return 0.0f;
}

// Returns a reference into the storage that supplied the value, so a later change to that property
// shows through it.
const Vector4f& GetVector(const PropertySheet* sheet, FastPropertyName name)
{
    if (!name.IsValid())
        return s_ZeroVector;
    if (name.IsBuiltin())
        return GetBuiltinParamValues().GetVectorParam(name.BuiltinIndex());
    if (sheet)
        if (const Vector4f* value = sheet->FindColor(name))
            return *value;
    if (g_GlobalProperties)
        if (const Vector4f* value = g_GlobalProperties->FindColor(name))
            return *value;
    return s_ZeroVector;
}

// Falls back to the identity rather than to zero, so a missing matrix leaves what it multiplies
// unchanged.
const Matrix4x4f& GetMatrix(const PropertySheet* sheet, FastPropertyName name)
{
    if (!name.IsValid())
        return Matrix4x4f::identity;
    if (name.IsBuiltin())
    {
        // Only the first twelve numbers have matrix values.
        if (name.BuiltinIndex() < kShaderMatrixCount)
            return GetBuiltinParamValues().GetMatrixParam(name.BuiltinIndex());
        return Matrix4x4f::identity;
    }
    if (sheet)
        if (const Matrix4x4f* value = sheet->FindMatrix(name))
            return *value;
    if (g_GlobalProperties)
        if (const Matrix4x4f* value = g_GlobalProperties->FindMatrix(name))
            return *value;
    return Matrix4x4f::identity;
}

// Returns the first environment that passes Qualifies, and never null. Unlike the value lookups
// above, a built-in name that does not qualify goes on to the sheet and the globals.
TexEnv* GetTexEnv(const PropertySheet* sheet, FastPropertyName name, TextureDimension wanted)
{
    if (name.IsBuiltin())
    {
        TexEnv* builtin = BuiltinTexEnv(name);
        if (Qualifies(builtin, wanted))
            return builtin;
    }
    if (sheet)
    {
        TexEnv* own = sheet->GetTexEnv(name);
        if (Qualifies(own, wanted))
            return own;
        // The sheet knows the property but has no suitable texture, so the default named by its
        // environment is tried before a global texture of the same name. That default is itself
        // looked up among the built-ins or the globals, not in this sheet.
        if (own && own->GetDefaultTextureName().IsValid())
        {
            const FastPropertyName defaultName = own->GetDefaultTextureName();
            TexEnv* fallback =
                defaultName.IsBuiltin()
                    ? BuiltinTexEnv(defaultName)
                    : (g_GlobalProperties ? g_GlobalProperties->GetTexEnv(defaultName) : nullptr);
            if (Qualifies(fallback, wanted))
                return fallback;
        }
    }
    if (g_GlobalProperties)
    {
        TexEnv* global = g_GlobalProperties->GetTexEnv(name);
        if (Qualifies(global, wanted))
            return global;
    }
    // Bounds the array index: a dimension outside the enum's range uses the kTexDimAny slot.
    const int slot = wanted >= kTexDimNone && wanted <= kTexDimAny ? wanted : kTexDimAny;
    return &g_DefaultTexEnvs[slot];
}

// Reports what is declared under the name, not what would be drawn: no texture needs to be set,
// and default textures are not followed. An environment in the sheet therefore hides the global
// one even when it is empty.
void GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int& dimension, int& texGen)
{
    const TexEnv* env = nullptr;
    if (name.IsBuiltin())
        env = BuiltinTexEnv(name);
    else if (name.IsValid())
    {
        env = sheet ? sheet->GetTexEnv(name) : nullptr;
        if (!env && g_GlobalProperties)
            env = g_GlobalProperties->GetTexEnv(name);
    }
    if (!env)
    {
        // -1 in both marks "no environment". IsTextureStageSupported turns it into valid enum
        // values, and BuildDefaultChannels treats it as ordinary mesh coordinates.
        dimension = -1;
        texGen = -1;
        return;
    }
    dimension = env->GetTextureDimension();
    texGen = env->GetTexGen();
}
} // namespace shaderprops
} // namespace Vorlex
