/*
 * Implements the graphics device on OpenGL ES 1.x fixed-function calls made through the gGL table.
 * DeviceStateGLES records what GL was last told; many setters compare against it to skip repeated
 * calls, and InvalidateState resets the record so that the next set reaches GL. Blend, depth and
 * raster descriptions become cached state objects once, and the matching setters apply them later.
 * Immediate-mode vertices gather in a client-side list that ImmediateEnd draws. Render surface
 * work goes to helper functions, which share one framebuffer object owned by the state record.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/Utilities/LogAssert.h"

#include <EGL/egl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

// The destructor clears this if it still points at the device being destroyed, so it is not left
// dangling.
GfxDevice* device = nullptr;

namespace
{
// Marks a blend factor that a table cannot express. InvalidateState also stores it as the
// "unknown" factor, so the next supported pair differs from the record and is sent.
const GLenum kNoGLValue = (GLenum)-1;

// Indexed by compare function number, for depth and alpha tests alike: 2 gives GL_LESS, while 0
// and 8 both give GL_ALWAYS. The order must follow the enum.
const GLenum s_GLCmpFunc[kFuncCount] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// Both factor tables share one index. ES 1.1 takes the destination colour only as a source factor,
// so entry 2 is filled here and is kNoGLValue in the destination table; entry 3, the source
// colour, is the reverse.
const GLenum s_GLBlendModeSrcFactor[kBlendCount] = {GL_ZERO,
                                                    GL_ONE,
                                                    GL_DST_COLOR,
                                                    kNoGLValue,
                                                    GL_ONE_MINUS_DST_COLOR,
                                                    GL_SRC_ALPHA,
                                                    kNoGLValue,
                                                    GL_DST_ALPHA,
                                                    GL_ONE_MINUS_DST_ALPHA,
                                                    GL_SRC_ALPHA_SATURATE,
                                                    GL_ONE_MINUS_SRC_ALPHA,
                                                    kNoGLValue,
                                                    kNoGLValue,
                                                    kNoGLValue,
                                                    kNoGLValue};

// Entry 9 is empty here because GL_SRC_ALPHA_SATURATE is a source factor only.
const GLenum s_GLBlendModeDstFactor[kBlendCount] = {GL_ZERO,
                                                    GL_ONE,
                                                    kNoGLValue,
                                                    GL_SRC_COLOR,
                                                    kNoGLValue,
                                                    GL_SRC_ALPHA,
                                                    GL_ONE_MINUS_SRC_COLOR,
                                                    GL_DST_ALPHA,
                                                    GL_ONE_MINUS_DST_ALPHA,
                                                    kNoGLValue,
                                                    GL_ONE_MINUS_SRC_ALPHA,
                                                    kNoGLValue,
                                                    kNoGLValue,
                                                    kNoGLValue,
                                                    kNoGLValue};

// An index outside the table gives the same result as an unsupported factor, so SetBlendState
// handles both by logging and turning blending off.
GLenum MapBlendFactor(const GLenum* table, int index)
{
    return index >= 0 && index < kBlendCount ? table[index] : kNoGLValue;
}

// An index out of range falls back to a test that passes everything.
GLenum CompareFunctionToGL(int index)
{
    return index >= 0 && index < kFuncCount ? s_GLCmpFunc[index] : GL_ALWAYS;
}

void SetFloat4(float* target, float value)
{
    target[0] = target[1] = target[2] = target[3] = value;
}

bool ActiveTargetHasColor()
{
    return GfxDeviceServices::IsActiveRenderTargetWithColor();
}
} // namespace

// Clamped so that loops over the texture unit records stay inside their array and unit 0 is
// handled even when the caps report zero units.
int DeviceTextureUnitCount()
{
    return std::clamp(gGraphicsCaps.maxTexUnits, 1, (int)kMaxSupportedTextureUnits);
}

// ---------------------------------------------------------------------------------------------
// State records

void TextureUnitStateGLES::Invalidate()
{
    // Changes only the record and makes no GL call; InvalidateState pairs it with the matching
    // disable for the units in use.
    texture = TextureID(-1);
    currentCombColor = ~0u;
    currentCombAlpha = ~0u;
    texGen = -1;
    textureMatrix = Matrix4x4f::identity;
    bias = 1000000.0f;
    identityMatrix = true;
    // The recorded matrix is the identity, but nothing was loaded into GL here, so GL's own matrix
    // is not claimed to be one.
    glMatrixIdentity = false;
    enabled = false;
    texGenNeedsPosition = false;
    texGenNeedsNormal = false;
}

ImmediateModeGLES::ImmediateModeGLES()
{
    std::memset(&current, 0, sizeof(current));
    // Opaque white until the first colour, like GL's own current colour.
    current.color[0] = current.color[1] = current.color[2] = current.color[3] = 255;
    // Built once, so ImmediateEnd can draw quads as indexed triangles without making indices per
    // draw. Indices are 16 bits wide, so kQuadCount must not exceed 16384.
    quadIndices.resize(kQuadCount * 6);
    for (int q = 0; q < kQuadCount; ++q)
    {
        uint16_t* out = &quadIndices[q * 6];
        // For q = 1 the base is 4 and the indices are 5, 6, 4 and 6, 7, 4: two triangles that
        // share the edge 4-6 and keep the quad's own winding.
        const uint16_t base = (uint16_t)(q * 4);
        out[0] = base + 1;
        out[1] = base + 2;
        out[2] = base;
        out[3] = base + 2;
        out[4] = base + 3;
        out[5] = base;
    }
    // ImmediateVertex flushes the list when it holds 252 vertices, so this reserve is not
    // outgrown.
    vertices.reserve(256);
}

DeviceStateGLES::DeviceStateGLES()
{
    // Minus one lies outside the normal colour range, so the first real colour differs from the
    // record.
    SetFloat4(matDiffuse, -1.0f);
    SetFloat4(matAmbient, -1.0f);
    SetFloat4(matSpecular, -1.0f);
    SetFloat4(matEmissive, -1.0f);
    SetFloat4(ambient, -1.0f);
    SetFloat4(color, -1.0f);
    for (TextureUnitStateGLES& unit : textures)
        unit.Invalidate();
}

DeviceStateGLES::~DeviceStateGLES()
{
    // The record owns the dynamic vertex buffer; deleting null is fine when none was ever
    // requested.
    delete dynamicVBO;
}

// ---------------------------------------------------------------------------------------------
// Construction and invalidation

GfxDevice::GfxDevice()
{
    printf_console("Creating OpenGLES1.x graphics device\n");
    // Must come before InvalidateState, which writes through m_State. That call also issues GL
    // commands, so the gGL entry points have to be loaded before a device is constructed.
    m_State = new DeviceStateGLES();
    InvalidateState();
    m_Stats.ResetFrame();
    m_Renderer = kGfxRendererOpenGLES;
    m_UsesOpenGLTextureCoords = true;
    m_UsesHalfTexelOffset = false;
    m_State->currentBlendState = nullptr;
    m_State->currentDepthState = nullptr;
    m_State->currentRasterState = nullptr;
    // Threads without a context count texture names on from the last one handed out, so start the
    // count below a name fresh from GL: counted names then lie above every name GL gave out before the
    // device existed (the shell surface's colour texture among them).
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
    {
        GLuint name = 0;
        gGL.GenTextures(1, &name);
        // If GL returns 7 the counter starts at 6, and the first counted ID is 7. That name was
        // generated just above, so GL will not hand it to another user while it stays reserved. A
        // zero name, or one too large for an int, leaves the counter alone.
        if (name != 0 && name <= static_cast<GLuint>(std::numeric_limits<int>::max()))
            m_State->textureIDGenerator.store(static_cast<int>(name) - 1, std::memory_order_release);
    }
}

GfxDevice::~GfxDevice()
{
    // Runs the stored destroy callback while m_State still exists, so the callback meets a whole
    // device.
    SetShaderRuntimeData(nullptr, nullptr);
    // The entry point is null where the framebuffer extension is absent, so it is checked before
    // the call.
    if (m_State->sharedFBO != 0 && gGL.DeleteFramebuffersOES != nullptr)
        gGL.DeleteFramebuffersOES(1, &m_State->sharedFBO);
    delete m_State;
    if (device == this)
        device = nullptr;
}

// Replaces the held data and runs the old data's own callback first. The new pointer must
// therefore not be the one already held, or it would be stored after being destroyed. Data set
// without a callback is simply dropped, and its owner must free it.
void GfxDevice::SetShaderRuntimeData(void* data, void (*destroy)(void*))
{
    if (m_ShaderRuntimeData && m_DestroyShaderRuntimeData)
        m_DestroyShaderRuntimeData(m_ShaderRuntimeData);
    m_ShaderRuntimeData = data;
    m_DestroyShaderRuntimeData = destroy;
}

void GfxDevice::ResetFogCache()
{
    m_FogMode = -1;
    SetFloat4(m_FogColor, -1.0f);
    m_FogStart = -1.0f;
    m_FogEnd = -1.0f;
    m_FogDensity = -1.0f;
}

// Resets the record to values that do not match real settings, so the setters send their state
// again. Texture units, lights, front face and fog are also put into a known state in GL itself,
// so a current context is needed.
void GfxDevice::InvalidateState()
{
    ResetFogCache();

    DeviceStateGLES& s = *m_State;
    s.depthFunc = -1;
    s.depthWrite = -1;
    s.blending = -1;
    s.srcBlend = s.destBlend = s.srcBlendAlpha = s.destBlendAlpha = kNoGLValue;
    s.alphaFunc = -1;
    s.alphaValue = -1.0f;
    s.culling = -1;
    s.normalization = -1;
    s.scissor = -1;
    s.lighting = -1;
    SetFloat4(s.matDiffuse, -1.0f);
    SetFloat4(s.matAmbient, -1.0f);
    SetFloat4(s.matSpecular, -1.0f);
    SetFloat4(s.matEmissive, -1.0f);
    SetFloat4(s.ambient, -1.0f);
    s.matShininess = -1.0f;
    s.colorMaterial = -1;
    // Minus one could be a real depth bias, so a far larger value marks the offset as unknown.
    s.offsetFactor = -1000.0f;
    s.offsetUnits = -1000.0f;
    s.colorWriteMask = -1;
    SetFloat4(s.color, -1.0f);
    s.currentBlendState = nullptr;
    s.currentDepthState = nullptr;
    s.currentRasterState = nullptr;
    // Vertices gathered since an unfinished ImmediateBegin are dropped here.
    s.immediate.vertices.clear();

    // The shared framebuffer keeps its name: dropping it would leak the object and leave a later
    // render-texture target binding framebuffer 0 instead.
    const int units = DeviceTextureUnitCount();
    for (int i = 0; i < units; ++i)
    {
        gGL.ActiveTexture(GL_TEXTURE0 + i);
        gGL.Disable(GL_TEXTURE_2D);
        s.textures[i].Invalidate();
    }
    // Units above the device's count get only their record reset, as selecting them in GL would be
    // an error.
    for (int i = units; i < kMaxSupportedTextureUnits; ++i)
        s.textures[i].Invalidate();
    gGL.ActiveTexture(GL_TEXTURE0);
    s.positionTexGen = 0;
    s.normalTexGen = 0;
    for (int i = 0; i < kMaxSupportedVertexLights; ++i)
    {
        gGL.Disable(GL_LIGHT0 + i);
        s.lights[i] = DeviceStateGLES::LightState();
    }
    gGL.Disable(GL_LIGHTING);
    // Unit 0 was selected just above, but the record says unknown, so a later comparison cannot
    // wrongly skip a selection.
    s.activeTextureUnit = -1;
    gGL.Hint(GL_FOG_HINT, GL_NICEST);
    gGL.LightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
    // With both flags false, ApplyFrontFace sets GL_CW.
    s.backfaceFromNormalization = false;
    s.userBackface = false;
    ApplyFrontFace();
    // Pointers obtained from GetDynamicVBO before this point are dead; the next call there creates
    // a new buffer.
    delete s.dynamicVBO;
    s.dynamicVBO = nullptr;
    s.lastCombiners = nullptr;
    s.lastProperties = nullptr;
    s.viewMatrix = Matrix4x4f::identity;
    s.worldMatrix = Matrix4x4f::identity;
    s.projectionMatrix = Matrix4x4f::identity;
    // The identity matrices above are not loaded into GL. With this flag false, the next
    // SetViewMatrix marks its load as pending whatever matrix it gets.
    s.loadedModelViewKnown = false;
    s.viewLoadPending = false;
    for (int i = 0; i < 4; ++i)
        s.viewport[i] = s.scissorRect[i] = 0;
    GfxDeviceServices::InvalidateVertexInputCache();

    // Fog really is switched off in GL, so mode and density now hold true values, while colour,
    // start and end keep the unknown values from ResetFogCache.
    gGL.Fogf(GL_FOG_DENSITY, 0.0f);
    gGL.Disable(GL_FOG);
    m_FogMode = kFogDisabled;
    m_FogDensity = 0.0f;
}

void GfxDevice::InvalidatePropertyCache()
{
    m_State->lastCombiners = nullptr;
    m_State->lastProperties = nullptr;
}

void GfxDevice::PresentFrame()
{
    GfxDeviceServices::PresentContextGLES();
}

// ---------------------------------------------------------------------------------------------
// Render-state objects

DeviceBlendState* GfxDevice::CreateBlendState(const GfxBlendState& state)
{
    // Rebuild the key from its fields so stray padding bytes can never split equal descriptions.
    GfxBlendState key;
    key.srcBlend = state.srcBlend;
    key.dstBlend = state.dstBlend;
    key.srcBlendAlpha = state.srcBlendAlpha;
    key.dstBlendAlpha = state.dstBlendAlpha;
    key.renderTargetWriteMask = state.renderTargetWriteMask;
    key.alphaTest = state.alphaTest;
    key.alphaToMask = state.alphaToMask;
    // Equal descriptions share one entry, which lets SetBlendState compare states by pointer. The
    // entries live in m_State, so callers must not delete them or use them after the device is
    // gone.
    auto found = m_State->blendStates.find(key);
    if (found != m_State->blendStates.end())
        return &found->second;
    DeviceBlendStateGLES& entry = m_State->blendStates[key];
    entry.sourceState = key;
    entry.colorMask = (uint8_t)key.renderTargetWriteMask;
    entry.glAlphaFunc = CompareFunctionToGL(key.alphaTest);
    return &entry;
}

DeviceDepthState* GfxDevice::CreateDepthState(const GfxDepthState& state)
{
    GfxDepthState key;
    key.depthWrite = state.depthWrite;
    key.depthFunc = state.depthFunc;
    auto found = m_State->depthStates.find(key);
    if (found != m_State->depthStates.end())
        return &found->second;
    DeviceDepthStateGLES& entry = m_State->depthStates[key];
    entry.sourceState = key;
    // Translated once here, so SetDepthState needs no table lookup when it applies the state.
    entry.glFunc = CompareFunctionToGL(key.depthFunc);
    return &entry;
}

DeviceRasterState* GfxDevice::CreateRasterState(const GfxRasterState& state)
{
    GfxRasterState key;
    key.cullMode = state.cullMode;
    key.depthBias = state.depthBias;
    key.slopeScaledDepthBias = state.slopeScaledDepthBias;
    auto found = m_State->rasterStates.find(key);
    if (found != m_State->rasterStates.end())
        return &found->second;
    DeviceRasterStateGLES& entry = m_State->rasterStates[key];
    entry.sourceState = key;
    // SetRasterState reads this copy rather than sourceState, which stays equal to the lookup key.
    entry.applied = key;
    return &entry;
}

void GfxDevice::SetBlending(bool on)
{
    // The record is -1 after InvalidateState, which equals neither 0 nor 1, so the first call
    // always reaches GL.
    if (m_State->blending == (int)on)
        return;
    if (on)
        gGL.Enable(GL_BLEND);
    else
        gGL.Disable(GL_BLEND);
    m_State->blending = on;
}

// Applies the colour mask, blend factors and alpha test in turn, each with its own comparison
// against the record. A null state only forgets the current one and leaves GL unchanged.
void GfxDevice::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    DeviceStateGLES& s = *m_State;
    const DeviceBlendStateGLES* blend = static_cast<const DeviceBlendStateGLES*>(state);
    // Both the state and the reference must match to skip the work. Clear and SetRenderTarget set
    // currentBlendState to null to get past this check, because they can make the colour mask out
    // of date.
    if (blend == s.currentBlendState && alphaRef == s.alphaValue)
        return;
    s.currentBlendState = blend;
    if (!blend)
        return;

    const GfxBlendState& desc = blend->sourceState;
    // A target without colour forces the mask to 0 whatever the state asks for, so the result
    // depends on the target as well as the state.
    const int mask = ActiveTargetHasColor() ? blend->colorMask : 0;
    if (mask != s.colorWriteMask)
    {
        // Red is bit 8, green 4, blue 2 and alpha 1. A mask of 14 therefore writes red, green and
        // blue and leaves alpha alone.
        gGL.ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        s.colorWriteMask = mask;
    }

    const GLenum src = MapBlendFactor(s_GLBlendModeSrcFactor, desc.srcBlend);
    const GLenum dst = MapBlendFactor(s_GLBlendModeDstFactor, desc.dstBlend);
    const GLenum srcAlpha = MapBlendFactor(s_GLBlendModeSrcFactor, desc.srcBlendAlpha);
    const GLenum dstAlpha = MapBlendFactor(s_GLBlendModeDstFactor, desc.dstBlendAlpha);
    if (src == kNoGLValue || dst == kNoGLValue)
    {
        // Factors numbered past kBlendOneMinusSrcAlpha have no GL value in either table. For the
        // rest, the destination is reported first when both factors are unsupported.
        if (desc.srcBlend > kBlendOneMinusSrcAlpha || desc.dstBlend > kBlendOneMinusSrcAlpha)
            QUELT_LOG("Blend mode with constant color/alpha are not supported by OpenGLES!",
                      kGfxDeviceLogSource, kLogModeError);
        else if (dst == kNoGLValue)
            QUELT_LOG("Blend mode not supported by OpenGLES! Check destination factor", kGfxDeviceLogSource,
                      kLogModeError);
        else
            QUELT_LOG("Blend mode not supported by OpenGLES! Check source factor", kGfxDeviceLogSource,
                      kLogModeError);
        SetBlending(false);
    }
    else if (src == GL_ONE && dst == GL_ZERO && srcAlpha == GL_ONE && dstAlpha == GL_ZERO)
    {
        // One times source plus zero times destination is just the source, so turning blending off
        // gives the same pixels. The factors held by GL and by the record are left alone and still
        // agree with each other.
        SetBlending(false);
    }
    else
    {
        if (src != s.srcBlend || dst != s.destBlend || srcAlpha != s.srcBlendAlpha ||
            dstAlpha != s.destBlendAlpha)
        {
            // OpenGL ES 1.1 has no separate alpha factors; the alpha pair only takes part in the comparison.
            gGL.BlendFunc(src, dst);
            // GL keeps its factors while blending is disabled, so these records stay valid across
            // SetBlending(false).
            s.srcBlend = src;
            s.destBlend = dst;
            s.srcBlendAlpha = srcAlpha;
            s.destBlendAlpha = dstAlpha;
        }
        SetBlending(true);
    }

    // The local copy lets the reference value switch the test off without changing the shared
    // state. With kFuncGreater, a reference of 0.5 keeps the test and 0.005 drops it; 0.01f drops
    // it too, as it is slightly below 0.01 when widened to double.
    int alphaTest = desc.alphaTest;
    // "Greater than (almost) zero" keeps every visible pixel anyway; skip the test.
    if (alphaTest == kFuncGreater && (double)alphaRef <= 0.01)
        alphaTest = kFuncDisabled;
    if (alphaTest == s.alphaFunc && alphaRef == s.alphaValue)
        return;
    if (alphaTest != kFuncDisabled)
    {
        gGL.AlphaFunc(CompareFunctionToGL(alphaTest), alphaRef);
        gGL.Enable(GL_ALPHA_TEST);
    }
    else
        gGL.Disable(GL_ALPHA_TEST);
    // Both values are stored even when the test is off, because the early returns above compare
    // the reference as well as the function.
    s.alphaFunc = alphaTest;
    s.alphaValue = alphaRef;
}

void GfxDevice::SetDepthState(const DeviceDepthState* state)
{
    DeviceStateGLES& s = *m_State;
    const DeviceDepthStateGLES* depth = static_cast<const DeviceDepthStateGLES*>(state);
    // Clear resets this pointer after it opens the depth mask, so setting the same state again is
    // not skipped.
    if (depth == s.currentDepthState)
        return;
    s.currentDepthState = depth;
    if (!depth)
        return;
    const int func = depth->sourceState.depthFunc;
    if (func != s.depthFunc)
    {
        // GL also stops writing depth while GL_DEPTH_TEST is disabled, so the write flag has no
        // effect in this case.
        if (func == kFuncDisabled)
            gGL.Disable(GL_DEPTH_TEST);
        else
        {
            gGL.DepthFunc(depth->glFunc);
            gGL.Enable(GL_DEPTH_TEST);
        }
        s.depthFunc = func;
    }
    const int write = depth->sourceState.depthWrite ? 1 : 0;
    if (write != s.depthWrite)
    {
        gGL.DepthMask(write ? GL_TRUE : GL_FALSE);
        s.depthWrite = write;
    }
}

// Unlike the blend and depth setters, this does not return early on an equal pointer; it compares
// the applied values with the record each time.
void GfxDevice::SetRasterState(const DeviceRasterState* state)
{
    DeviceStateGLES& s = *m_State;
    const DeviceRasterStateGLES* raster = static_cast<const DeviceRasterStateGLES*>(state);
    if (!raster)
    {
        s.currentRasterState = nullptr;
        return;
    }
    s.currentRasterState = raster;
    const int cull = raster->applied.cullMode;
    if (cull != s.culling)
    {
        switch (cull)
        {
        case kCullFront:
            gGL.CullFace(GL_FRONT);
            gGL.Enable(GL_CULL_FACE);
            break;
        case kCullBack:
            gGL.CullFace(GL_BACK);
            gGL.Enable(GL_CULL_FACE);
            break;
        case kCullOff:
            gGL.Disable(GL_CULL_FACE);
            break;
        default:
            break;
        }
        s.culling = cull;
    }
    // The slope-scaled bias becomes GL's factor, multiplied by the polygon's depth slope, and the
    // plain bias becomes its units. Polygon offset is disabled only when both are zero.
    const float factor = raster->applied.slopeScaledDepthBias;
    const float units = (float)raster->applied.depthBias;
    if (factor != s.offsetFactor || units != s.offsetUnits)
    {
        gGL.PolygonOffset(factor, units);
        if (factor != 0.0f || units != 0.0f)
            gGL.Enable(GL_POLYGON_OFFSET_FILL);
        else
            gGL.Disable(GL_POLYGON_OFFSET_FILL);
        s.offsetFactor = factor;
        s.offsetUnits = units;
    }
}

// Gives GL_CW when the two flags agree and GL_CCW when they differ, so it must run after either
// flag changes.
void GfxDevice::ApplyFrontFace()
{
    // Either flip alone mirrors the winding; both together cancel.
    gGL.FrontFace(m_State->backfaceFromNormalization == m_State->userBackface ? GL_CW : GL_CCW);
}

void GfxDevice::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    DeviceStateGLES& s = *m_State;
    if ((int)mode != s.normalization)
    {
        // At most one of the two switches is left on. GL_RESCALE_NORMAL applies a single factor
        // taken from the modelview matrix, which suits uniform scale; GL_NORMALIZE works out each
        // normal's length and so also handles uneven scale.
        if (mode == kNormalizationDisabled)
        {
            gGL.Disable(GL_NORMALIZE);
            gGL.Disable(GL_RESCALE_NORMAL);
        }
        else if (mode == kNormalizationScale)
        {
            gGL.Disable(GL_NORMALIZE);
            gGL.Enable(GL_RESCALE_NORMAL);
        }
        else
        {
            gGL.Enable(GL_NORMALIZE);
            gGL.Disable(GL_RESCALE_NORMAL);
        }
        s.normalization = mode;
    }
    if (backface != s.backfaceFromNormalization)
    {
        s.backfaceFromNormalization = backface;
        ApplyFrontFace();
    }
}

void GfxDevice::SetUserBackfaceMode(bool enable)
{
    if (enable == m_State->userBackface)
        return;
    m_State->userBackface = enable;
    ApplyFrontFace();
}

// ---------------------------------------------------------------------------------------------
// Viewport, scissor, clear

void GfxDevice::SetScissor(bool enable)
{
    if (m_State->scissor == (int)enable)
        return;
    if (enable)
        gGL.Enable(GL_SCISSOR_TEST);
    else
        gGL.Disable(GL_SCISSOR_TEST);
    m_State->scissor = enable;
}

void GfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    // The rectangle is sent on every call; the scissor test itself is switched separately by
    // SetScissor.
    int* r = m_State->scissorRect;
    r[0] = x;
    r[1] = y;
    r[2] = width;
    r[3] = height;
    gGL.Scissor(x, y, width, height);
}

void GfxDevice::SetViewport(int x, int y, int width, int height)
{
    int* v = m_State->viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    gGL.Viewport(x, y, width, height);
}

void GfxDevice::GetViewport(int out[4]) const
{
    // Answers from the record instead of asking GL. After InvalidateState it gives zeros until
    // SetViewport is called again.
    for (int i = 0; i < 4; ++i)
        out[i] = m_State->viewport[i];
}

// glClear obeys the colour and depth write masks, so each requested buffer's mask is opened first.
// It also obeys the scissor test, so an enabled scissor limits the cleared area. A colour request
// is ignored when the target has no colour.
void GfxDevice::Clear(unsigned flags, const float color[4], float depth, int stencil)
{
    DeviceStateGLES& s = *m_State;
    GLbitfield mask = 0;
    if ((flags & kGfxClearColor) && ActiveTargetHasColor())
    {
        if (s.colorWriteMask != 15)
        {
            gGL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            s.colorWriteMask = 15;
        }
        // The blend state's colour mask must be applied again after the clear.
        s.currentBlendState = nullptr;
        gGL.ClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kGfxClearDepth)
    {
        // Suppose the current state has depth writes off. After the clear the record says 1 and
        // the state pointer is null, so setting that same state again sees 0 against 1 and closes
        // the mask.
        gGL.DepthMask(GL_TRUE);
        s.depthWrite = 1;
        s.currentDepthState = nullptr;
        gGL.ClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kGfxClearStencil)
    {
        gGL.ClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    gGL.Clear(mask);
}

// ---------------------------------------------------------------------------------------------
// Matrices

void GfxDevice::SetViewMatrix(const float matrix[16])
{
    DeviceStateGLES& s = *m_State;
    // Setting the view discards the world matrix, so the view has to be set before the world
    // matrix of each object.
    s.worldMatrix = Matrix4x4f::identity;
    // If GL holds view A and the caller sets the identity and then A again with no draw between,
    // the second call finds A already loaded, clears the pending flag, and neither matrix is sent.
    s.viewMatrix = Matrix4x4f(matrix);
    // Renderers that draw in camera space swap the view for the identity and back around each draw:
    // loading only what a draw (or a light) sees, and only when GL does not hold it, saves both loads.
    s.viewLoadPending =
        !s.loadedModelViewKnown || std::memcmp(s.loadedModelView.GetPtr(), matrix, sizeof(float) * 16) != 0;
}

// Has to run before anything that reads GL's modelview matrix, as GetMatrix does; otherwise GL
// still holds the previous matrix. It can be const because it changes only what m_State points to.
void GfxDevice::LoadPendingViewMatrix() const
{
    DeviceStateGLES& s = *m_State;
    if (!s.viewLoadPending)
        return;
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadMatrixf(s.viewMatrix.GetPtr());
    s.loadedModelView = s.viewMatrix;
    s.loadedModelViewKnown = true;
    s.viewLoadPending = false;
}

void GfxDevice::SetWorldMatrix(const float matrix[16])
{
    DeviceStateGLES& s = *m_State;
    s.worldMatrix = Matrix4x4f(matrix);
    // The world transform applies to a vertex first, then the view. The product already contains
    // the view, so a pending view load is no longer needed and its flag is cleared below.
    const Matrix4x4f modelView = s.viewMatrix * s.worldMatrix;
    // The pending view's load set the matrix mode; this load replaces the rest of it.
    if (s.viewLoadPending)
        gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadMatrixf(modelView.GetPtr());
    s.loadedModelView = modelView;
    s.loadedModelViewKnown = true;
    s.viewLoadPending = false;
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix, bool)
{
    // The record keeps the matrix as given, without the screen rotation added below.
    m_State->projectionMatrix = matrix;
    gGL.MatrixMode(GL_PROJECTION);
    float angle = 0.0f;
    // Render textures are never rotated; the screen follows the device orientation.
    if (!GfxDeviceServices::IsRenderTextureActive())
    {
        switch (GfxDeviceServices::GetScreenOrientation())
        {
        case 4: // landscape right
            angle = 90.0f;
            break;
        case 3: // landscape left
            angle = -90.0f;
            break;
        case 2: // portrait upside down
            angle = 180.0f;
            break;
        default:
            break;
        }
    }
    if (angle != 0.0f)
    {
        // GL multiplies on the right, so this order yields rotation times projection: the
        // projected image is turned about the z axis, not the scene before projection.
        gGL.LoadIdentity();
        gGL.Rotatef(angle, 0.0f, 0.0f, 1.0f);
        gGL.MultMatrixf(matrix.GetPtr());
    }
    else
        gGL.LoadMatrixf(matrix.GetPtr());
    // SetWorldMatrix sets the matrix mode only when a view load is pending, so the mode must be
    // left on GL_MODELVIEW or its load would overwrite the projection.
    gGL.MatrixMode(GL_MODELVIEW);
}

void GfxDevice::GetMatrix(float out[16]) const
{
    // Without this, a view set since the last load would be missing from the matrix read back.
    LoadPendingViewMatrix();
    gGL.GetFloatv(GL_MODELVIEW_MATRIX, out);
}

void CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesOpenGLConventions, bool invertY)
{
    // A matrix for OpenGL conventions is returned untouched, even when invertY is set.
    if (usesOpenGLConventions)
        return;
    if (invertY)
    {
        // Negating row 1 negates the clip-space y of every vertex, which flips the image
        // vertically.
        for (int c = 0; c < 4; ++c)
            m.Get(1, c) = -m.Get(1, c);
    }
    // Maps clip depth from the range -w..w to 0..w. For z = -w the result is -0.5w + 0.5w = 0, and
    // for z = w it is w.
    for (int c = 0; c < 4; ++c)
        m.Get(2, c) = m.Get(2, c) * 0.5f + m.Get(3, c) * 0.5f;
}

// ---------------------------------------------------------------------------------------------
// Immediate mode

void GfxDevice::ImmediateBegin(GfxPrimitiveType type)
{
    m_State->immediate.mode = type;
    // Only the list is cleared; the current colour and texture coordinates carry over from the
    // previous batch.
    m_State->immediate.vertices.clear();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    ImmediateModeGLES& im = m_State->immediate;
    const size_t count = im.vertices.size();
    // The split comes when a vertex arrives and the list already holds 252. That divides by both 3
    // and 4, so 84 whole triangles or 63 whole quads are drawn and none is cut in two; lines split
    // evenly as well.
    const size_t boundary = im.mode == kPrimitiveTriangles ? 3 : 4;
    if (count > 251 && count % boundary == 0)
    {
        const GfxPrimitiveType mode = im.mode;
        // A strip goes on from its last two vertices, so the triangles across the split are kept;
        // the split count is even, so the winding of the continued strip is unchanged.
        ImmediateVertexGLES joint[2];
        if (mode == kPrimitiveTriangleStrip)
        {
            joint[0] = im.vertices[count - 2];
            joint[1] = im.vertices[count - 1];
        }
        // Draws and empties the list, which is why the joint vertices were copied out first. The
        // current colour and texture coordinates are kept, so the new vertex still gets them.
        ImmediateEnd();
        ImmediateBegin(mode);
        if (mode == kPrimitiveTriangleStrip)
        {
            im.vertices.push_back(joint[0]);
            im.vertices.push_back(joint[1]);
        }
    }
    // The whole current vertex is copied into the list, so colour and texture coordinates must be
    // set before the position they belong to.
    im.current.vertex[0] = x;
    im.current.vertex[1] = y;
    im.current.vertex[2] = z;
    im.vertices.push_back(im.current);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    uint8_t* out = m_State->immediate.current.color;
    const float in[4] = {r, g, b, a};
    // Clamping comes first because converting an out-of-range float to a byte is undefined. The
    // fraction is cut off, not rounded: 0.5 gives 127.5 and is stored as 127.
    for (int i = 0; i < 4; ++i)
        out[i] = (uint8_t)(std::clamp(in[i], 0.0f, 1.0f) * 255.0f);
}

void GfxDevice::ImmediateTexCoord(int unit, float s, float t, float)
{
    // A bad unit is logged and leaves the current coordinates unchanged. The unnamed last argument
    // is ignored, as only two coordinates are stored.
    if (unit < 0 || unit >= kImmediateTexCoordUnits)
    {
        QUELT_LOG("Invalid unit for texcoord", kGfxDeviceLogSource, kLogModeError);
        return;
    }
    m_State->immediate.current.texCoords[unit][0] = s;
    m_State->immediate.current.texCoords[unit][1] = t;
}

void GfxDevice::ImmediateTexCoordAll(float s, float t, float)
{
    for (int unit = 0; unit < kImmediateTexCoordUnits; ++unit)
    {
        m_State->immediate.current.texCoords[unit][0] = s;
        m_State->immediate.current.texCoords[unit][1] = t;
    }
}

void GfxDevice::ImmediateEnd()
{
    ImmediateModeGLES& im = m_State->immediate;
    // An empty batch returns before any GL state is touched.
    if (im.vertices.empty())
        return;
    const int units = DeviceTextureUnitCount();
    // With no buffer bound, GL reads the array pointers below as client memory addresses; with one
    // bound it would take them as offsets into that buffer.
    gGL.BindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    gGL.EnableClientState(GL_NORMAL_ARRAY);
    gGL.EnableClientState(GL_COLOR_ARRAY);
    for (int unit = 0; unit < units; ++unit)
    {
        gGL.ClientActiveTexture(GL_TEXTURE0 + unit);
        gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Points every array at `first`; the quad path re-points for each run of the index list.
    auto pointArrays = [units](const ImmediateVertexGLES* first)
    {
        const GLsizei stride = sizeof(ImmediateVertexGLES);
        gGL.VertexPointer(3, GL_FLOAT, stride, first->vertex);
        gGL.NormalPointer(GL_FLOAT, stride, first->normal);
        gGL.ColorPointer(4, GL_UNSIGNED_BYTE, stride, first->color);
        for (int unit = 0; unit < units; ++unit)
        {
            gGL.ClientActiveTexture(GL_TEXTURE0 + unit);
            gGL.TexCoordPointer(2, GL_FLOAT, stride, first->texCoords[unit]);
        }
    };
    pointArrays(im.vertices.data());
    BeforeDrawCall(true);

    const int n = (int)im.vertices.size();
    int primitives = 0;
    const int64_t start = GetGfxDeviceTicks();
    switch (im.mode)
    {
    case kPrimitiveTriangles:
        gGL.DrawArrays(GL_TRIANGLES, 0, n);
        primitives = n / 3;
        break;
    case kPrimitiveTriangleStrip:
        gGL.DrawArrays(GL_TRIANGLE_STRIP, 0, n);
        // Each vertex after the second adds one triangle, so 5 vertices make 3. The lower limit
        // keeps a single vertex from counting as -1.
        primitives = std::max(n - 2, 0);
        break;
    case kPrimitiveQuads:
    {
        // Six indices per whole quad of four vertices (a trailing partial quad is not drawn), in
        // runs no longer than the index list.
        const int quads = n / 4;
        for (int done = 0; done < quads; done += ImmediateModeGLES::kQuadCount)
        {
            // The index list starts from vertex 0 in each run, so later runs move the arrays
            // forward instead, by four vertices for each quad already drawn.
            if (done > 0)
                pointArrays(&im.vertices[(size_t)done * 4]);
            const int run = std::min(quads - done, (int)ImmediateModeGLES::kQuadCount);
            gGL.DrawElements(GL_TRIANGLES, 6 * run, GL_UNSIGNED_SHORT, im.quadIndices.data());
        }
        primitives = 2 * quads;
        break;
    }
    case kPrimitiveLines:
        gGL.DrawArrays(GL_LINES, 0, n);
        primitives = n / 2;
        break;
    }
    m_Stats.AddDrawCall(primitives, n, GetGfxDeviceTicks() - start);
    // The arrays enabled and pointed at above replace whatever the vertex input cache had
    // recorded, so a later draw must set up its own arrays again.
    GfxDeviceServices::InvalidateVertexInputCache();
    // Keeps the capacity for the next batch and makes a second ImmediateEnd do nothing.
    im.vertices.clear();
}

// ---------------------------------------------------------------------------------------------
// Textures, readback, vertex buffers

TextureID GfxDevice::CreateTextureID()
{
    // With a current context the name comes from GL, so it never meets a name that another GL user (the
    // shell's surface) generated. Without one (a loading thread) the device counts on from the highest
    // name it has handed out; a GL name at or below that count may belong to such a thread and not be
    // bound yet, so it is passed over (it stays reserved in GL, which costs nothing).
    std::atomic<int>& last = m_State->textureIDGenerator;
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
    {
        for (;;)
        {
            GLuint name = 0;
            gGL.GenTextures(1, &name);
            // GL gave no name, or one that does not fit the int ID, so the counter below supplies
            // the ID instead.
            if (name == 0 || name > static_cast<GLuint>(std::numeric_limits<int>::max()))
                break;
            int seen = last.load(std::memory_order_acquire);
            // Raises the counter to the new name. With the counter at 10, name 12 is exchanged in
            // and seen stays 10. If another thread moves the counter to 15 first, the exchange
            // fails, seen becomes 15 and the loop ends. Name 8 never enters the loop.
            while (seen < static_cast<int>(name) &&
                   !last.compare_exchange_weak(seen, static_cast<int>(name), std::memory_order_acq_rel))
            {
            }
            // Still below the name only if the exchange succeeded, so the name is now the highest
            // handed out. Otherwise it is passed over and GL is asked for another.
            if (seen < static_cast<int>(name))
                return TextureID(static_cast<int>(name));
        }
    }
    // fetch_add returns the old value, so a counter at 12 yields ID 13 and holds 13 afterwards.
    // The step is atomic, so two threads cannot receive the same ID.
    return TextureID(last.fetch_add(1, std::memory_order_acq_rel) + 1);
}

bool GfxDevice::IsTextureCreated(TextureID texture) const
{
    // GL reports a generated name as a texture only after its first bind, so a fresh ID from
    // CreateTextureID gives false here.
    return gGL.IsTexture((GLuint)texture.m_ID) == GL_TRUE;
}

void GfxDevice::DeleteTexture(TextureID texture)
{
    const GLuint name = (GLuint)texture.m_ID;
    gGL.DeleteTextures(1, &name);
    // GL may hand the name out again. A unit record still holding it would make a new texture with
    // that name look already bound, so matching records are reset.
    for (TextureUnitStateGLES& unit : m_State->textures)
    {
        if (unit.texture == texture)
            unit.Invalidate();
    }
}

bool GfxDevice::CaptureScreenshot(int x, int y, int width, int height, uint8_t* buffer)
{
    // The buffer must hold width * height * 4 bytes. GL writes the rows from the bottom of the
    // image upwards.
    gGL.ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    return true;
}

VBO* GfxDevice::CreateVBO()
{
    VBO* vbo = GfxDeviceServices::CreateVBO();
    if (!vbo)
        QUELT_LOG("No vertex buffer implementation is installed", kGfxDeviceLogSource, kLogModeError);
    return vbo;
}

void GfxDevice::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO* GfxDevice::GetDynamicVBO()
{
    // Created on first use and owned by the device, so callers must not delete it.
    if (!m_State->dynamicVBO)
        m_State->dynamicVBO = GfxDeviceServices::CreateDynamicVBO();
    return m_State->dynamicVBO;
}

// ---------------------------------------------------------------------------------------------
// Render surfaces

void GfxDevice::EnsureSharedFramebuffer()
{
    // One framebuffer object serves all render targets and is generated once. Without
    // render-to-texture support the name stays 0.
    if (m_State->sharedFBO == 0 && gGraphicsCaps.hasRenderToTexture && gGL.GenFramebuffersOES != nullptr)
        gGL.GenFramebuffersOES(1, &m_State->sharedFBO);
}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                        bool powerOfTwo, bool cubemap, bool mipmaps,
                                                        int& size)
{
    EnsureSharedFramebuffer();
    RenderSurfaceHandle surface = CreateRenderColorSurfaceGLES(*this, texture, width, height, powerOfTwo,
                                                               cubemap, mipmaps, format, size);
    // Only a valid surface is counted. The caller must keep the size it gets back and pass it to
    // DestroyRenderSurface, or the running total drifts.
    if (surface.IsValid())
        m_RenderSurfaceMemory += size;
    return surface;
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                        int depthFormat, bool powerOfTwo, int& size)
{
    EnsureSharedFramebuffer();
    RenderSurfaceHandle surface =
        CreateRenderDepthSurfaceGLES(*this, texture, width, height, depthFormat, powerOfTwo, size);
    if (surface.IsValid())
        m_RenderSurfaceMemory += size;
    return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& surface, int size)
{
    if (!surface.IsValid())
        return;
    DestroyRenderSurfaceGLES(*this, surface);
    m_RenderSurfaceMemory -= size;
    // Besides resetting the record this discards the dynamic vertex buffer, so callers must fetch
    // that again after destroying a surface.
    InvalidateState();
}

bool GfxDevice::SetRenderTarget(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face)
{
    const bool changed = SetRenderTargetGLES(*this, color, depth, face, m_State->sharedFBO);
    // The colour mask depends on whether the target has colour. After a move from a depth-only
    // target, where the mask was 0, the same blend state must be applied again to restore its own
    // mask.
    if (changed)
        m_State->currentBlendState = nullptr;
    return changed;
}

void GfxDevice::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                      int width, int height)
{
    GrabIntoRenderTextureGLES(*this, color, depth, x, y, width, height, m_State->sharedFBO);
}

int GfxDevice::GetDefaultRTFormat() const
{
    return GetCurrentFBColorFormatGLES(*this);
}
