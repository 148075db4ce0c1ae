// `Quelt::Material` (a NamedObject): a shader paired with the values of its properties,
// drawn pass by pass. The asset stores only the shader reference and the saved properties
// (QueltPropertySheet). The runtime Vorlex::PropertySheet the passes read is built lazily: the
// shader's declared defaults overlaid with the saved values, on the first property access, pass or
// queue query after construction, load, ClearProperties or a shader change. Setters write both
// halves, so values survive a rebuild; a property the shader does not declare and that was never
// saved lives in the runtime sheet alone and is lost at the next rebuild.
//
// A missing or unresolvable shader never fails: the default shader (Shader::GetDefault) builds and
// draws. Missing properties read as 0, the zero colour, the identity matrix, a null texture or
// scale (1, 1).
//
// Render queue: the material follows its shader's queue unless a script set one, which is stored
// with the top bit set and never overwritten by shader changes or LOD changes.
//
// Serialized form (version 3): m_Name, m_Shader (PPtr<Shader>), m_SavedProperties.
//
// `MaterialPropertyBlock`: per-renderer overrides (floats, vectors, matrices) packed into 192
// bytes, written into a material's runtime sheet just before drawing.
#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Materials/SavedMaterialProperties.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <string>

namespace Vorlex
{
class PropertySheet;
class ChannelAssigns;
} // namespace Vorlex

namespace Quelt
{
class Material : public NamedObject
{
    REGISTER_DERIVED_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Material)
public:
    // The top bit of the queue word: set by scripts, kept across shader changes.
    static constexpr uint32_t kCustomQueueBit = 0x80000000u;

    Material(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Material() override;

    // Empties the saved properties, merges the current shader's (or default shader's) declared
    // properties into them and builds the runtime sheet.
    void Reset() override;
    // Drops the runtime sheet, whatever the mode.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Destroys the runtime sheet and leaves the shader's user list; the next access rebuilds.
    void ClearProperties();
    // Rebuilds the runtime sheet from the shader's defaults and the saved values; a non-custom queue
    // becomes the shader's.
    void BuildProperties();
    bool HasBuiltProperties() const { return m_Properties != nullptr; }
    // The runtime sheet, built when needed.
    const Vorlex::PropertySheet& GetProperties();
    Vorlex::PropertySheet& GetWritableProperties();

    // ---- creation -----------------------------------------------------------------------------
    // A material created from code with the hide flags, named after the shader, using it.
    static Material* CreateMaterial(Shader& shader, int hideFlags);
    // A copy of `source`'s name, shader and saved properties.
    static Material* CreateMaterial(const Material& source, int hideFlags);
    // A material on a new shader object parsed from `shaderText`.
    static Material* CreateMaterial(const char* shaderText, int hideFlags);
    // The process-wide material without a shader (hide flags 13), made on first call.
    static Material* GetDefault();
    // A material private to `owner`: `material` itself when it already belongs to the owner,
    // otherwise a new copy named "<name> (Instance)". A null material stands for the built-in
    // resource "Default-Diffuse.mat" (null when that cannot be had). `allowInEditMode` has no effect.
    static Material* GetInstantiatedMaterial(Material* material, Object& owner, bool allowInEditMode);

    // ---- shader and passes ----------------------------------------------------------------------
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // The shader, or the default shader when the reference does not resolve.
    Shader* GetShader() const;
    // With a shader: uses it, merges its declared properties into the saved ones (saved values
    // stay) and rebuilds. With null: forgets the shader and, unless the queue is custom, takes the
    // default shader's queue; the runtime sheet stays.
    void SetShader(Shader* shader);
    // Applies pass `pass` of the first sub-shader; null when there is no such pass.
    const Vorlex::ChannelAssigns* SetPass(int pass);
    // Applies pass `pass` of sub-shader `subShaderIndex` of `shader` with this material's sheet;
    // null when there is no such pass.
    const Vorlex::ChannelAssigns* SetPassWithShader(int pass, Shader* shader, int subShaderIndex);
    // Passes of the first sub-shader.
    int GetPassCount();

    // The queue without the custom mark (resolving a non-custom queue first).
    int GetRenderQueue();
    // A script's queue: stored with the custom mark.
    void SetCustomRenderQueue(int queue);
    bool HasCustomRenderQueue() const { return (m_RenderQueue & kCustomQueueBit) != 0; }
    // The raw queue word (custom mark included).
    uint32_t GetRenderQueueWord() const { return m_RenderQueue; }
    // A shader's queue change: taken unless the queue is custom.
    void ApplyShaderRenderQueue(int queue);

    // The tag's value name (only the first sub-shader when `currentSubShaderOnly`); `defaultValue`
    // when the shader reference does not resolve or the tag is not found.
    std::string GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue);

