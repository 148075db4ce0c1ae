// Starts the engine core, the device on a headless surface and the persistent manager once for the
// whole test program, with the built Data folder's files mapped to the names the player opens; then
// reads the shader name map from mainData into its manager slot, as the player's start-up does, so
// that fallbacks and passes used by name resolve through the serialized map.
#include "tests/Content/ContentTestSupport.h"

#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tools/DataBuilder/BuiltinResourceTable.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace
{
// The global manager slot that holds the shader name map is slot 4: mainData file ID 5.
constexpr SInt32 kScriptMapperFileID = ManagerContext::kScriptMapper + 1;

// Made only once both data files are found, so it stays null when SetUp leaves before that;
// LoadBuiltinResource tests for this.
std::unique_ptr<PathNamePersistentManager> gManager;
// Null until SetUp has read the name map, its last load. The test fixtures take null as the sign
// that the content is not there and print gLoadError.
ScriptMapper* gScriptMapper = nullptr;
std::string gLoadError;

// Collects the objects first and destroys them afterwards, so the search is over before the set of
// live objects changes.
template <class T> void DestroyAll()
{
    std::vector<Object*> objects;
    Object::FindObjectsOfType(T::GetClassIDStatic(), &objects);
    for (Object* object : objects)
        DestroySingleObject(object);
}

// googletest runs SetUp before the first test and TearDown after the last. A failed step in SetUp
// stores its reason in gLoadError and returns without a test failure, so the tests still run and
// report the reason themselves.
class ContentEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The Register calls stand before InitializeAllClasses so that it covers the classes they
        // add.
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterGraphicsClasses();
        RegisterMaterialsClasses();
        RegisterFontClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ManagerContext::InitializeClasses();

        // Mesa reads this variable when it loads its driver, so it must be set before the surface
        // is created. llvmpipe renders on the CPU, which keeps the pixel results independent of
        // the machine's graphics card; the 1 replaces a value already set.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (!ContentSurface().Create(kContentSurfaceSize, kContentSurfaceSize))
        {
            gLoadError = "no headless surface: " + ContentSurface().GetError();
            return;
        }
        SetGfxDeviceHooks(GfxDeviceHooks());
        device = CreateGLESGfxDevice();
        device->SetViewport(0, 0, kContentSurfaceSize, kContentSurfaceSize);
        Vorlex::SetShaderRuntimeHooks(Vorlex::ShaderRuntimeHooks());
        Vorlex::InstallShaderRuntime();
        Vorlex::InitVorlex();
        InstallTextureShaderHooks();
        RegisterShaderNameLookup();
        builtintex::GenerateBuiltinTextures();

        namespace fs = std::filesystem;
        const fs::path data(BuiltDataFolder());
        // Checked before the manager is made, so that an absent file is reported by its path and
        // not as an object that fails to load.
        for (const char* name : {"mainData", "quelt default resources"})
        {
            if (!fs::is_regular_file(data / name))
            {
                gLoadError = (data / name).string() + " is missing: build the gamedata target";
                return;
            }
        }
        gManager = std::make_unique<PathNamePersistentManager>(0, 2);
        // Both remaps must be in place before the first load, which follows at once and asks for
        // "mainData" by its short name.
        gManager->SetPathRemap("mainData", (data / "mainData").string());
        gManager->SetPathRemap(kBuiltinResourcesPathName, (data / "quelt default resources").string());
        // The checked cast gives null both for no object and for one of another class, so both
        // cases end in the same error.
        gScriptMapper = dynamic_pptr_cast<ScriptMapper*>(PPtr<Object>::FromInstanceID(
            gManager->GetInstanceIDFromPathAndFileID("mainData", kScriptMapperFileID)));
        if (gScriptMapper == nullptr)
        {
            gLoadError = "mainData holds no ScriptMapper at file ID 5";
            return;
        }
        SetManagerPtrInContext(ManagerContext::kScriptMapper, gScriptMapper);
    }

    void TearDown() override
    {
        // Materials before the shaders they use, the name map last; then the device the passes
        // made their combiners on.
        DestroyAll<Quelt::Material>();
        DestroyAll<Shader>();
        // Null when SetUp left early, since TearDown runs then too.
        if (gScriptMapper != nullptr)
            DestroySingleObject(gScriptMapper);
        gScriptMapper = nullptr;
        gManager.reset();
        // The device goes while the surface still exists, because its clean-up may need the GL
        // context; the surface is destroyed after it.
        delete device;
        device = nullptr;
        SetGfxDeviceHooks(GfxDeviceHooks());
        ContentSurface().Destroy();
        Object::CleanupAllClasses();
    }
};

// The initialiser does the work: it registers the environment before main starts the tests.
// googletest takes ownership and deletes the object, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const gContentEnvironment =
    ::testing::AddGlobalTestEnvironment(new ContentEnvironment);
} // namespace

