// Image effects on the real device: native filters that blit with shaders written in the shader
// language run after a camera's scene, in sort order, ping-ponging between at most two borrowed
// temporaries that all go back to the pool while the camera's own target stays its own.
#include "External/vorlex/VorlexRuntime.h"
#include "Platform/DefaultFramebuffer.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Camera/RenderTextureHooks.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineStartup.h"
#include "tests/Support/LogCapture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs filter chains through a real GLES device and checks both the pixels and the pointers each
// filter was handed. A global environment builds the device once. The fixture then gives each test
// a fresh render manager, a black surface, an inverting material and a log capture, and takes them
// down again. Filters are plain callbacks that note their source and destination in one static
// list before blitting, so a test renders first and reads that list afterwards. Exact pool counts
// are part of the expectations, which is why teardown has to leave the pool empty for the next
// test.
constexpr int kSize = 64;

HeadlessGLES& Surface()
{
    // Built on first use, so the environment and the pixel readers share one surface whatever
    // order the file's statics are initialised in.
    static HeadlessGLES s_Surface;
    return s_Surface;
}

// The engine's start-up order, with one device for the whole program: shaders keep device objects.
class ImageEffectsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterMiscTimeClasses();
                RegisterInputClasses();
                RegisterGraphicsClasses();
                RegisterMaterialsClasses();
                RegisterCameraClasses();
            });

        // Has to be set before the surface is created: Mesa reads this variable when it loads its
        // driver, and llvmpipe renders on the CPU, so no GPU is needed. The last argument replaces
        // a value already in the environment.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        // On failure the rest is skipped and no device is made here; each test's SetUp then stops
        // at its device check and prints the surface's error.
        if (!Surface().Create(kSize, kSize))
            return;
        SetGfxDeviceHooks(GfxDeviceHooks());
        device = CreateGLESGfxDevice();
        Vorlex::InstallShaderRuntime();
        Vorlex::InitVorlex();
        builtintex::GenerateBuiltinTextures();
    }
    void TearDown() override
    {
        // Pooled buffers go while the device still exists, and the device goes while its surface
        // does. Destroying the surface first would leave both without a GL context to release
        // into.
        RenderBufferManager::CleanupRenderBufferManager();
        delete device;
        device = nullptr;
        Surface().Destroy();
        Object::CleanupAllClasses();
    }
};
// Registration happens during static initialisation, ahead of the test run. GoogleTest takes
// ownership of the environment, so nothing here may delete it; the variable exists only to make
// the call happen.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ImageEffectsEnvironment);

