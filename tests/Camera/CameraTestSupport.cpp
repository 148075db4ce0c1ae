/*
 * Sets up the engine for the camera tests and records what the cameras do. A global environment
 * registers the classes once per process; after that, each test gets its own surface, device,
 * screen manager and render manager from SetUp, and TearDown releases them. MakeCamera puts a
 * transform, a recorder and a camera on one game object, so that messages the camera sends there
 * reach the recorder. The recorder appends them to one shared list, which tests compare to check
 * the order of calls. PixelIs and MatricesNear compare with a tolerance and report the values that
 * differ.
 */
#include "tests/Camera/CameraTestSupport.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Support/EngineStartup.h"
#include <cmath>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CLASS_HAS_INIT(MessageRecorder)

namespace
{
// The engine's start-up order, with the test class recorded before the placeholders.
class CameraEnvironment : public ::testing::Environment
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
                RegisterMeshClasses();
                RegisterCameraClasses();
                // MakeCamera creates recorders through Object::Produce, so the class must be
                // registered along with the engine's own.
                RegisterClass_MessageRecorder();
            });
    }
    // Runs after the last test, when the fixtures have already destroyed their objects.
    void TearDown() override { Object::CleanupAllClasses(); }
};

// Initializing this variable registers the environment before main runs the tests; nothing reads
// it afterwards. GoogleTest takes ownership of the environment, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new CameraEnvironment);

} // namespace

// Shared by every recorder and built on first use. SetUp empties it, so a test doesn't see the
// messages of the one before.
std::vector<std::string>& Events()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

// Connects the three render messages to the member functions that record them.
void MessageRecorder::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MessageRecorder), kPreCull,
        &MessageCallbackVoid<MessageRecorder, &MessageRecorder::OnPreCull>, 0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MessageRecorder), kPreRender,
        &MessageCallbackVoid<MessageRecorder, &MessageRecorder::OnPreRender>, 0);
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(MessageRecorder), kPostRender,
        &MessageCallbackVoid<MessageRecorder, &MessageRecorder::OnPostRender>, 0);
}

// Appends an entry such as "A OnPreCull", then runs the reaction registered for that message, if
// there is one. A reaction runs once and is gone.
void MessageRecorder::Record(const char* message)
{
    Events().push_back(m_Label + " " + message);
    auto reaction = m_Reactions.find(message);
    if (reaction != m_Reactions.end())
    {
        // The reaction is moved out and erased before it runs, so it may register a new one for
        // the same message without destroying the function being executed. No member is touched
        // after the call.
        std::function<void()> run = std::move(reaction->second);
        m_Reactions.erase(reaction);
        run();
    }
}

void CameraTest::SetUp()
{
    // Mesa reads this variable when it chooses a driver, so it must be set before the surface is
    // created. llvmpipe renders in software, which keeps the pixels independent of the graphics
    // card.
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    // The surface comes first because the device needs a GL context. A failure here leaves SetUp
    // at once.
    ASSERT_TRUE(m_Surface.Create(kSize, kSize)) << m_Surface.GetError();
    SetGfxDeviceHooks(GfxDeviceHooks());
    SetCameraHooks(CameraHooks());
    m_Device = CreateGLESGfxDevice();
    device = m_Device;
    Events().clear();

    InitScreenManager();
    static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(kSize, kSize);
    m_RenderManager = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
    SetManagerPtrInContext(ManagerContext::kRenderManager, m_RenderManager);
    m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
}

// Takes things down from the top: cameras while the manager and the device still exist, then the
// manager, then the device, and the surface last because the device is deleted while its context
// still exists.
void CameraTest::TearDown()
{
    for (Quelt::GameObject* gameObject : m_GameObjects)
    {
        // DestroyCamera leaves null entries behind.
        if (gameObject == nullptr)
            continue;
        // The components are collected first, so the loop that destroys them doesn't walk the game
        // object's own list.
        std::vector<Object*> components;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            components.push_back(gameObject->GetComponentPtrAtIndex(i));
        for (Object* component : components)
            DestroySingleObject(component);
        DestroySingleObject(gameObject);
    }
    m_GameObjects.clear();
    DestroySingleObject(m_RenderManager);
    m_RenderManager = nullptr;
    ReleaseScreenManager();
    SetCameraHooks(CameraHooks());
    // Cleared before the delete, so the global never points to a destroyed device.
    device = nullptr;
    delete m_Device;
    m_Device = nullptr;
    SetGfxDeviceHooks(GfxDeviceHooks());
    m_Surface.Destroy();
}

