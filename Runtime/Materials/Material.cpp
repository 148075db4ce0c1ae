/*
 * Material values live in two places: m_SavedProperties, which outlasts rebuilds, and
 * m_Properties, the sheet handed to the shader when a pass is set. The sheet is made on demand:
 * EnsureBuilt calls BuildProperties, which gets a new sheet from the shader and lays the saved
 * values over it, and ClearProperties drops it. Float, colour and texture setters write to both,
 * but to the saved set only where it already has the name. A material joins its shader's user list
 * through m_ShaderUserNode and leaves it before changing shader or dying. MaterialPropertyBlock
 * packs values into a byte buffer and replays them onto a sheet.
 */
#include "Runtime/Materials/Material.h"

#include "External/vorlex/ShaderTags.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

using Vorlex::FastPropertyName;

namespace Quelt
{
IMPLEMENT_CLASS(Material)
IMPLEMENT_OBJECT_SERIALIZE(Material)

namespace
{
const char* const kSourceFile = "Runtime/Materials/Material.cpp";
constexpr int kBuiltinHiddenFlags = 13;

// Made on the first GetDefault call and shared from then on; not an owning reference, so ~Material
// resets it when that object dies.
Material* gDefaultMaterial = nullptr;

// The loader in force until InstallMaterialHooks runs: it logs an error and answers null, so
// GetInstantiatedMaterial with a null material answers null too.
Material* LoadBuiltinMaterialUnavailable(const std::string& name)
{
    QUELT_LOG("The resource " + name + " could not be loaded from the resource file!", kSourceFile,
              kLogModeError);
    return nullptr;
}

Material* LoadBuiltinMaterialFromResources(const std::string& name)
{
    if (Material* material = GetBuiltinResource<Material>(name))
        return material;
    DebugStringToFile("The resource " + name + " could not be loaded from the resource file!", 0,
                      "Runtime/Materials/Material", __LINE__, kLogModeError);
    return nullptr;
}

// Construct with a fresh instance ID, Reset, then awaken as created from code.
template <class T> T* CreateObjectFromCode()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    if (!object)
        return nullptr;
    object->Reset();
    // For a Material, Reset builds a sheet from the default values and AwakeFromLoad drops it
    // again. So the object returned here has no sheet, and callers can set the shader and saved
    // values before building.
    object->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return object;
}

// Null when the shader has no parsed form; callers then add no declared properties to the saved
// set.
const Vorlex::PropertySheet* DeclaredProperties(const Shader& shader)
{
    const Vorlex::IntShader* parsed = shader.GetParsedShader();
    return parsed ? parsed->GetDefaultProperties() : nullptr;
}
} // namespace

// The loader is called through a pointer so that it can be swapped at run time;
// GetInstantiatedMaterial is its caller here.
Material* (*gLoadBuiltinMaterialResource)(const std::string& name) = &LoadBuiltinMaterialUnavailable;

void InstallMaterialHooks()
{
    gLoadBuiltinMaterialResource = &LoadBuiltinMaterialFromResources;
}

