/*
 * Builds passes from parsed shader data, tests whether the device can run them, and applies them
 * before a draw. A normal pass carries state, channels, programs and texture stages;
 * IsPassSupported creates the combiners that ApplyPass later hands to the device, so the support
 * test comes first. CollectPassChannels settles the pass's own channel map and merges it into the
 * caller's, and SetupPassOptions packs the light mode from the tags. The stage functions near the
 * top run in the other direction: the device calls them through its hooks, and they resolve
 * texture names against the property sheet.
 */
#include "Runtime/Shaders/Pass.h"

#include "External/vorlex/ParserRecords.h"
#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/ShaderTags.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace Vorlex
{
// The order must match ShaderPassType, because SetupPassOptions uses the index of the matching
// string as the light mode.
const char* const kPassLightModeTypeNames[kPassTypeCount] = {
    "ALWAYS",     "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
    "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR"};

FastPropertyName kSLPropGrabTexture;

namespace
{
const char* const kSourceFile = "Runtime/Shaders/Pass";

// --- Texture-stage services the device calls while it sets up combiners ---

void GetTextureStage(const TextureBinding* stages, int index, const PropertySheet* sheet,
                     TextureStageCombiner& out)
{
    const TextureBinding& binding = stages[index];
    out.colorCombiner = binding.combColor;
    out.alphaCombiner = binding.combAlpha;
    out.hasConstantColor = binding.hasConstantColor;
    // The colour is resolved against the sheet on each call, so a constant bound to a property
    // name can differ between sheets. Without a constant, out.constantColor keeps whatever the
    // caller left there.
    if (binding.hasConstantColor)
    {
        const Vector4f colour = binding.constantColor.Get(sheet);
        out.constantColor[0] = colour.x;
        out.constantColor[1] = colour.y;
        out.constantColor[2] = colour.z;
        out.constantColor[3] = colour.w;
    }
}

void ApplyTextureStage(const TextureBinding* stages, int index, const PropertySheet* sheet, int unit)
{
    const TextureBinding& binding = stages[index];
    TexEnv* env = GetTexEnvForBinding(binding, sheet);
    TexEnvData data;
    env->PrepareData(binding.texName.index, sheet, &data);
    ApplyTexEnvData((unsigned)unit, data);
}

bool IsTextureStageSupported(const TextureBinding* stages, int index, const PropertySheet* sheet)
{
    int dimension = -1;
    int texGen = -1;
    // Both values come back as -1 when no environment is found, so they are read as plain ints and
    // converted to the enums only after the sign test.
    GetTexEnvInfoFromName(stages[index].texName, dimension, texGen, sheet);
    // -1 (no texture environment of that name) is no value of either enum: pass "none" instead.
    return IsTexEnvSupported(stages[index].texName, dimension < 0 ? kTexDimNone : (TextureDimension)dimension,
                             texGen < 0 ? kTexGenDisabled : (TexGenMode)texGen);
}

int LightModeTagID()
{
    return GetShaderTagID("LIGHTMODE");
}
} // namespace

// Reads the current hooks, replaces three of them and writes the set back, so that hooks installed
// by other code survive.
void InstallTextureStageHooks()
{
    GfxDeviceHooks hooks = GetGfxDeviceHooks();
    hooks.getTextureStage = &GetTextureStage;
    hooks.applyTextureStage = &ApplyTextureStage;
    hooks.isTextureStageSupported = &IsTextureStageSupported;
    SetGfxDeviceHooks(hooks);
}

Pass::Pass(PassType type) : m_PassType(type) {}

// Private, so a pass can only be destroyed through Release. The combiners belong to the device;
// when it is already gone there is nothing to hand them back to.
Pass::~Pass()
{
    delete[] m_TextureBindings;
    if (m_Combiners.IsValid() && device)
        device->DeleteTextureCombiners(m_Combiners);
}

void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

// Frees the previous array with delete[], so the new one must come from new[]. A null array forces
// the count to 0, which keeps the stage loops from indexing it.
void Pass::SetTextureBindings(TextureBinding* bindings, int count)
{
    delete[] m_TextureBindings;
    m_TextureBindings = bindings;
    m_TextureBindingCount = bindings ? count : 0;
}

int Pass::GetTag(int tagID) const
{
    ShaderTagMap::const_iterator found = m_Tags.find(tagID);
    return found == m_Tags.end() ? -1 : found->second;
}

// The channel map is filled before the program loop because SetProgram is handed m_Channels. The
// caller owns the single reference the new pass starts with.
Pass* Pass::CreateFromParsedPass(const ParserPass& parsed, ShaderErrors& errors)
{
    Pass* pass = new Pass(kPassNormal);
    pass->m_State.FromParsedShaderState(parsed.m_State);
    const ParserBindChannels& bind = parsed.m_State.m_BindChannels;
    pass->m_Channels.SetEntries(bind.m_Channels, bind.m_TargetMap, bind.m_SourceMap);
    pass->m_Tags = ShaderTagMap(parsed.m_State.m_Tags.begin(), parsed.m_State.m_Tags.end());
    pass->m_Name = parsed.m_State.m_Name;
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
    {
        // A null slot means the parsed pass has no program of that type.
        if (!parsed.m_Programs[slot])
            continue;
        Program* program = Program::CreateFromParsedProgram(*parsed.m_Programs[slot], errors);
        pass->m_State.SetProgram((ShaderType)slot, program, pass->m_Channels);
        // Gives up the reference held since creation; the pass reaches the program only through
        // its state from here on.
        program->Release();
    }
    const int count = (int)parsed.m_TextureStages.size();
    if (count > 0)
    {
        TextureBinding* bindings = new TextureBinding[count];
        for (int i = 0; i < count; ++i)
        {
            const ParserSetTexture& stage = parsed.m_TextureStages[i];
            bindings[i].texName = FastPropertyName(stage.m_TextureName);
            bindings[i].matrixName = FastPropertyName(stage.m_MatrixName);
            bindings[i].combColor = stage.m_ColorCombiner;
            bindings[i].combAlpha = stage.m_AlphaCombiner;
            if (stage.m_HasConstantColor)
            {
                const ParserVectorValue& c = stage.m_ConstantColor;
                // A constant colour is either one named vector property or four components, each
                // of which may be a number or a property name of its own. A vector name of -1
                // selects the component form.
                if (c.m_Name != -1)
                    bindings[i].constantColor.name = FastPropertyName(c.m_Name);
                else
                    bindings[i].constantColor.Set(ConvertParserFloatVal(c.m_X.m_Name, c.m_X.m_Value),
                                                  ConvertParserFloatVal(c.m_Y.m_Name, c.m_Y.m_Value),
                                                  ConvertParserFloatVal(c.m_Z.m_Name, c.m_Z.m_Value),
                                                  ConvertParserFloatVal(c.m_W.m_Name, c.m_W.m_Value));
                bindings[i].hasConstantColor = true;
            }
        }
        pass->SetTextureBindings(bindings, count);
    }
    return pass;
}

Pass* Pass::CreateFromParsedPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassGrabPass);
    pass->m_Name = parsed.m_Name;
    pass->m_Tags = ShaderTagMap(parsed.m_Tags.begin(), parsed.m_Tags.end());
    return pass;
}

