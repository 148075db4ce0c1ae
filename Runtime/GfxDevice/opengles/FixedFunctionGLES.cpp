// The device's fixed-function operations: vertex lights, material and colour material, the
// light-model ambient, fog, texture units (binding, filtering, wrap, mip bias, texture matrices,
// emulated texture-coordinate generation) and the texture-combiner stages of a pass.
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CombinerGLES.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/glext.h>

#include <algorithm>
#include <cmath>

namespace
{
const GLenum s_GLWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const GLenum s_GLMinFilters[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                 GL_LINEAR_MIPMAP_LINEAR};
// GL takes the mode as a plain enum even through the fixed-point call, so these values are not
// scaled to 16.16. Indices 0 and 1 both give linear fog.
const GLfixed s_GLFogModes[] = {GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2};

bool Equal4(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

void Copy4(float* target, const float* source)
{
    for (int i = 0; i < 4; ++i)
        target[i] = source[i];
}

// Cache (r, g, b, 1) and send it: GL material alpha is only meaningful for diffuse.
bool ApplyOpaqueMaterial(float* cache, const float* value, GLenum which)
{
    if (Equal4(cache, value))
        return false;
    cache[0] = value[0];
    cache[1] = value[1];
    cache[2] = value[2];
    cache[3] = 1.0f;
    gGL.Materialfv(GL_FRONT_AND_BACK, which, cache);
    return true;
}

void Forget4(float* cache)
{
    // An ordinary colour never equals -1 in all four components, so the next comparison fails and
    // the value is sent again.
    cache[0] = cache[1] = cache[2] = cache[3] = -1.0f;
}

bool ValidUnit(int unit)
{
    // Guards both the index into the per-unit state array and the shift that builds the unit's bit
    // in the texgen masks.
    return unit >= 0 && unit < kMaxSupportedTextureUnits;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Lighting and material

void GfxDevice::SetFFLighting(bool on, bool, ColorMaterialMode colorMaterial)
{
    DeviceStateGLES& s = *m_State;
    // Comparing as integers lets a cached value other than 0 or 1 match neither state, which
    // forces the next call through to GL.
    if (s.lighting != (int)on)
    {
        if (on)
            gGL.Enable(GL_LIGHTING);
        else
            gGL.Disable(GL_LIGHTING);
        s.lighting = on;
    }
    if ((int)colorMaterial == s.colorMaterial)
        return;
    if (colorMaterial != kColorMatDisabled && colorMaterial != kColorMatAmbientAndDiffuse)
        QUELT_LOG("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!",
                  kGfxDeviceLogSource, kLogModeError);
    // OpenGL ES 1.1 has no call to choose which material colours are tracked: enabling colour
    // material makes both ambient and diffuse follow the current colour. An unsupported mode is
    // therefore logged and then runs as ambient-and-diffuse.
    if (colorMaterial != kColorMatDisabled)
        gGL.Enable(GL_COLOR_MATERIAL);
    else
    {
        gGL.Disable(GL_COLOR_MATERIAL);
        // Colour material wrote GL's ambient and diffuse; the cache no longer knows them.
        Forget4(s.matAmbient);
        Forget4(s.matDiffuse);
    }
    // The requested mode is recorded even when it is unsupported, so the error is logged when the
    // mode changes and not on each repeated call.
    s.colorMaterial = colorMaterial;
}

void GfxDevice::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                            const float emissive[4], float shininess)
{
    DeviceStateGLES& s = *m_State;
    ApplyOpaqueMaterial(s.matAmbient, ambient, GL_AMBIENT);
    if (!Equal4(s.matDiffuse, diffuse))
    {
        // Diffuse keeps its own alpha, unlike the other three colours, because GL takes the alpha
        // of a lit vertex from the diffuse material.
        Copy4(s.matDiffuse, diffuse);
        gGL.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, s.matDiffuse);
    }
    ApplyOpaqueMaterial(s.matSpecular, specular, GL_SPECULAR);
    ApplyOpaqueMaterial(s.matEmissive, emissive, GL_EMISSION);
    if (shininess != s.matShininess)
    {
        s.matShininess = shininess;
        // Maps the 0 to 1 range onto GL's exponent range of 0 to 128, so 0.5 is sent as 64. The
        // cache keeps the value as given, before the clamp.
        gGL.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(shininess, 0.0f, 1.0f) * 128.0f);
    }
    // While colour material is on, GL's ambient and diffuse follow the current colour, so the
    // cache cannot vouch for them (every mode other than off runs as ambient-and-diffuse here).
    // With colour material off only SetMaterial writes them, and the cache stays valid.
    if (s.colorMaterial == kColorMatEmission)
        Forget4(s.matEmissive);
    if (s.colorMaterial != kColorMatDisabled) // also while unknown after invalidation
    {
        Forget4(s.matAmbient);
        Forget4(s.matDiffuse);
    }
}