// Built on the first call and shared by set-up, drawing and read-back, so they all work on one
// surface.
HeadlessGLES& ContentSurface()
{
    static HeadlessGLES s_Surface;
    return s_Surface;
}

std::string BuiltDataFolder()
{
    return QUELT_DATA_FOLDER;
}

std::string AssetsFolder()
{
    return QUELT_ASSETS_FOLDER;
}

ScriptMapper* LoadedScriptMapper()
{
    return gScriptMapper;
}

const std::string& ContentLoadError()
{
    return gLoadError;
}

// The class is part of the key, as one name can stand for several objects: "Arial.ttf" is a Font,
// a Texture2D and a Material. Returns null for an unknown pair, before the manager exists, or when
// the object does not load.
Object* LoadBuiltinResource(const std::string& name, const std::string& className)
{
    const BuiltinResourceRow* row = FindBuiltinResource(name, className);
    if (row == nullptr || !gManager)
        return nullptr;
    Object* object = PPtr<Object>::FromInstanceID(
        gManager->GetInstanceIDFromPathAndFileID(kBuiltinResourcesPathName, row->fileID));
    // Compares the exact class name, so a derived class is refused too. Callers rely on this when
    // they static_cast the result.
    if (object == nullptr || Object::ClassIDToString(object->GetClassID()) != className)
        return nullptr;
    return object;
}

Shader* LoadBuiltinShader(const std::string& resourceName)
{
    return static_cast<Shader*>(LoadBuiltinResource(resourceName, "Shader"));
}

// Looks only at the folder itself, not below it. Directory order is unspecified, so the names are
// sorted to give the same order on each run.
std::vector<std::string> AuthoredShaderFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(AssetsFolder() + "/Shaders"))
        if (entry.path().extension() == ".shader")
            files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
}

void ClearSurface(const QuadColour& colour, float depth)
{
    const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    GfxBlendState blend;
    GfxDepthState depthState;
    // GL's depth clear obeys the depth write mask. If the last pass had switched depth writes off,
    // the clear would leave the old depths in place, so writing is switched on first.
    depthState.depthWrite = true;
    depthState.depthFunc = kFuncAlways;
    device->SetBlendState(device->CreateBlendState(blend), 0.0f);
    device->SetDepthState(device->CreateDepthState(depthState));
    device->Clear(kGfxClearColor | kGfxClearDepth, rgba, depth, 0);
}

// Call it after the material's SetPass, with the channels that returned. The square lies at z = 0,
// which is depth 0.5 in the buffer, so a surface cleared to depth 1 lets it pass a less-or-equal
// test and one cleared to 0 does not.
void DrawQuad(const Vorlex::ChannelAssigns* channels, const QuadColour& c)
{
    const float positions[] = {-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
    const float normals[] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    const float colours[] = {c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a, c.r, c.g, c.b, c.a};
    const float uvs[] = {0, 0, 0, 1, 1, 1, 1, 0};
    // Both triangles share the diagonal from corner 0 to corner 2, which runs through the middle
    // of the square. GL gives a fragment on a shared edge to one triangle only, so the centre
    // pixel is blended once.
    const GLushort indices[] = {0, 1, 2, 0, 2, 3};
    // The device leaves its last vertex buffer bound; these arrays are in client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, normals);
    // Without a colour source in the pass, the array stays off and the colour the pass itself set
    // remains in force.
    const bool withColours =
        channels != nullptr && channels->GetSourceForTarget(Vorlex::kVertexCompColor) != kShaderChannelNone;
    if (withColours)
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, 0, colours);
    }
    // Each texture unit has its own coordinate array, picked by glClientActiveTexture; both get
    // the same coordinates.
    for (GLenum unit : {GL_TEXTURE0, GL_TEXTURE1})
    {
        glClientActiveTexture(unit);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, uvs);
    }
    device->BeforeDrawCall(false);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    // Goes backwards so that unit 0 is the active client unit again at the end.
    for (GLenum unit : {GL_TEXTURE1, GL_TEXTURE0})
    {
        glClientActiveTexture(unit);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (withColours)
    {
        glDisableClientState(GL_COLOR_ARRAY);
        // Drawing from the array leaves GL's current colour undefined; a value no pass uses makes the
        // device send the next pass's colour again instead of trusting its cache.
        const float unused[4] = {-1, -1, -1, -1};
        device->SetColor(unused);
    }
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // The arrays changed behind the device's back.
    InvalidateVertexInputCacheGLES();
}

// Reads the middle of the surface, well away from the square's edges.
HeadlessGLES::Pixel CentrePixel()
{
    return ContentSurface().ReadPixel(kContentSurfaceSize / 2, kContentSurfaceSize / 2);
}