Material::Material(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_ShaderUserNode(this)
{
}

Material::~Material()
{
    delete m_Properties;
    m_Properties = nullptr;
    // The list node is a member of this object, so it must be out of the shader's list before the
    // memory goes.
    LeaveShaderUsers();
    // Without this GetDefault would keep answering a destroyed object; with it, the next call
    // creates a new one.
    if (gDefaultMaterial == this)
        gDefaultMaterial = nullptr;
}

// Refills the saved set from what the current shader declares, or the default shader if none
// resolves. The declared properties must be in the saved set before BuildProperties, which copies
// from it into the new sheet.
void Material::Reset()
{
    Super::Reset();
    ClearProperties();
    m_SavedProperties.Clear();
    if (const Vorlex::PropertySheet* declared = DeclaredProperties(*GetShader()))
        m_SavedProperties.AddNewVorlexProps(*declared);
    BuildProperties();
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading may have changed the shader or the saved values, so a sheet built earlier is
    // dropped; the next EnsureBuilt makes one from the loaded data.
    ClearProperties();
}

// Leaving the user list along with the sheet loses no queue change: BuildProperties reads the
// shader's queue afresh and joins the list again.
void Material::ClearProperties()
{
    delete m_Properties;
    m_Properties = nullptr;
    LeaveShaderUsers();
}

// Falls back to the default shader when m_Shader does not resolve. Code that must tell "no shader"
// from "default shader" casts m_Shader itself, as BuildProperties and GetTag do.
Shader* Material::GetShader() const
{
    if (Shader* shader = dynamic_pptr_cast<Shader*>(m_Shader))
        return shader;
    return Shader::GetDefault();
}

// Replaces the sheet in three steps: the shader makes a new one, the saved values it defines are
// assigned over it, and the material joins the shader's users. Values that were only in the old
// sheet, such as matrices, are lost, so call this only when a rebuild is meant.
void Material::BuildProperties()
{
    delete m_Properties;
    m_Properties = nullptr;
    Shader* resolved = dynamic_pptr_cast<Shader*>(m_Shader);
    Shader* shader = resolved ? resolved : Shader::GetDefault();
    // A queue set by SetCustomRenderQueue carries kCustomQueueBit and outlives rebuilds; otherwise
    // the shader's own queue is taken each time.
    if (!HasCustomRenderQueue())
        m_RenderQueue = (uint32_t)shader->GetParsedShader()->GetRenderQueue();
    m_Properties = shader->MakeProperties();
    m_SavedProperties.AssignDefinedPropertiesTo(*m_Properties);
    // Only a shader that m_Shader really refers to gets this material as a user; the fallback
    // shader does not.
    if (resolved)
        resolved->AddMaterialUser(*this, m_ShaderUserNode);
}

// The gate to the sheet for getters and setters. It builds only when there is no sheet, so a
// reference it returned stays valid until something clears, rebuilds or replaces the sheet.
Vorlex::PropertySheet& Material::EnsureBuilt()
{
    if (!m_Properties)
        BuildProperties();
    return *m_Properties;
}

const Vorlex::PropertySheet& Material::GetProperties()
{
    return EnsureBuilt();
}

// Writes through this reference reach the sheet alone, not the saved set, so they last only until
// the next rebuild.
Vorlex::PropertySheet& Material::GetWritableProperties()
{
    return EnsureBuilt();
}

// ---- creation ---------------------------------------------------------------------------------

Material* Material::CreateMaterial(Shader& shader, int hideFlags)
{
    Material* material = CreateObjectFromCode<Material>();
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader = &shader;
    if (const Vorlex::PropertySheet* declared = DeclaredProperties(shader))
        material->m_SavedProperties.AddNewVorlexProps(*declared);
    // Comes last because it reads both m_Shader and the saved set, which were filled just above.
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(const Material& source, int hideFlags)
{
    Material* material = CreateObjectFromCode<Material>();
    if (!material)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // Only the saved values are taken, not the source's sheet or its render queue. A custom queue
    // on the source therefore does not carry over, unlike in GetInstantiatedMaterial.
    material->m_SavedProperties.AddNewSerializedProps(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(const char* shaderText, int hideFlags)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID(Shader)));
    if (!shader)
        return nullptr;
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    // The script is set after Reset and before AwakeFromLoad, so the shader awakens with its text
    // in place. A null text counts as an empty one.
    shader->SetScript(shaderText ? shaderText : "");
    shader->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return CreateMaterial(*shader, hideFlags);
}

Material* Material::GetDefault()
{
    if (!gDefaultMaterial)
    {
        gDefaultMaterial = CreateObjectFromCode<Material>();
        if (gDefaultMaterial)
            gDefaultMaterial->SetHideFlags(kBuiltinHiddenFlags);
    }
    return gDefaultMaterial;
}

// Answers a copy of the material that belongs to `owner`. A null material stands for the built-in
// default one, and the result is null if that cannot be loaded or the copy cannot be made.
Material* Material::GetInstantiatedMaterial(Material* material, Object& owner, bool)
{
    if (!material)
        material = gLoadBuiltinMaterialResource("Default-Diffuse.mat");
    if (!material)
        return nullptr;
    // Makes repeated calls cheap: a material already owned by this owner is returned as it is.
    // With another owner, "Wood (Instance)" is copied again and becomes "Wood (Instance)
    // (Instance)".
    if (material->m_Owner == owner.GetInstanceID())
        return material;

    Material* instance = CreateObjectFromCode<Material>();
    if (!instance)
        return nullptr;
    instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Owner = owner.GetInstanceID();
    instance->m_Shader = material->m_Shader;
    // The new instance has no sheet yet, so nothing is overwritten here. Copying the sheet also
    // keeps values that were never in the saved set; if the source has none, the instance builds
    // its own on first use.
    if (material->m_Properties)
        instance->m_Properties = new Vorlex::PropertySheet(*material->m_Properties);
    // Copied whole, kCustomQueueBit included, so a custom queue stays custom on the instance.
    instance->m_RenderQueue = material->m_RenderQueue;
    instance->m_SavedProperties = material->m_SavedProperties;
    if (Shader* shader = dynamic_pptr_cast<Shader*>(instance->m_Shader))
        shader->AddMaterialUser(*instance, instance->m_ShaderUserNode);
    return instance;
}

// ---- shader and passes ------------------------------------------------------------------------

void Material::SetShader(Shader* shader)
{
    // Must come before m_Shader changes, since the single node still sits in the old shader's list
    // and BuildProperties is about to add it to the new one's.
    LeaveShaderUsers();
    if (shader)
    {
        m_Shader = shader;
        // Gives the new shader's properties saved entries before the build; without an entry,
        // later setter calls would change the sheet only.
        if (const Vorlex::PropertySheet* declared = DeclaredProperties(*shader))
            m_SavedProperties.AddNewVorlexProps(*declared);
        BuildProperties();
        return;
    }
    m_Shader = PPtr<Shader>();
    // With no shader, GetShader answers the default one, so the queue follows it unless a custom
    // queue is set.
    if (!HasCustomRenderQueue())
    {
        if (Shader* fallback = Shader::GetDefault())
            m_RenderQueue = (uint32_t)fallback->GetParsedShader()->GetRenderQueue();
    }
}

const Vorlex::ChannelAssigns* Material::SetPass(int pass)
{
    return SetPassWithShader(pass, GetShader(), 0);
}

// Sets a pass of any given shader with this material's values: the sheet comes from this material,
// even when `shader` is not its own. Answers null when there is nothing to draw with.
const Vorlex::ChannelAssigns* Material::SetPassWithShader(int pass, Shader* shader, int subShaderIndex)
{
    const Vorlex::PropertySheet& sheet = EnsureBuilt();
    if (!shader)
        return nullptr;
    // Script calls are checked against GetPassCount before they get here; a bad index from
    // anywhere else draws nothing instead of reading past the pass list.
    const Vorlex::IntShader* parsed = shader->GetParsedShader();
    // The bound is the total pass count, while GetPassCount answers the valid count of sub-shader
    // 0; the two are separate queries.
    if (!parsed || subShaderIndex < 0 || subShaderIndex >= parsed->GetSubShaderCount() || pass < 0 ||
        pass >= parsed->GetSubShader(subShaderIndex).GetTotalPassCount())
        return nullptr;
    return shader->SetPass(subShaderIndex, pass, &sheet);
}

int Material::GetPassCount()
{
    const Vorlex::IntShader* parsed = GetShader()->GetParsedShader();
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return 0;
    return parsed->GetSubShader(0).GetValidPassCount();
}

int Material::GetRenderQueue()
{
    // BuildProperties is what fills in the shader's queue, so the build has to come before the
    // read.
    EnsureBuilt();
    return (int)(m_RenderQueue & ~kCustomQueueBit);
}

// The flag shares a word with the number: 3000 is stored as 3000 | kCustomQueueBit, and
// GetRenderQueue masks the bit off to answer 3000.
void Material::SetCustomRenderQueue(int queue)
{
    m_RenderQueue = (uint32_t)queue | kCustomQueueBit;
}

// Takes a queue from the shader's side; a custom queue wins over it.
void Material::ApplyShaderRenderQueue(int queue)
{
    if (!HasCustomRenderQueue())
        m_RenderQueue = (uint32_t)queue;
}

std::string Material::GetTag(const std::string& tag, bool currentSubShaderOnly,
                             const std::string& defaultValue)
{
    // Casts m_Shader directly instead of calling GetShader, so a material without a shader answers
    // `defaultValue` and not a tag of the default shader.
    Shader* shader = dynamic_pptr_cast<Shader*>(m_Shader);
    if (!shader || !shader->GetParsedShader())
        return defaultValue;
    const int value = shader->GetParsedShader()->GetTag(GetShaderTagID(tag), currentSubShaderOnly);
    if (value == -1)
        return defaultValue;
    return GetShaderTagName(value);
}

// ---- properties -------------------------------------------------------------------------------

bool Material::HasProperty(FastPropertyName name)
{
    return EnsureBuilt().HasProperty(name);
}

float Material::GetFloat(FastPropertyName name)
{
    return EnsureBuilt().GetFloat(name);
}

void Material::SetFloat(FastPropertyName name, float value)
{
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::FloatMap::iterator saved = m_SavedProperties.GetFloatsMap().find(name);
    // The saved entry is updated only if present, never added. A name without one keeps its value
    // in the sheet alone and loses it at the next rebuild.
    if (saved != m_SavedProperties.GetFloatsMap().end())
        saved->second = value;
    sheet.SetFloat(name, value);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    const Vector4f& v = *EnsureBuilt().GetVector(name);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::ColorMap::iterator saved = m_SavedProperties.GetColorsMap().find(name);
    if (saved != m_SavedProperties.GetColorsMap().end())
        saved->second = color;
    const float value[4] = {color.r, color.g, color.b, color.a};
    sheet.SetVector(name, value);
}

// Changes one channel and leaves the others: 0 to 3 are r, g, b, a, so component 3 sets the alpha.
// Any other index is ignored.
void Material::SetColorIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::ColorMap::iterator saved = m_SavedProperties.GetColorsMap().find(name);
    if (saved != m_SavedProperties.GetColorsMap().end())
    {
        float* channels[4] = {&saved->second.r, &saved->second.g, &saved->second.b, &saved->second.a};
        *channels[component] = value;
    }
    sheet.SetVectorIndexed(name, component, value);
}