void GfxDevice::SetColor(const float color[4])
{
    if (Equal4(m_State->color, color))
        return;
    gGL.Color4f(color[0], color[1], color[2], color[3]);
    Copy4(m_State->color, color);
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDevice::SetAmbient(const float ambient[4])
{
    if (Equal4(m_State->ambient, ambient))
        return;
    gGL.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    Copy4(m_State->ambient, ambient);
}

// Position, spot direction and colours are sent on each call, while the enable flag, attenuation
// and cone are compared with the slot first. The position cannot be judged by its input alone,
// since the eye-space result also depends on the view matrix. An index outside the slots is
// ignored.
void GfxDevice::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kMaxSupportedVertexLights)
        return;
    DeviceStateGLES::LightState& slot = m_State->lights[light];
    const GLenum glLight = GL_LIGHT0 + light;
    if (slot.enabled != 1)
    {
        gGL.Enable(glLight);
        slot.enabled = 1;
    }
    // GL takes the position and direction through the modelview current at this call.
    LoadPendingViewMatrix();
    // GL points a directional light's position towards the light; ours is the direction it travels.
    const Vector4f& p = data.position;
    // A w of 0 marks a directional light: light travelling down, (0, -1, 0, 0), is sent as (0, 1,
    // 0, 0). With any other w the position goes through unchanged.
    const float position[4] = {p.w != 0.0f ? p.x : -p.x, p.w != 0.0f ? p.y : -p.y, p.w != 0.0f ? p.z : -p.z,
                               p.w};
    gGL.Lightfv(glLight, GL_POSITION, position);
    // A spot angle of -1 means the light has no cone. The direction can then be left stale,
    // because GL ignores it at a cutoff of 180.
    if (data.spotAngle != -1.0f)
    {
        const float direction[3] = {data.spotDirection.x, data.spotDirection.y, data.spotDirection.z};
        gGL.Lightfv(glLight, GL_SPOT_DIRECTION, direction);
    }
    gGL.Lightfv(glLight, GL_DIFFUSE, data.color);
    gGL.Lightfv(glLight, GL_SPECULAR, data.color);
    // The light adds no ambient of its own; scene ambient comes from the light model, set in
    // SetAmbient.
    const float black[4] = {0, 0, 0, 0};
    gGL.Lightfv(glLight, GL_AMBIENT, black);
    if (data.quadAtten != slot.attenQuad)
    {
        // With the linear term left at GL's default of 0, intensity falls off as 1 / (1 + q * d *
        // d). A quadratic factor of 0.25 halves the light at distance 2.
        gGL.Lightf(glLight, GL_CONSTANT_ATTENUATION, 1.0f);
        gGL.Lightf(glLight, GL_QUADRATIC_ATTENUATION, data.quadAtten);
        slot.attenQuad = data.quadAtten;
    }
    if (data.spotAngle != slot.spotAngle)
    {
        if (data.spotAngle == -1.0f)
            gGL.Lightf(glLight, GL_SPOT_CUTOFF, 180.0f);
        else
        {
            // The angle is the full cone while GL wants the half angle. An angle of 60 gives
            // cutoff 30 and exponent 12; 180 gives cutoff 90 and exponent 0, so wider cones also
            // have softer edges.
            gGL.Lightf(glLight, GL_SPOT_CUTOFF, data.spotAngle * 0.5f);
            gGL.Lightf(glLight, GL_SPOT_EXPONENT, 18.0f - data.spotAngle * 0.1f);
        }
        slot.spotAngle = data.spotAngle;
    }
}

