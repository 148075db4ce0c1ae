// The textures generated in code at graphics start-up that shaders and engine features fall back
// on: "bump", "white", "black" (also the lightmap names), "red", "gray"/"grey", the grayscale ramp,
// the halo falloff, the light attenuation ramp and one default texture per texture dimension.
// Each is a hidden (hide flags 13) Texture2D created from code; the built-in texture environments
// of the device named after them are initialised from them. They live for the whole run.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;

namespace builtintex
{
// Makes the textures once (the device must exist); later calls do nothing.
void GenerateBuiltinTextures();
bool AreBuiltinTexturesGenerated();

Texture2D* GetWhiteTexture();
Texture2D* GetHaloTexture();
Texture2D* GetAttenuationTexture();
// The black texture's ID, for objects without a lightmap.
TextureID GetBlackTexture();
// For slots with nothing bound; 0 for dimensions without a default (3-D and cube on this device).
TextureID GetDefaultTexture(TextureDimension dimension);
} // namespace builtintex
