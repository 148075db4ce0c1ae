/*
 * Fills small textures texel by texel through generator functions and hands them to the device and
 * to the getters at the end. GenerateBuiltinTextures runs one pass: BuildTexture creates and fills
 * a texture, then BindBuiltinName ties it to the shader names it serves. White, halo and
 * attenuation are remembered as instance IDs and looked up again on each getter call, while the
 * black and default textures are remembered as device texture IDs. The getters read shared
 * file-level state, so generation has to come first.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/LightAttenuation.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cmath>
#include <string>

namespace
{
int gWhiteTex = 0;
int gHaloTex = 0;
int gAttenuationTex = 0;
// Indexed by TextureDimension, except that slot 6 is filled from the black texture and read back
// by GetBlackTexture.
TextureID gDefaultTextures[7];
bool gGenerated = false;

constexpr int kBuiltinHideFlags = 13;

// Called once per texel with `texel` at that texel's first byte; it must write exactly as many
// bytes as the texture's format has per texel.
typedef void (*TexelGenerator)(Texture2D* texture, uint8_t* texel, int x, int y, int width, int height);

// The colour sits in the template arguments so that each instantiation still fits TexelGenerator.
// It writes four bytes, so it suits 4-byte formats only.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void SolidColor(Texture2D*, uint8_t* texel, int, int, int, int)
{
    texel[0] = R;
    texel[1] = G;
    texel[2] = B;
    texel[3] = A;
}

void GrayscaleRamp(Texture2D*, uint8_t* texel, int x, int, int, int)
{
    // The ramp is 256 texels wide, so x runs 0 to 255 and fits the byte exactly; a wider texture
    // would start again from 0 at x = 256.
    texel[0] = texel[1] = texel[2] = texel[3] = (uint8_t)x;
}

void HaloFalloff(Texture2D*, uint8_t* texel, int x, int y, int width, int height)
{
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    const float dx = (float)(x - halfWidth) / (float)halfWidth;
    const float dy = (float)(y - halfHeight) / (float)halfHeight;
    const float d = dx * dx + dy * dy;
    // Falls off with the squared distance from the centre. In the 64x64 halo, texel (48, 32) has
    // dx = 0.5 and d = 0.25, giving floor(0.5 + 191.25) = 191. The d > 1 test keeps negative
    // values out of the byte conversion: corner (0, 0) has d = 2.
    texel[0] = d > 1.0f ? 0 : (uint8_t)std::floor(0.5f + (1.0f - d) * 255.0f);
}

void Attenuation(Texture2D*, uint8_t* texel, int x, int, int, int)
{
    // The divisor 1024 matches the width this texture is built with, so the two must change
    // together; the last texel samples 1023/1024, not 1.
    const float a = LightAttenuateNormalized((float)x / 1024.0f);
    texel[0] = (uint8_t)std::floor(0.5f + a * 255.0f);
}

Texture2D* BuildTexture(int width, int height, TextureFormat format, TexelGenerator generator, bool clamp)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->InitTexture(width, height, format, 0, 1);
    texture->GetSettings().m_Aniso = 0;
    uint8_t* texel = texture->GetRawImageData();
    // Bytes per texel, the distance the write pointer moves: the rows are filled back to back
    // without padding.
    int step = GetBytesFromTextureFormat(format);
    if (step == 2)
        step &= ~1;
    for (int y = 0; y < height && texel; ++y)
    {
        for (int x = 0; x < width; ++x, texel += step)
            generator(texture, texel, x, y, width, height);
    }
    // Has to follow the fill, so that the update works on finished pixels.
    texture->UpdateImageDataDontTouchMipmap();
    // With clamping, filtering at one edge does not blend in the opposite edge, which in the
    // grayscale ramp would mix 0 with 255.
    if (clamp)
    {
        texture->GetSettings().m_WrapMode = kTexWrapClamp;
        texture->ApplySettings();
    }
    return texture;
}

// Initialises the device's built-in texture environment `name` and its "_TexelSize" vector.
void BindBuiltinName(const char* name, Texture2D* texture)
{
    // Accepts a null texture, so callers can pass on a failed BuildTexture result unchecked.
    if (!device || !texture)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    int index = -1;
    if (!IsTexEnvBuiltinParam(name, &index))
        return;
    Vector4f texelSize;
    GetBuiltinTexEnvParam(index).InitFromTexture(texture, &texelSize);
    int vectorIndex = -1;
    if (IsVectorBuiltinParam((std::string(name) + "_TexelSize").c_str(), &vectorIndex))
        values.SetVectorParam(vectorIndex, texelSize);
}

Texture2D* Resolve(int instanceID)
{
    // Looking the ID up on each call avoids holding a raw pointer; the result is null when the ID
    // no longer leads to a Texture2D.
    Object* object = PPtrInstanceIDToObject(instanceID);
    return object && object->IsDerivedFrom(ClassID(Texture2D)) ? static_cast<Texture2D*>(object) : nullptr;
}
} // namespace

namespace builtintex
{
void GenerateBuiltinTextures()
{
    if (gGenerated)
        return;
    // Set before the work starts, so a texture that fails to build is not tried again by a later
    // call.
    gGenerated = true;

    // (127, 127, 255) is the usual byte encoding of a normal pointing straight out of the surface,
    // so this map leaves lighting flat.
    Texture2D* bump = BuildTexture(4, 4, kTexFormatRGBA32, &SolidColor<127, 127, 255, 127>, false);
    BindBuiltinName("bump", bump);

    Texture2D* white = BuildTexture(4, 4, kTexFormatRGBA32, &SolidColor<255, 255, 255, 255>, false);
    gWhiteTex = white ? white->GetInstanceID() : 0;
    BindBuiltinName("white", white);

    Texture2D* black = BuildTexture(4, 4, kTexFormatRGBA32, &SolidColor<0, 0, 0, 0>, false);
    if (black)
        gDefaultTextures[6] = black->GetTextureID();
    for (const char* name : {"black", "lightmap", "quelt_Lightmap", "quelt_LightmapInd"})
        BindBuiltinName(name, black);

    Texture2D* red = BuildTexture(4, 4, kTexFormatRGBA32, &SolidColor<255, 0, 0, 0>, false);
    BindBuiltinName("red", red);

    Texture2D* gray = BuildTexture(4, 4, kTexFormatRGBA32, &SolidColor<127, 127, 127, 127>, false);
    BindBuiltinName("gray", gray);
    BindBuiltinName("grey", gray);

    Texture2D* ramp = BuildTexture(256, 2, kTexFormatRGBA32, &GrayscaleRamp, true);
    BindBuiltinName("grayscaleRamp", ramp);
    BindBuiltinName("greyscaleRamp", ramp);

    Texture2D* halo = BuildTexture(64, 64, kTexFormatAlpha8, &HaloFalloff, true);
    gHaloTex = halo ? halo->GetInstanceID() : 0;

    // This device never selects the 16-bit attenuation format.
    Texture2D* attenuation = BuildTexture(1024, 1, kTexFormatAlpha8, &Attenuation, true);
    gAttenuationTex = attenuation ? attenuation->GetInstanceID() : 0;

    Texture2D* defaultTexture =
        BuildTexture(16, 16, kTexFormatRGBA32, &SolidColor<128, 128, 128, 128>, false);
    if (defaultTexture)
        gDefaultTextures[kTexDim2D] = gDefaultTextures[kTexDimAny] = defaultTexture->GetTextureID();
    // The default 3-D and cube textures need devices with those texture kinds; this one has neither.
}

bool AreBuiltinTexturesGenerated()
{
    return gGenerated;
}

Texture2D* GetWhiteTexture()
{
    return Resolve(gWhiteTex);
}

Texture2D* GetHaloTexture()
{
    return Resolve(gHaloTex);
}

Texture2D* GetAttenuationTexture()
{
    return Resolve(gAttenuationTex);
}

TextureID GetBlackTexture()
{
    return gDefaultTextures[6];
}

TextureID GetDefaultTexture(TextureDimension dimension)
{
    // Out-of-range dimensions, negative ones included, get a default-constructed ID instead of
    // reading past the array.
    return dimension >= 0 && dimension < 7 ? gDefaultTextures[dimension] : TextureID();
}
} // namespace builtintex
