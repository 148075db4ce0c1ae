// A pass: one way of drawing geometry once. Applying a normal pass with a property sheet sets the
// whole fixed-function device state (fog, lighting, material, colour, blend, depth, raster and
// texture stages) and returns the channel assignment the draw must use. A grab pass copies the
// screen into "_GrabTexture" instead. Passes are reference-counted: UsePass and fallback copies
// share them between sub-shaders.
#pragma once

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/ShaderValues.h"

#include <cstdint>
#include <map>
#include <string>

class ShaderErrors;
struct ParserPass;
struct ParserGrabPass;

namespace Vorlex
{
class TexEnv;

// One texture stage (combiner word encoding: Runtime/GfxDevice/opengles/CombinerGLES.h).
struct TextureBinding
{
    FastPropertyName texName;
    FastPropertyName matrixName; // -1 none
    uint32_t combColor = 0x01010000;
    uint32_t combAlpha = 0x01050004;
    VectorVal constantColor;
    bool hasConstantColor = false;
};

// Light modes, indexed by ShaderPassType.
enum ShaderPassType
{
    kPassAlways = 0,
    kPassVertex,
    kPassVertexLM,
    kPassVertexLMRGBM,
    kPassForwardBase,
    kPassForwardAdd,
    kPassPrePassBase,
    kPassPrePassFinal,
    kPassShadowCaster,
    kPassShadowCollector,
    kPassTypeCount
};
extern const char* const kPassLightModeTypeNames[kPassTypeCount];

enum
{
    kPassOptionSoftVegetation = 1
};

typedef std::map<int, int> ShaderTagMap; // tag ID -> tag-value ID

// The property name "_GrabTexture".
extern FastPropertyName kSLPropGrabTexture;

class Pass
{
public:
    enum PassType
    {
        kPassNormal = 0,
        kPassUsePass = 1,
        kPassGrabPass = 2
    };

    explicit Pass(PassType type);
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // A normal pass with one reference.
    static Pass* CreateFromParsedPass(const ParserPass& parsed, ShaderErrors& errors);
    // A grab pass with one reference.
    static Pass* CreateFromParsedPass(const ParserGrabPass& parsed);

    void Retain() { ++m_RefCount; }
    // At zero the combiners are deleted and the pass destroyed.
    void Release();
    int GetRefCount() const { return m_RefCount; }

    // The pass's channels for a normal pass, null otherwise.
    const ChannelAssigns* ApplyPass(const PropertySheet* sheet);
    // Creates the texture combiners on the first success.
    bool IsPassSupported(const PropertySheet* sheet);
    void CollectPassChannels(ChannelAssigns& out, const PropertySheet* sheet);
    void BuildDefaultChannels(const PropertySheet* sheet);
    // Computes the pass options and returns the light mode.
    int SetupPassOptions();

    PassType GetPassType() const { return m_PassType; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    ShaderTagMap& GetTags() { return m_Tags; }
    const ShaderTagMap& GetTags() const { return m_Tags; }
    // The tag's value ID, or -1.
    int GetTag(int tagID) const;
    ShaderState& GetState() { return m_State; }
    const ShaderState& GetState() const { return m_State; }
    ChannelAssigns& GetChannels() { return m_Channels; }
    int GetPassOptions() const { return m_PassOptions; }
    int GetLightMode() const { return (m_PassOptions >> 16) & 0xff; }
    int GetTextureBindingCount() const { return m_TextureBindingCount; }
    const TextureBinding* GetTextureBindings() const { return m_TextureBindings; }
    // Takes ownership of the array.
    void SetTextureBindings(TextureBinding* bindings, int count);
    const TextureCombinersHandle& GetCombiners() const { return m_Combiners; }

    // Forgets the current grab texture (all temporary render textures were released).
    static void DidClearAllTempRenderTextures();

private:
    ~Pass();

    int m_RefCount = 1;
    ShaderState m_State;
    ChannelAssigns m_Channels;
    std::string m_Name;
    PassType m_PassType;
    int m_TextureBindingCount = 0;
    TextureBinding* m_TextureBindings = nullptr;
    TextureCombinersHandle m_Combiners;
    int m_PassOptions = 0;
    ShaderTagMap m_Tags;
};

// Whether the pass has the tag with value A or B.
bool IsPassShadowRelated(const Pass* pass, int tagID, int valueA, int valueB);
void GetTexEnvInfoFromName(FastPropertyName name, int& dimension, int& texGen, const PropertySheet* sheet);
// The environment a stage draws with; a stage matrix name is written into it (and stays).
TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertySheet* sheet);
// Puts the texture-stage services into the device's hooks (done by InstallShaderRuntime).
void InstallTextureStageHooks();
} // namespace Vorlex