Matrix4x4f Material::GetMatrix(FastPropertyName name)
{
    const Matrix4x4f* matrix = EnsureBuilt().FindMatrix(name);
    return matrix ? *matrix : Matrix4x4f::identity;
}

// Goes to the sheet only; there is no saved counterpart, so a matrix must be set again after a
// rebuild.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsureBuilt().SetMatrix(name, matrix);
}

Texture* Material::GetTexture(FastPropertyName name)
{
    EnsureBuilt();
    // Read from the saved set, not the sheet, so a name without a saved entry answers null
    // whatever the sheet holds.
    QueltPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.GetTexEnvsMap().find(name);
    if (saved == m_SavedProperties.GetTexEnvsMap().end())
        return nullptr;
    return dynamic_pptr_cast<Texture*>(saved->second.m_Texture);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.GetTexEnvsMap().find(name);
    if (saved != m_SavedProperties.GetTexEnvsMap().end())
        saved->second.m_Texture = texture;
    sheet.SetTexture(name, texture);
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    const Vorlex::TexEnv* env = EnsureBuilt().GetTexEnv(name);
    return env ? Vector2f(env->GetOffsetX(), env->GetOffsetY()) : Vector2f(0.0f, 0.0f);
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    const Vorlex::TexEnv* env = EnsureBuilt().GetTexEnv(name);
    // A missing entry answers scale 1 and, in the sibling getters, offset and pivot 0, which
    // leaves texture coordinates unchanged.
    return env ? Vector2f(env->GetScaleX(), env->GetScaleY()) : Vector2f(1.0f, 1.0f);
}