// Only a normal pass touches state and combiners. For the other types the null result tells the
// caller that there are no channels to draw with, even though a grab pass has done its work by
// then.
const ChannelAssigns* Pass::ApplyPass(const PropertySheet* sheet)
{
    if (m_PassType == kPassNormal)
    {
        m_State.ApplyShaderState(sheet);
        if (device)
            device->SetTextureCombiners(m_Combiners, sheet);
        return &m_Channels;
    }
    if (m_PassType == kPassGrabPass)
        ShaderRuntimeServices::GrabScreen();
    return nullptr;
}

// Cheap tests run first, and the combiners are built last and kept. Once they are valid, later
// calls skip creation, so the sheet passed on the first successful call is the one they were
// created with.
bool Pass::IsPassSupported(const PropertySheet* sheet)
{
    if (m_PassType == kPassGrabPass)
        return ShaderRuntimeServices::AreRenderTexturesAvailable();
    if (m_PassType == kPassUsePass)
        return false;
    // Without fixed-function hardware both stages must be programs; a vertex program alone is not
    // enough.
    if (!gGraphicsCaps.hasFixedFunction &&
        (!m_State.GetProgram(kShaderVertex) || !m_State.GetProgram(kShaderFragment)))
        return false;
    if (!m_State.IsShaderStateSupported())
        return false;
    if (m_Combiners.IsValid())
        return true;
    if (!device)
        return false;
    const bool usesColourOrLighting = m_State.m_Lighting || m_State.GetProgram(kShaderVertex) ||
                                      m_Channels.GetSourceForTarget(kVertexCompColor) != kShaderChannelNone ||
                                      m_State.m_ColorMaterial != kColorMatDisabled;
    m_Combiners = device->CreateTextureCombiners(m_TextureBindingCount, m_TextureBindings, sheet,
                                                 usesColourOrLighting, m_State.m_SeparateSpecular);
    return m_Combiners.IsValid();
}

