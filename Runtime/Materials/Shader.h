// `Shader` (a TextAsset): one shader written in the shader language. Its text is the
// text asset's m_Script; it is parsed whenever the object is loaded or given new text, and the
// parsed form (Vorlex::IntShader) is what materials draw with.
//
// No shader ever fails to load: text that does not parse, or that keeps no sub-shader this device
// can run, prints "Unsupported: <name>" on the console and the shader draws with the one built-in
// default parsed shader (everything opaque magenta, culling off). `IsSupported` tells the two
// apart. The default parsed shader is shared by all such shaders and never destroyed by them.
//
// A shader also keeps the list of materials that built their properties from it, so that a change
// of its level of detail (per shader or global) can refresh their render queues.
//
// Serialized form: exactly the text asset's fields (m_Name, m_Script, m_PathName). When references
// are enumerated or remapped it also reports, without changing itself, the shaders its parsed form
// uses ("usedScriptsPPtrHack") and the fallback the name map returns ("m_Fallback").
// Main thread only.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <vector>

namespace Vorlex
{
class IntShader;
class PropertySheet;
class ChannelAssigns;
} // namespace Vorlex
namespace Quelt
{
class Material;
}

typedef List<ListNode<Quelt::Material>> MaterialUserList;

class Shader : public TextAsset
{
    REGISTER_DERIVED_CLASS(Shader, TextAsset)
    DECLARE_OBJECT_SERIALIZE(Shader)
public:
    // Holds the default parsed shader (starting the shader language for the first shader, and parsing
    // the default text for the first one made while a graphics device exists; without a device it
    // holds an empty stand-in, and nothing is parsed or logged). Unless created for the loading
    // thread, PostLoad runs at once.
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);
    // Destroys its own parsed shader, leaves the name map when created at run time, and unlinks every
    // material user.
    ~Shader() override;

    // Parses m_Script and runs PostLoad, whatever the mode.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The name written after the keyword Shader in the text (empty when the text failed before it).
    const char* GetName() const override { return m_ShaderName.c_str(); }

    // Stores the text without marking the object changed, parses it and runs PostLoad; true when
    // the result is a real shader rather than the default one.
    bool SetScript(const std::string& script) override;
    bool SetScript(const std::string& script, bool) override { return SetScript(script); }
    std::string GetScriptClassName() const override { return m_ShaderName; }

    // Replaces the parsed shader by the parse of `text` (the default one when it fails).
    void Parse(const char* text, unsigned long length);
    // Picks sub-shaders for the current LOD, reads queue tags, finds the shadow passes.
    void PostLoad();
    // True unless the shader draws with the default parsed shader (or the no-device stand-in).
    bool IsSupported() const;

    Vorlex::IntShader* GetParsedShader() const { return m_Shader; }
    Vorlex::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Vorlex::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }

    // Applies pass `passIndex` of sub-shader `subShaderIndex` with the sheet; both indices must be
    // valid. Answers the channel assignment for the draw (null for a grab pass).
    const Vorlex::ChannelAssigns* SetPass(int subShaderIndex, int passIndex,
                                          const Vorlex::PropertySheet* sheet);
    // A new sheet copied from the parsed shader's defaults; the caller owns it.
    Vorlex::PropertySheet* MakeProperties() const;
    // Appends the material's node to the material users.
    void AddMaterialUser(Quelt::Material& material, ListNode<Quelt::Material>& node);
    const MaterialUserList& GetMaterialUsers() const { return m_MaterialUsers; }
    // Index of the first sub-shader whose tags map tagID to valueID; -1 when none.
    int GetSubShaderWithTagValue(int tagID, int valueID) const;

    int GetMaximumShaderLOD() const;
    // When it differs: re-picks the sub-shaders and refreshes the queues of the material users.
    void SetMaximumShaderLOD(int lod);
    static int GetGlobalMaximumShaderLOD();
    // When it differs: stores it, then re-picks every loaded shader's sub-shaders and refreshes their
    // material users' queues.
    static void SetGLobalMaximumShaderLOD(int lod);

    // The first pass, over the sub-shaders in order, whose "LIGHTMODE" tag names the pass type
    // (ignoring letter case); null when none.
    static Vorlex::Pass* FindLightModePass(Vorlex::IntShader* shader, Vorlex::ShaderPassType type);

    // The built-in shader object materials without a shader draw with (hide flags 13), made on
    // first call.
    static Shader* GetDefault();
    // The parsed built-in shader (null before the first Shader was constructed with a device).
    static Vorlex::IntShader* GetDefaultParsedShader();
    // The text of the built-in default shader.
    static const char* GetDefaultShaderText();
    // The shader the name map finds for `name` (null without a name map or when none has it).
    static Shader* Find(const std::string& name);
    // Engine shutdown, after every Shader object is gone: destroys the default parsed shader and
    // runs the shader language's clean-up.
    static void CleanupShaders();

private:
    // Gives every material user that does not carry a custom queue the parsed shader's queue.
    void RefreshMaterialUserQueues();

    Vorlex::IntShader* m_Shader;
    Vorlex::Pass* m_ShadowCasterPass = nullptr;
    Vorlex::Pass* m_ShadowCollectorPass = nullptr;
    MaterialUserList m_MaterialUsers;
    std::string m_ShaderName;
};

// The references the shader's parsed form implies: the shaders it uses by name, and the shader the
// name map finds for its fallback; answers whether it names a fallback at all.
bool CollectShaderDependencies(const Shader& shader, std::vector<PPtr<TextAsset>>& usedShaders,
                               PPtr<Shader>& fallback);

template <class TransferFunction> void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (requires { transfer.IsRemapPPtrTransfer(); })
    {
        std::vector<PPtr<TextAsset>> usedShaders;
        PPtr<Shader> fallback;
        const bool hasFallback = CollectShaderDependencies(*this, usedShaders, fallback);
        transfer.Transfer(usedShaders, "usedScriptsPPtrHack");
        if (hasFallback)
            transfer.Transfer(fallback, "m_Fallback");
    }
}
