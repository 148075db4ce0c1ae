// Shared pieces of the content tests: the built data loaded the way the player loads it (through the
// persistent manager, the shader name map read from mainData and installed in its manager slot), and
// drawing on the one headless device of the test program.
#pragma once
#include "tests/Support/ConsoleCapture.h"

#include "Platform/HeadlessGLES.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"

#include <string>
#include <vector>

// The headless surface (kContentSurfaceSize square) and the device on it, made once per program.
HeadlessGLES& ContentSurface();
constexpr int kContentSurfaceSize = 32;

// The folder the gamedata target built, and the project's source folder.
std::string BuiltDataFolder();
std::string AssetsFolder();

// The shader name map read from the built mainData (null when the data could not be loaded; the
// reason is in ContentLoadError()).
ScriptMapper* LoadedScriptMapper();
const std::string& ContentLoadError();

// The object the built-in resource file holds under that resource name and class name, loaded
// through the persistent manager (null when there is none).
Object* LoadBuiltinResource(const std::string& name, const std::string& className);
Shader* LoadBuiltinShader(const std::string& resourceName);

// Every .shader file under Assets/Shaders, by file name.
std::vector<std::string> AuthoredShaderFiles();

// Drawing: clears colour and depth; draws one full-surface square at depth 0.5 with identity
// matrices, texture coordinates 0..1 on units 0 and 1 and normals towards the viewer, and with the
// vertex colour only when the pass binds the colour channel (as the engine's meshes do); reads the
// centre.
struct QuadColour
{
    float r, g, b, a;
};
void ClearSurface(const QuadColour& colour, float depth);
void DrawQuad(const Vorlex::ChannelAssigns* channels, const QuadColour& vertexColour);
HeadlessGLES::Pixel CentrePixel();