// startLight is the first light to turn off, so passing the number of lights just set keeps those:
// 2 leaves lights 0 and 1 alone. A negative start counts as 0, and the end is bounded by both the
// device limit and the slot array.
void GfxDevice::DisableLights(int startLight)
{
    const int end = std::min(gGraphicsCaps.maxLights, (int)kMaxSupportedVertexLights);
    const float black[4] = {0, 0, 0, 0};
    for (int i = std::max(startLight, 0); i < end; ++i)
    {
        DeviceStateGLES::LightState& slot = m_State->lights[i];
        if (slot.enabled != 1)
            continue;
        gGL.Lightfv(GL_LIGHT0 + i, GL_DIFFUSE, black);
        gGL.Disable(GL_LIGHT0 + i);
        slot.enabled = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Fog

void GfxDevice::EnableFog(const GfxFogParams& fog)
{
    // Fog is enabled together with a mode change. That is enough because DisableFog resets the
    // cached mode, so the next real mode differs from it and switches fog back on.
    if (fog.mode != m_FogMode)
    {
        // The clamp protects the table lookup alone; the cache stores the mode as given, so the
        // comparison above still works for a value outside the table.
        const int index = std::clamp(fog.mode, 0, 3);
        gGL.Fogx(GL_FOG_MODE, s_GLFogModes[index]);
        gGL.Enable(GL_FOG);
        m_FogMode = fog.mode;
    }
    if (fog.start != m_FogStart)
    {
        gGL.Fogf(GL_FOG_START, fog.start);
        m_FogStart = fog.start;
    }
    if (fog.end != m_FogEnd)
    {
        gGL.Fogf(GL_FOG_END, fog.end);
        m_FogEnd = fog.end;
    }
    if (fog.density != m_FogDensity)
    {
        gGL.Fogf(GL_FOG_DENSITY, fog.density);
        m_FogDensity = fog.density;
    }
    if (!Equal4(fog.color, m_FogColor))
    {
        gGL.Fogfv(GL_FOG_COLOR, fog.color);
        Copy4(m_FogColor, fog.color);
    }
}

void GfxDevice::DisableFog()
{
    if (m_FogMode == kFogDisabled)
        return;
    gGL.Fogf(GL_FOG_DENSITY, 0.0f);
    gGL.Disable(GL_FOG);
    m_FogMode = kFogDisabled;
    // The cached density must match the 0 just sent, or a later EnableFog with the earlier density
    // would skip sending it. Start, end and colour keep their caches, since GL retains them while
    // fog is off.
    m_FogDensity = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Texture units

void GfxDevice::ActivateTextureUnit(int unit)
{
    // Texture binding, texture environment and texture matrix calls all act on the active unit, so
    // the code here goes through this method before making them. The cached number avoids repeated
    // switches.
    if (m_State->activeTextureUnit == unit)
        return;
    gGL.ActiveTexture(GL_TEXTURE0 + unit);
    m_State->activeTextureUnit = unit;
}

void GfxDevice::SetTexture(int unit, TextureID texture, TextureDimension dimension)
{
    if (!ValidUnit(unit))
        return;
    // No cube sampling here (hasCubeTextures is off): a cube texture (a cube render texture's, or a
    // never-uploaded cubemap's name) would not bind as 2-D; the unit samples nothing, as for an
    // incomplete texture.
    if (dimension == kTexDimCUBE)
    {
        ClearTexture(unit);
        return;
    }
    // The unit is made active before the redundancy check, because callers go on to issue calls
    // for the active unit even when the texture was already bound.
    ActivateTextureUnit(unit);
    TextureUnitStateGLES& u = m_State->textures[unit];
    // ClearTexture leaves the texture name in place, so the name alone is not proof that the unit
    // is sampling; the enabled flag has to agree.
    if (u.enabled && u.texture == texture)
    {
        m_Stats.AddRedundantStateChange(GfxDeviceStats::kStatTexture);
        return;
    }
    gGL.Enable(GL_TEXTURE_2D);
    gGL.BindTexture(GL_TEXTURE_2D, (GLuint)texture.m_ID);
    m_Stats.AddStateChange(GfxDeviceStats::kStatTexture);
    u.enabled = true;
    u.texture = texture;
    // The unit's texgen flags may have been set while it was disabled, and ClearTexture drops its
    // mask bits, so both masks are rebuilt from the flags here. Unit 2 owns bit 4.
    const unsigned bit = 1u << unit;
    m_State->positionTexGen =
        u.texGenNeedsPosition ? (m_State->positionTexGen | bit) : (m_State->positionTexGen & ~bit);
    m_State->normalTexGen =
        u.texGenNeedsNormal ? (m_State->normalTexGen | bit) : (m_State->normalTexGen & ~bit);
}

void GfxDevice::ClearTexture(int unit)
{
    if (!ValidUnit(unit))
        return;
    TextureUnitStateGLES& u = m_State->textures[unit];
    // A redundant clear returns before the unit is activated, so it leaves GL's active unit as it
    // was.
    if (!u.enabled)
    {
        m_Stats.AddRedundantStateChange(GfxDeviceStats::kStatTexture);
        return;
    }
    ActivateTextureUnit(unit);
    gGL.Disable(GL_TEXTURE_2D);
    m_Stats.AddStateChange(GfxDeviceStats::kStatTexture);
    u.enabled = false;
    const unsigned bit = 1u << unit;
    // The flags in the unit itself stay set, which lets SetTexture restore these bits when the
    // unit is used again.
    m_State->positionTexGen &= ~bit;
    m_State->normalTexGen &= ~bit;
}

void GfxDevice::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                 TextureWrapMode wrap, int anisoLevel, bool hasMipMap)
{
    // Cube textures are never sampled here (SetTexture): their settings would land on another texture.
    if (dimension == kTexDimCUBE)
        return;
    // glTexParameter addresses the texture bound to the active unit, so the texture is bound on
    // unit 0 first. It stays bound and enabled there afterwards, replacing whatever unit 0 had.
    SetTexture(0, texture, dimension);
    if (gGraphicsCaps.hasAnisoFilter)
    {
        const int level = std::min(anisoLevel, gGraphicsCaps.maxAnisoLevel);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, level);
    }
    // Clamp to edge is also the fallback: a wrap value of 2 is logged and the texture is clamped.
    GLenum glWrap = GL_CLAMP_TO_EDGE;
    // A loaded texture may carry any number in its wrap field: compare it as a number.
    const int wrapIndex = static_cast<int>(wrap);
    if (wrapIndex >= 0 && wrapIndex < 2)
        glWrap = s_GLWrapModes[wrapIndex];
    else
        QUELT_LOG("Wrap mode not supported by OpenGLES!", kGfxDeviceLogSource, kLogModeError);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap);

    // Clamped because it indexes the three-entry table of mipmap filters; with mip levels, 1
    // blends within one level and 2 also blends between levels.
    const int filterIndex = std::clamp((int)filter, 0, 2);
    GLenum magFilter;
    GLenum minFilter;
    if (!hasMipMap && filter == kTexFilterTrilinear)
    {
        magFilter = GL_LINEAR;
        minFilter = GL_LINEAR;
    }
    else
    {
        magFilter = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
        // A mipmap filter on a texture without mip levels makes it incomplete, and GL then samples
        // nothing. Such textures get plain nearest or linear instead.
        if (hasMipMap)
            minFilter = s_GLMinFilters[filterIndex];
        else
            minFilter = filter == kTexFilterNearest ? GL_NEAREST : GL_LINEAR;
    }
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
}