// Derives channels from the state when the shader bound none: position is always needed, normals
// for lighting, and vertex colour when it feeds the material.
void Pass::BuildDefaultChannels(const PropertySheet* sheet)
{
    m_Channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (m_State.m_Lighting)
        m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    if (m_State.m_ColorMaterial != kColorMatDisabled)
        m_Channels.Bind(kShaderChannelColor, kVertexCompColor);
    for (int i = 0; i < m_TextureBindingCount; ++i)
    {
        int dimension = -1;
        int texGen = -1;
        GetTexEnvInfoFromName(m_TextureBindings[i].texName, dimension, texGen, sheet);
        // Reflection and sphere mapping compute coordinates from the normal, and object mapping
        // needs nothing beyond the position bound above. The default case also takes -1, a stage
        // with no environment: stage 2 then reads the first texture coordinate set into
        // kVertexCompTexCoord0 + 2.
        switch (texGen)
        {
        case kTexGenSphereMap:
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
            m_Channels.Bind(kShaderChannelNormal, kVertexCompNormal);
            break;
        case kTexGenObject:
            break;
        default:
            m_Channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0 + i);
            break;
        }
    }
    Program* fragment = m_State.GetProgram(kShaderFragment);
    // With a vertex program present, that program decides what is fed to the fragment stage, so
    // this applies only to a fragment program running behind fixed-function vertices.
    if (fragment && !m_State.GetProgram(kShaderVertex))
        fragment->CollectFragmentChannels(m_Channels, sheet);
}

// Works on m_Channels itself before merging, so the changes persist: after the generic texture
// coordinate has been expanded and unbound, a later call finds no generic source and keeps the
// per-stage bindings.
void Pass::CollectPassChannels(ChannelAssigns& out, const PropertySheet* sheet)
{
    if (m_Channels.GetTargetMap() != 0)
    {
        if (m_State.GetProgram(kShaderVertex))
            m_Channels.Unbind(kVertexCompTexCoord);
        else
        {
            const ShaderChannel generic = m_Channels.GetSourceForTarget(kVertexCompTexCoord);
            if (generic != kShaderChannelNone)
            {
                for (int i = 0; i < m_TextureBindingCount; ++i)
                {
                    const TexEnv* env = sheet ? sheet->GetTexEnv(m_TextureBindings[i].texName) : nullptr;
                    // Only stages whose coordinates come from the mesh receive the generic source;
                    // generated coordinates must not be overridden by it.
                    if (env && env->GetTexGen() == kTexGenDisabled)
                        m_Channels.Bind(generic, kVertexCompTexCoord0 + i);
                }
                m_Channels.Unbind(kVertexCompTexCoord);
            }
        }
    }
    else
        BuildDefaultChannels(sheet);
    out.MergeWith(m_Channels);
}

int Pass::SetupPassOptions()
{
    int lightMode = kPassAlways;
    const int value = GetTag(LightModeTagID());
    // With no LIGHTMODE tag, a lit pass counts as a vertex-lit one and an unlit pass as always
    // drawn.
    if (value == -1)
        lightMode = m_State.m_Lighting ? kPassVertex : kPassAlways;
    else
    {
        const std::string name = GetShaderTagName(value);
        int found = -1;
        for (int i = 0; i < kPassTypeCount && found < 0; ++i)
            if (StrICmp(name.c_str(), kPassLightModeTypeNames[i]) == 0)
                found = i;
        // An unknown name is reported but does not stop the pass; it falls back to kPassAlways.
        if (found < 0)
            QUELT_LOG("Invalid lightMode: " + name, kSourceFile, kLogModeError);
        lightMode = found < 0 ? kPassAlways : found;
    }
    int options = 0;
    const int required = GetTag(GetShaderTagID("REQUIREOPTIONS"));
    if (required != -1 && ToUpper(GetShaderTagName(required)).find("SOFTVEGETATION") != std::string::npos)
        options |= kPassOptionSoftVegetation;
    // The light mode sits above the low 16 bits, which hold the option flags. FORWARDADD is 5, so
    // with soft vegetation the value is 5 * 65536 + 1 = 327681, and GetLightMode shifts it back to
    // 5.
    m_PassOptions = lightMode * 65536 + options;
    return lightMode;
}

void Pass::DidClearAllTempRenderTextures()
{
    ShaderRuntimeServices::ForgetGrabTexture();
}

bool IsPassShadowRelated(const Pass* pass, int tagID, int valueA, int valueB)
{
    const int value = pass->GetTag(tagID);
    // The -1 test matters when valueA or valueB is itself -1: a pass without the tag would
    // otherwise count as a match.
    return value != -1 && (value == valueA || value == valueB);
}

void GetTexEnvInfoFromName(FastPropertyName name, int& dimension, int& texGen, const PropertySheet* sheet)
{
    shaderprops::GetTexEnvInfo(sheet, name, dimension, texGen);
}

TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertySheet* sheet)
{
    // GetTexEnv ends at a default environment when nothing else fits, so the result is never null
    // and can be used without a test.
    TexEnv* env = shaderprops::GetTexEnv(sheet, binding.texName, kTexDimAny);
    if (binding.matrixName.IsValid())
        env->SetMatrixName(binding.matrixName);
    return env;
}
} // namespace Vorlex