Vector2f Material::GetTexturePivot(FastPropertyName name)
{
    const Vorlex::TexEnv* env = EnsureBuilt().GetTexEnv(name);
    return env ? Vector2f(env->GetPivotX(), env->GetPivotY()) : Vector2f(0.0f, 0.0f);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.GetTexEnvsMap().find(name);
    if (saved != m_SavedProperties.GetTexEnvsMap().end())
        saved->second.m_Offset = offset;
    sheet.SetTextureOffset(name, offset.x, offset.y);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.GetTexEnvsMap().find(name);
    if (saved != m_SavedProperties.GetTexEnvsMap().end())
        saved->second.m_Scale = scale;
    sheet.SetTextureScale(name, scale.x, scale.y);
}

void Material::SetTextureRotation(FastPropertyName name, float degrees)
{
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.GetTexEnvsMap().find(name);
    if (saved != m_SavedProperties.GetTexEnvsMap().end())
        saved->second.m_Rotation = degrees;
    sheet.SetTextureRotation(name, degrees);
}

// One index covers both pairs: 0 and 1 are scale x and y, 2 and 3 are offset x and y, so index 2
// sets the horizontal offset. Others are ignored.
void Material::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    QueltPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.GetTexEnvsMap().find(name);
    if (saved != m_SavedProperties.GetTexEnvsMap().end())
    {
        QueltPropertySheet::QueltTexEnv& texEnv = saved->second;
        float* fields[4] = {&texEnv.m_Scale.x, &texEnv.m_Scale.y, &texEnv.m_Offset.x, &texEnv.m_Offset.y};
        *fields[index] = value;
    }
    sheet.SetTextureScaleAndOffsetIndexed(name, index, value);
}