// GL keeps this bias with the texture unit, not with the texture object, which is why the cached
// value lives in the unit's state and survives a change of texture.
void GfxDevice::SetTextureBias(int unit, float bias)
{
    if (!ValidUnit(unit))
        return;
    TextureUnitStateGLES& u = m_State->textures[unit];
    // Sent on the active unit: callers have just bound this unit's texture.
    if (bias != u.bias && gGraphicsCaps.hasMipLevelBias)
        gGL.TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    u.bias = bias;
}

// Records the request without calling GL. The matrix is built in BeforeDrawCall, because the
// generated modes combine it with the view and world matrices in force at the draw.
void GfxDevice::SetTextureTransform(int unit, TextureDimension, TexGenMode texGen, bool identity,
                                    const float matrix[16])
{
    if (!ValidUnit(unit))
        return;
    TextureUnitStateGLES& u = m_State->textures[unit];
    u.texGen = texGen;
    // Object and eye-linear modes read the vertex position as texture coordinates and sphere
    // mapping reads the normal, so the draw must supply those arrays.
    u.texGenNeedsPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    u.texGenNeedsNormal = texGen == kTexGenSphereMap;
    // A null matrix stands for identity. The flag below follows the argument alone, so null with
    // identity false still gets its matrix loaded at draw time.
    u.textureMatrix = identity || !matrix ? Matrix4x4f::identity : Matrix4x4f(matrix);
    u.identityMatrix = identity;
    const unsigned bit = 1u << unit;
    m_State->positionTexGen =
        u.texGenNeedsPosition ? (m_State->positionTexGen | bit) : (m_State->positionTexGen & ~bit);
    m_State->normalTexGen =
        u.texGenNeedsNormal ? (m_State->normalTexGen | bit) : (m_State->normalTexGen & ~bit);
}