    // The object this material was instantiated for (0 for shared materials).
    int GetOwner() const { return m_Owner; }

    // ---- properties (each builds the runtime sheet first) -------------------------------------
    bool HasProperty(Vorlex::FastPropertyName name);
    float GetFloat(Vorlex::FastPropertyName name);
    void SetFloat(Vorlex::FastPropertyName name, float value);
    ColorRGBAf GetColor(Vorlex::FastPropertyName name);
    void SetColor(Vorlex::FastPropertyName name, const ColorRGBAf& color);
    void SetColorIndexed(Vorlex::FastPropertyName name, int component, float value);
    Matrix4x4f GetMatrix(Vorlex::FastPropertyName name);
    // Matrices are never saved.
    void SetMatrix(Vorlex::FastPropertyName name, const Matrix4x4f& matrix);
    // The saved texture; null when the saved sheet lacks the name.
    Texture* GetTexture(Vorlex::FastPropertyName name);
    void SetTexture(Vorlex::FastPropertyName name, Texture* texture);
    Vector2f GetTextureOffset(Vorlex::FastPropertyName name);
    Vector2f GetTextureScale(Vorlex::FastPropertyName name);
    Vector2f GetTexturePivot(Vorlex::FastPropertyName name);
    void SetTextureOffset(Vorlex::FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(Vorlex::FastPropertyName name, const Vector2f& scale);
    void SetTextureRotation(Vorlex::FastPropertyName name, float degrees);
    // Index 0-3: scale x, scale y, offset x, offset y.
    void SetTextureScaleAndOffsetIndexed(Vorlex::FastPropertyName name, int index, float value);

    // The saved sheet becomes a copy of other's, the runtime sheet a copy of other's; the shader
    // reference stays.
    void CopyPropertiesFromMaterial(Material& other);
    // Blends the floats and vectors of the two materials' runtime sheets into this one's
    // (t clamped to 0..1); the saved sheet is not touched.
    void LerpProperties(Material& start, Material& end, float t);

    QueltPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const QueltPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

private:
    // The runtime sheet, built when needed.
    Vorlex::PropertySheet& EnsureBuilt();
    // Leaves the current shader's user list.
    void LeaveShaderUsers() { m_ShaderUserNode.RemoveFromList(); }

    PPtr<Shader> m_Shader;
    Vorlex::PropertySheet* m_Properties = nullptr;
    uint32_t m_RenderQueue = 2000;
    int m_Owner = 0;
    QueltPropertySheet m_SavedProperties;
    ListNode<Material> m_ShaderUserNode;
};

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_Shader, "m_Shader", KeepReferenceFlag);
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

// The built-in resource a null material stands for in GetInstantiatedMaterial. Until
// InstallMaterialHooks sets the loader, the lookup logs "The resource Default-Diffuse.mat could not be
// loaded from the resource file!" and answers null.
extern Material* (*gLoadBuiltinMaterialResource)(const std::string& name);

// Points the loader above at the built-in resource manager (same error when a name is missing). The
// player's start-up calls it.
void InstallMaterialHooks();
} // namespace Quelt

// The head of every property-block entry.
struct MaterialPropertyBase
{
    enum Kind
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2
    };
    int32_t name; // FastPropertyName index
    int32_t kind;
};
struct MaterialPropertyFloat
{
    MaterialPropertyBase base;
    float value;
};
struct MaterialPropertyVector
{
    MaterialPropertyBase base;
    float value[4];
};
struct MaterialPropertyMatrix
{
    MaterialPropertyBase base;
    float value[16]; // column by column
};
static_assert(sizeof(MaterialPropertyFloat) == 12 && sizeof(MaterialPropertyVector) == 24 &&
                  sizeof(MaterialPropertyMatrix) == 72,
              "property-block entries have fixed sizes");

class MaterialPropertyBlock
{
public:
    static constexpr int kBufferSize = 192;

    // Appends the entry's `size` bytes; false (nothing added) when they would not fit.
    bool InternalAddProperty(const MaterialPropertyBase* entry, int size);
    bool AddPropertyFloat(Vorlex::FastPropertyName name, float value);
    bool AddPropertyVector(Vorlex::FastPropertyName name, const float value[4]);
    bool AddPropertyColor(Vorlex::FastPropertyName name, const ColorRGBAf& color);
    bool AddPropertyMatrix(Vorlex::FastPropertyName name, const Matrix4x4f& matrix);
    void Clear() { m_Used = 0; }
    int GetUsedBytes() const { return m_Used; }

    // Writes the entries into the material's runtime sheet (building it when needed), in order; an
    // entry of an unknown kind ends the walk. The saved sheet is not touched.
    void ApplyToMaterial(Quelt::Material* material) const;

private:
    alignas(16) unsigned char m_Buffer[kBufferSize] = {};
    int m_Used = 0;
};