std::string ReadShader(const char* file)
{
    // A file that cannot be opened raises nothing here: the function just returns an empty string,
    // and the caller has to notice.
    std::ifstream stream(std::string(QUELT_IMAGE_EFFECT_SHADERS) + "/" + file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A native filter: blits its source into its destination with a material and records the pair.
struct NativeFilter
{
    // Borrowed: the filter never deletes it.
    Quelt::Material* material = nullptr;
    int sortIndex = 0;
    std::string name;
    struct Call
    {
        std::string name;
        // Kept for comparing identities only. By the time a test looks, the chain has already
        // given its temporaries back.
        RenderTexture* source;
        RenderTexture* destination;
    };
    static std::vector<Call>& Calls()
    {
        // One list for the whole program, because the static callback has no fixture to write to.
        // SetUp empties it, and a test that renders several frames must empty it between them.
        static std::vector<Call> s_Calls;
        return s_Calls;
    }
    // The owner pointer is the NativeFilter that AsFilter stored. The call is recorded before the
    // blit, so the list shows the order in which filters were entered.
    static void Render(void* owner, RenderTexture* source, RenderTexture* destination)
    {
        NativeFilter& self = *static_cast<NativeFilter*>(owner);
        Calls().push_back({self.name, source, destination});
        ImageFilters::Blit(source, destination, self.material, -1);
    }
    static int SortIndex(void* owner) { return static_cast<NativeFilter*>(owner)->sortIndex; }
    // The result holds a raw pointer to this object, which therefore must neither move nor die
    // while the filter is registered. Two results from the same object carry equal fields, which
    // is what removal by equality relies on.
    ImageFilter AsFilter() { return ImageFilter{this, &NativeFilter::Render, &NativeFilter::SortIndex}; }
};

class ImageEffectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body, so no test runs without a device.
        ASSERT_NE(device, nullptr) << Surface().GetError();
        gDefaultFBO = 0;
        SetCameraHooks(CameraHooks());
        InstallRenderTextureHooks();
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(kSize, kSize);
        m_RenderManager = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_RenderManager);
        m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        device->SetViewport(0, 0, kSize, kSize);
        const float black[4] = {0, 0, 0, 1};
        // The surface outlives each test, so the previous test's pixels must be wiped. The
        // invalid-pass test depends on finding black here.
        device->Clear(kGfxClearAll, black, 1.0f, 0);

        m_Invert = Quelt::Material::CreateMaterial(ReadShader("ImageInvert.shader").c_str(), 0);
        ASSERT_NE(m_Invert, nullptr);
        // Pass 5 in the invalid-pass test is out of range only because this material has a single
        // pass, with index 0.
        ASSERT_EQ(m_Invert->GetPassCount(), 1);
        NativeFilter::Calls().clear();
        // Capturing starts last, so messages from the set-up itself do not count against a test.
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        // A test may leave its own texture active; it is unbound before the loops below destroy
        // it.
        RenderTexture::SetActive(nullptr);
        for (Quelt::GameObject* gameObject : m_GameObjects)
        {
            // The pointers are copied out first, so that destroying components cannot disturb the
            // indices being walked.
            std::vector<Object*> components;
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                components.push_back(gameObject->GetComponentPtrAtIndex(i));
            for (Object* component : components)
                DestroySingleObject(component);
            DestroySingleObject(gameObject);
        }
        // These go after the cameras, which may still refer to them as their target.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        // Buffers left in the pool would add to the next test's free count, which is compared with
        // exact numbers such as 1 and 2.
        GetRenderBufferManager().Cleanup();
        DestroySingleObject(m_RenderManager);
        ReleaseScreenManager();
        SetCameraHooks(CameraHooks());
        // The switch is static, so a test that turned it off would otherwise disable render
        // textures for the tests after it.
        RenderTexture::SetEnabled(true);
    }

    Camera& MakeCamera(const ColorRGBAf& color)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        gameObject->Activate();
        // Listed at once, so TearDown destroys the object and its components; the returned
        // reference is valid only until then.
        m_GameObjects.push_back(gameObject);
        for (int classID : {ClassID(Transform), ClassID(Camera)})
        {
            Object* component = Object::Produce(classID);
            component->Reset();
            gameObject->AddComponent(*static_cast<Quelt::Component*>(component));
        }
        Camera& camera = *gameObject->QueryComponent<Camera>();
        camera.SetClearFlags(Camera::kSolidColour);
        camera.SetBackgroundColor(color);
        return camera;
    }
    NativeFilter& MakeFilter(const char* name, int sortIndex, Quelt::Material* material = nullptr)
    {
        // Each filter gets its own heap allocation, so growing the vector moves only the pointers
        // and the addresses handed out by AsFilter stay good.
        m_Filters.push_back(std::make_unique<NativeFilter>());
        NativeFilter& filter = *m_Filters.back();
        filter.name = name;
        filter.sortIndex = sortIndex;
        filter.material = material != nullptr ? material : m_Invert;
        return filter;
    }
    static HeadlessGLES::Pixel Pixel(int x, int y) { return Surface().ReadPixel(x, y); }
    static ::testing::AssertionResult PixelIs(const HeadlessGLES::Pixel& p, int r, int g, int b)
    {
        // One step of tolerance per channel absorbs rounding: 0.5 × 255 is 127.5, which may be
        // stored as 127 or 128.
        if (std::abs(p.r - r) <= 1 && std::abs(p.g - g) <= 1 && std::abs(p.b - b) <= 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel (" << int(p.r) << ", " << int(p.g) << ", " << int(p.b)
                                             << "), expected (" << r << ", " << g << ", " << b << ")";
    }

    RenderManager* m_RenderManager = nullptr;
    Quelt::Material* m_Invert = nullptr;
    std::vector<Quelt::GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
    std::vector<std::unique_ptr<NativeFilter>> m_Filters;
    // The errors logged since SetUp.
    std::vector<std::string> Logged() const { return m_Log->MessagesOf(LogType_Error); }
    // Optional, so that capturing can begin at the end of SetUp and stop at the start of TearDown.
    // Logged may only be called in between.
    std::optional<LogCapture> m_Log;
};

const ColorRGBAf kRed(1, 0, 0, 1);
// Half green maps to itself when inverted, while red and blue swap between 0 and 1, so the result
// shows whether the number of inversions was odd.
const ColorRGBAf kOrange(1, 0.5f, 0, 1);
} // namespace