bool GfxDevice::IsPositionRequiredForTexGen(int unit) const
{
    if (!ValidUnit(unit))
        return false;
    const TextureUnitStateGLES& u = m_State->textures[unit];
    // A disabled unit needs no vertex data, whatever texgen mode it still remembers.
    return u.enabled && u.texGenNeedsPosition;
}

bool GfxDevice::IsNormalRequiredForTexGen(int unit) const
{
    if (!ValidUnit(unit))
        return false;
    const TextureUnitStateGLES& u = m_State->textures[unit];
    return u.enabled && u.texGenNeedsNormal;
}

// Brings each enabled unit's GL texture matrix up to date just before drawing. OpenGL ES 1.1 has
// no texture-coordinate generation in its core, so the generated modes are emulated by feeding
// positions or normals as coordinates and transforming them with this matrix.
void GfxDevice::BeforeDrawCall(bool)
{
    LoadPendingViewMatrix();
    DeviceStateGLES& s = *m_State;
    const int units = DeviceTextureUnitCount();
    bool textureMode = false;
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitStateGLES& u = s.textures[unit];
        if (!u.enabled)
            continue;
        // Object mode counts as plain because the raw position is already the wanted coordinate;
        // the texture matrix alone applies to it.
        const bool plainCoordinates = u.texGen <= kTexGenDisabled || u.texGen == kTexGenObject;
        // Nothing to do when identity is wanted and GL already holds it. A unit that had another
        // matrix fails the last test and is reset once.
        if (plainCoordinates && u.identityMatrix && u.glMatrixIdentity)
            continue;
        ActivateTextureUnit(unit);
        // The matrix mode is switched at the first unit that needs a load, so a draw with plain
        // untransformed textures makes no matrix-mode call in this loop.
        if (!textureMode)
        {
            gGL.MatrixMode(GL_TEXTURE);
            textureMode = true;
        }
        if (plainCoordinates)
        {
            if (u.identityMatrix)
                gGL.LoadIdentity();
            else
                gGL.LoadMatrixf(u.textureMatrix.GetPtr());
            u.glMatrixIdentity = u.identityMatrix;
            continue;
        }
        // The loads below depend on the view and world matrices, so they are repeated for each
        // draw. Clearing the flag makes sure identity is sent again once the unit returns to plain
        // coordinates.
        u.glMatrixIdentity = false;
        if (u.texGen == kTexGenSphereMap)
        {
            // The normal array feeds the coordinates: rotate normals into eye space and map
            // [-1, 1] to [0, 1], scaled so a scaled world matrix does not shrink the map.
            Matrix4x4f rotation = s.viewMatrix * s.worldMatrix;
            // Normals are directions, so the translation must not shift them.
            rotation.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
            const Vector3f axis = rotation.GetAxisX();
            const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
            // The X axis length stands for the scale of the whole matrix, which assumes uniform
            // scaling. At world scale 2 a unit normal along X becomes 2, and 2 * 0.25 + 0.5 gives
            // 1; the opposite normal gives 0. A zero length falls back to 0.5 to avoid dividing by
            // zero.
            const float scale = length > 0.0f ? 0.5f / length : 0.5f;
            Matrix4x4f map;
            map.SetScale(Vector3f(scale, scale, 0.0f));
            map.SetPosition(Vector3f(0.5f, 0.5f, 0.0f));
            // Applied right to left: rotate the normal, map it into the 0 to 1 square, then apply
            // the user's texture matrix.
            const Matrix4x4f full = u.textureMatrix * map * rotation;
            gGL.LoadMatrixf(full.GetPtr());
        }
        else if (u.texGen == kTexGenEyeLinear)
        {
            // The position array feeds the coordinates: take them to eye space.
            const Matrix4x4f full = u.textureMatrix * s.viewMatrix * s.worldMatrix;
            gGL.LoadMatrixf(full.GetPtr());
        }
        else
        {
            gGL.LoadIdentity();
            QUELT_LOG("TexGen cube modes are not supported by OpenGLES!", kGfxDeviceLogSource, kLogModeError);
        }
    }
    // Without this, a later matrix load that does not set the mode itself would overwrite a
    // texture matrix.
    if (textureMode)
        gGL.MatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------------------------