// Takes over the other material's saved values and a copy of its built sheet, but keeps this
// material's own shader and any custom queue.
void Material::CopyPropertiesFromMaterial(Material& other)
{
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    const Vorlex::PropertySheet& source = other.EnsureBuilt();
    // A deep copy of the sheet object, because each material deletes its own in its destructor.
    Vorlex::PropertySheet* copy = new Vorlex::PropertySheet(source);
    delete m_Properties;
    m_Properties = copy;
    if (!HasCustomRenderQueue())
        m_RenderQueue = (uint32_t)GetShader()->GetParsedShader()->GetRenderQueue();
    // A built material is a user of its shader, so LOD changes reach its queue.
    if (Shader* shader = dynamic_pptr_cast<Shader*>(m_Shader))
        shader->AddMaterialUser(*this, m_ShaderUserNode);
}

// Blends two materials' sheets into this one's. The saved values stay as they were, so the blend
// is gone after a rebuild. `t` is clamped: 1.5 counts as 1 and gives `end`.
void Material::LerpProperties(Material& start, Material& end, float t)
{
    const Vorlex::PropertySheet& a = start.EnsureBuilt();
    const Vorlex::PropertySheet& b = end.EnsureBuilt();
    Vorlex::PropertySheet& sheet = EnsureBuilt();
    sheet.LerpProperties(a, b, std::clamp(t, 0.0f, 1.0f));
}
} // namespace Quelt

