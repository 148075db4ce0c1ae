// Starts the engine core once for the whole test program with the graphics and materials classes
// registered before the placeholders, as the player's start-up does.
#include "tests/Materials/MaterialsTestFixture.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"

#include <cstdlib>
#include <cstring>

namespace
{
class MaterialsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterGraphicsClasses();
        RegisterMaterialsClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ManagerContext::InitializeClasses();

        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (!TestSurface().Create(kTestSurfaceSize, kTestSurfaceSize))
            return; // every test then fails on the missing device, naming the surface's error
        SetGfxDeviceHooks(GfxDeviceHooks());
        device = CreateGLESGfxDevice();
        device->SetViewport(0, 0, kTestSurfaceSize, kTestSurfaceSize);
        Vorlex::InstallShaderRuntime();
        Vorlex::InitVorlex();
        // Slots with nothing bound draw the built-in default textures, as in the player.
        builtintex::GenerateBuiltinTextures();
    }
    void TearDown() override
    {
        delete device;
        device = nullptr;
        SetGfxDeviceHooks(GfxDeviceHooks());
        TestSurface().Destroy();
        Object::CleanupAllClasses();
    }
};

[[maybe_unused]] ::testing::Environment* const gMaterialsEnvironment =
    ::testing::AddGlobalTestEnvironment(new MaterialsEnvironment);

} // namespace

HeadlessGLES& TestSurface()
{
    static HeadlessGLES s_Surface;
    return s_Surface;
}