TEST_F(ImageEffectTest, InvertingFilterRunsAfterTheCameraOnThePixels)
{
    Camera& camera = MakeCamera(kRed);
    camera.GetImageFilters().AddImageFilter(MakeFilter("invert", 0).AsFilter());
    m_RenderManager->RenderCameras();

    // Red (255, 0, 0) inverted once is (0, 255, 255). Two opposite corners and the middle show
    // that the blit covers the whole surface.
    EXPECT_TRUE(PixelIs(Pixel(0, 0), 0, 255, 255));
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 0, 255, 255));
    EXPECT_TRUE(PixelIs(Pixel(63, 63), 0, 255, 255));
    ASSERT_EQ(NativeFilter::Calls().size(), 1u);
    EXPECT_NE(NativeFilter::Calls()[0].source, nullptr);
    EXPECT_EQ(NativeFilter::Calls()[0].destination, nullptr) << "the last filter writes the screen";

    // One filter borrows one temporary, and it went back.
    RenderBufferManager& pool = GetRenderBufferManager();
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(camera.GetImageFilters().GetTargetTexture(), nullptr);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ImageEffectTest, ThreeFiltersPingPongBetweenTwoTemporariesThatAllReturn)
{
    Camera& camera = MakeCamera(kOrange);
    // Equal sort indices keep the order in which the filters were added, so the calls arrive as a,
    // b, c.
    for (const char* name : {"a", "b", "c"})
        camera.GetImageFilters().AddImageFilter(MakeFilter(name, 0).AsFilter());
    RenderBufferManager& pool = GetRenderBufferManager();
    // Several frames are needed to expose a leak: a temporary that was not returned would raise
    // the counts from one frame to the next.
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        NativeFilter::Calls().clear();
        m_RenderManager->RenderCameras();
        pool.GarbageCollect();

        const std::vector<NativeFilter::Call>& calls = NativeFilter::Calls();
        ASSERT_EQ(calls.size(), 3u);
        RenderTexture* first = calls[0].source;
        RenderTexture* spare = calls[0].destination;
        ASSERT_NE(first, nullptr);
        ASSERT_NE(spare, nullptr);
        EXPECT_NE(first, spare);
        EXPECT_EQ(calls[1].source, spare);
        EXPECT_EQ(calls[1].destination, first);
        EXPECT_EQ(calls[2].source, first);
        EXPECT_EQ(calls[2].destination, nullptr);
        // Inverted three times: (1, 0.5, 0) becomes (0, 0.5, 1).
        EXPECT_TRUE(PixelIs(Pixel(20, 40), 0, 128, 255)) << "frame " << frame;

        // Both temporaries returned, none lost, the same two reused every frame.
        EXPECT_EQ(pool.GetTakenCount(), 0u);
        EXPECT_EQ(pool.GetFreeCount(), 2u);
    }
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(Logged().empty()) << Logged().front();
}