// The camera belongs to the fixture and stays valid until TearDown or DestroyCamera. The rectangle
// is given in fractions of the window.
Camera& CameraTest::MakeCamera(const char* name, float depth, const Rectf& rect, const ColorRGBAf& color)
{
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->Activate();
    m_GameObjects.push_back(gameObject);

    auto attach = [gameObject](int classID)
    {
        Object* component = Object::Produce(classID);
        component->Reset();
        gameObject->AddComponent(*static_cast<Quelt::Component*>(component));
        return component;
    };
    // The camera is attached last, when the transform and the recorder are already on the object.
    attach(ClassID(Transform));
    static_cast<MessageRecorder*>(attach(ClassID(MessageRecorder)))->m_Label = name;
    Camera& camera = *static_cast<Camera*>(attach(ClassID(Camera)));
    // Reset leaves kSkybox, where clearing depends on a skybox material; a solid colour makes the
    // given colour decide.
    camera.SetClearFlags(Camera::kSolidColour);
    camera.SetBackgroundColor(color);
    camera.SetNormalizedViewportRect(rect);
    camera.SetDepth(depth);
    return camera;
}

// Meant for cameras from MakeCamera, which gives each one a recorder; the result is dereferenced
// unchecked.
MessageRecorder& CameraTest::RecorderOf(Camera& camera)
{
    return *camera.QueryComponent<MessageRecorder>();
}

// Destroys one camera before the test ends. Its entry is set to null so that TearDown doesn't
// destroy the object a second time.
void CameraTest::DestroyCamera(Camera& camera)
{
    Quelt::GameObject* gameObject = camera.GetGameObjectPtr();
    for (Quelt::GameObject*& listed : m_GameObjects)
    {
        if (listed == gameObject)
            listed = nullptr;
    }
    std::vector<Object*> components;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        components.push_back(gameObject->GetComponentPtrAtIndex(i));
    for (Object* component : components)
        DestroySingleObject(component);
    DestroySingleObject(gameObject);
}

// Takes colours from 0 to 1, while PixelIs takes 0 to 255. It leaves the viewport at the whole
// surface, so a test that needs another must set it afterwards.
void CameraTest::FillSurface(float r, float g, float b)
{
    m_Device->SetViewport(0, 0, kSize, kSize);
    const float color[4] = {r, g, b, 1.0f};
    m_Device->Clear(kGfxClearAll, color, 1.0f, 0);
}

// Lists the cameras in container order by their labels. A reference whose camera no longer exists
// shows as "<gone>".
std::vector<std::string> CameraTest::Labels(const RenderManager::CameraContainer& cameras)
{
    std::vector<std::string> labels;
    for (const PPtr<Camera>& reference : cameras)
    {
        Camera* camera = reference;
        labels.push_back(camera ? RecorderOf(*camera).m_Label : "<gone>");
    }
    return labels;
}

::testing::AssertionResult PixelIs(const HeadlessGLES::Pixel& pixel, int r, int g, int b)
{
    // One step per channel is allowed for rounding: 0.5 * 255 = 127.5 may be stored as 127 or 128.
    // Alpha is not compared.
    if (std::abs(pixel.r - r) <= 1 && std::abs(pixel.g - g) <= 1 && std::abs(pixel.b - b) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel is (" << int(pixel.r) << ", " << int(pixel.g) << ", " << int(pixel.b) << "), expected ("
           << r << ", " << g << ", " << b << ")";
}

::testing::AssertionResult MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    // The tolerance is absolute for each element, and the first element outside it is the one
    // reported.
    for (int i = 0; i < 16; ++i)
    {
        if (std::fabs(a[i] - b[i]) > tolerance)
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    }
    return ::testing::AssertionSuccess();
}