// Texture combiners

TextureCombinersHandle GfxDevice::CreateTextureCombiners(int count, const Vorlex::TextureBinding* bindings,
                                                         const Vorlex::PropertySheet* props, bool, bool)
{
    TextureCombinersHandle handle;
    // A null object is passed on inside the handle, so callers must check it to learn that the
    // pass is unsupported.
    handle.object = TextureCombinersGLES::Create(count, bindings, props);
    return handle;
}

void GfxDevice::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // A later object may reuse the address; it must not look like the last one applied.
    if (m_State->lastCombiners == combiners.object)
        InvalidatePropertyCache();
    delete combiners.object;
    // The handle is taken by reference and emptied, so deleting it a second time frees nothing.
    combiners.object = nullptr;
}

// Applies the stages of a pass to the texture units and clears the units beyond them; an empty
// handle has no stages, so it clears them all. Leaves unit 0 active on both the cached and the
// full path.
void GfxDevice::SetTextureCombiners(TextureCombinersHandle combiners, const Vorlex::PropertySheet* props)
{
    DeviceStateGLES& s = *m_State;
    const TextureCombinersGLES* object = combiners.object;
    // Reuse is limited to the render loop; outside it the stages are applied again on every call.
    // The property sheet is compared by address, not by its contents.
    const bool cached =
        GfxDeviceServices::IsInsideRenderLoop() && object == s.lastCombiners && props == s.lastProperties;
    if (!cached)
    {
        s.lastCombiners = object;
        s.lastProperties = props;
        const int stageCount = object ? object->GetStageCount() : 0;
        const int units = DeviceTextureUnitCount();
        for (int unit = 0; unit < units; ++unit)
        {
            if (unit >= stageCount)
            {
                ClearTexture(unit);
                continue;
            }
            GfxDeviceServices::ApplyTextureStage(object->GetStages(), unit, props, unit);
            TextureStageCombiner stage;
            GfxDeviceServices::GetTextureStage(object->GetStages(), unit, props, stage);
            // The constant colour and the combiner words go to the active unit, so it has to be
            // this one before they are sent.
            ActivateTextureUnit(unit);
            if (stage.hasConstantColor)
                gGL.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, stage.constantColor);
            TextureUnitStateGLES& u = s.textures[unit];
            // The caches belong to the unit, not to the pass, so two passes whose stages use the
            // same words on this unit send them once.
            ApplyCombinerGLES(u.currentCombColor, u.currentCombAlpha, stage.colorCombiner,
                              stage.alphaCombiner);
        }
    }
    ActivateTextureUnit(0);
}