TEST_F(ImageEffectTest, TheCamerasOwnTargetTextureIsWrittenAndNeverReleased)
{
    RenderTexture* target = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    target->Reset();
    // Half the surface's size, so the chain here works at a size different from the screen's.
    target->SetWidth(32);
    target->SetHeight(32);
    target->AwakeFromLoad(kDidLoadFromDisk);
    m_Objects.push_back(target);
    Camera& camera = MakeCamera(kRed);
    camera.SetTargetTexture(target);
    camera.GetImageFilters().AddImageFilter(MakeFilter("a", 0).AsFilter());
    camera.GetImageFilters().AddImageFilter(MakeFilter("b", 1).AsFilter());

    m_RenderManager->RenderOffscreenCameras();
    ASSERT_EQ(NativeFilter::Calls().size(), 2u);
    EXPECT_EQ(NativeFilter::Calls()[1].destination, target);
    EXPECT_TRUE(Logged().empty()) << "the chain released only its own temporaries";
    RenderBufferManager& pool = GetRenderBufferManager();
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    // The scene goes into one temporary, the first filter writes the second, and the last writes
    // the target. The target itself does not appear in the pool's count.
    EXPECT_EQ(pool.GetFreeCount(), 2u);
    EXPECT_TRUE(target->IsCreated());

    // Inverted twice: red again, in the target texture.
    RenderTexture::SetActive(target);
    // glReadPixels reads the framebuffer bound by the line above and writes four bytes, so Pixel
    // must begin with its channels as consecutive RGBA bytes.
    HeadlessGLES::Pixel p{};
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    EXPECT_TRUE(PixelIs(p, 255, 0, 0));
}

TEST_F(ImageEffectTest, FiltersRunInSortIndexOrderAndAreRemovedByEquality)
{
    ImageFilters filters;
    NativeFilter& three = MakeFilter("three", 3);
    NativeFilter& one = MakeFilter("one", 1);
    NativeFilter& oneAgain = MakeFilter("one again", 1);
    NativeFilter& zero = MakeFilter("zero", 0);
    filters.AddImageFilter(three.AsFilter());
    filters.AddImageFilter(one.AsFilter());
    filters.AddImageFilter(oneAgain.AsFilter());
    filters.AddImageFilter(zero.AsFilter());
    // Adding the same filter again is allowed and gives a second entry. It lands behind "one
    // again", since equal indices keep insertion order.
    filters.AddImageFilter(one.AsFilter());
    std::vector<void*> owners;
    for (const ImageFilter& filter : filters.GetFilters())
        owners.push_back(filter.owner);
    EXPECT_EQ(owners, (std::vector<void*>{&zero, &one, &oneAgain, &one, &three}));

    // One call removes both entries of "one". "one again" has the same callbacks and sort index
    // but another owner, so it stays.
    filters.RemoveImageFilter(one.AsFilter());
    owners.clear();
    for (const ImageFilter& filter : filters.GetFilters())
        owners.push_back(filter.owner);
    EXPECT_EQ(owners, (std::vector<void*>{&zero, &oneAgain, &three}));
}

TEST_F(ImageEffectTest, BlitWithAPassOutsideTheMaterialLogsAndDrawsNothing)
{
    RenderTexture* source = GetRenderBufferManager().GetTempBuffer(16, 16, 0, 0, false, false);
    ImageFilters::Blit(source, nullptr, m_Invert, 5);
    EXPECT_EQ(Logged(), std::vector<std::string>{"Invalid pass number for Graphics.Blit"});
    EXPECT_TRUE(PixelIs(Pixel(8, 8), 0, 0, 0));
    // The test borrowed this buffer itself, so it has to hand it back; the blit does not.
    GetRenderBufferManager().ReleaseTempBuffer(source);
}

TEST_F(ImageEffectTest, WithoutRenderTexturesTheCameraDrawsStraightToItsTarget)
{
    // Must come before rendering. The filter stays registered but is not called, so the red stays
    // uninverted.
    RenderTexture::SetEnabled(false);
    Camera& camera = MakeCamera(kRed);
    camera.GetImageFilters().AddImageFilter(MakeFilter("invert", 0).AsFilter());
    m_RenderManager->RenderCameras();
    EXPECT_TRUE(NativeFilter::Calls().empty());
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 255, 0, 0));
    // Taken plus free is zero only if the pool never created a buffer, not merely if it got
    // everything back.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount() + GetRenderBufferManager().GetFreeCount(), 0u);
}