// ---- property blocks ----------------------------------------------------------------------------

bool MaterialPropertyBlock::InternalAddProperty(const MaterialPropertyBase* entry, int size)
{
    // Refuses an entry too small to hold the header, or one that would run past the buffer. On
    // refusal the block is unchanged, and earlier entries still apply.
    if (!entry || size < (int)sizeof(MaterialPropertyBase) || m_Used + size > kBufferSize)
        return false;
    std::memcpy(m_Buffer + m_Used, entry, (size_t)size);
    m_Used += size;
    return true;
}

bool MaterialPropertyBlock::AddPropertyFloat(FastPropertyName name, float value)
{
    MaterialPropertyFloat entry = {{name.index, MaterialPropertyBase::kFloat}, value};
    // The header is the entry's first member, so its address is also that of the whole entry;
    // `size` tells how much to copy.
    return InternalAddProperty(&entry.base, (int)sizeof(entry));
}

bool MaterialPropertyBlock::AddPropertyVector(FastPropertyName name, const float value[4])
{
    MaterialPropertyVector entry = {{name.index, MaterialPropertyBase::kVector},
                                    {value[0], value[1], value[2], value[3]}};
    return InternalAddProperty(&entry.base, (int)sizeof(entry));
}

// Stored as a vector in r, g, b, a order, so ApplyToMaterial needs no colour case.
bool MaterialPropertyBlock::AddPropertyColor(FastPropertyName name, const ColorRGBAf& color)
{
    const float value[4] = {color.r, color.g, color.b, color.a};
    return AddPropertyVector(name, value);
}

bool MaterialPropertyBlock::AddPropertyMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    MaterialPropertyMatrix entry;
    entry.base = {name.index, MaterialPropertyBase::kMatrix};
    std::memcpy(entry.value, matrix.GetPtr(), sizeof(entry.value));
    return InternalAddProperty(&entry.base, (int)sizeof(entry));
}

// Replays the entries in the order they were added, so the later of two entries for one name wins.
// They go to the sheet only; the material's saved values are untouched.
void MaterialPropertyBlock::ApplyToMaterial(Quelt::Material* material) const
{
    if (!material)
        return;
    Vorlex::PropertySheet& sheet = material->GetWritableProperties();
    int offset = 0;
    while (offset + (int)sizeof(MaterialPropertyBase) <= m_Used)
    {
        MaterialPropertyBase head;
        // The header is copied out first because its kind decides the size of the entry, and so
        // how far to step to the next one.
        std::memcpy(&head, m_Buffer + offset, sizeof(head));
        const FastPropertyName name(head.name);
        if (head.kind == MaterialPropertyBase::kFloat)
        {
            MaterialPropertyFloat entry;
            // An entry that claims more bytes than were written ends the replay; those already
            // applied stay.
            if (offset + (int)sizeof(entry) > m_Used)
                break;
            std::memcpy(&entry, m_Buffer + offset, sizeof(entry));
            sheet.SetFloat(name, entry.value);
            offset += (int)sizeof(entry);
        }
        else if (head.kind == MaterialPropertyBase::kVector)
        {
            MaterialPropertyVector entry;
            if (offset + (int)sizeof(entry) > m_Used)
                break;
            std::memcpy(&entry, m_Buffer + offset, sizeof(entry));
            sheet.SetVector(name, entry.value);
            offset += (int)sizeof(entry);
        }
        else if (head.kind == MaterialPropertyBase::kMatrix)
        {
            MaterialPropertyMatrix entry;
            if (offset + (int)sizeof(entry) > m_Used)
                break;
            std::memcpy(&entry, m_Buffer + offset, sizeof(entry));
            Matrix4x4f matrix;
            std::memcpy(matrix.GetPtr(), entry.value, sizeof(entry.value));
            sheet.SetMatrix(name, matrix);
            offset += (int)sizeof(entry);
        }
        else
            break;
    }
}
