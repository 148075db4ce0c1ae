// The GUI layer: its registry of elements, the order and masks of drawing through real camera
// renders, and hit tests. The elements are a small test type with a fixed screen rectangle that
// records when it is drawn.
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenManagerIPhone.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::string>& Drawn()
{
    static std::vector<std::string> s_Drawn;
    return s_Drawn;
}
} // namespace

enum GUILayerTestClassIDs
{
    CLASS_RectElement = 198 // a GUI element with a fixed screen rectangle that records its draws
};

class RectElement : public GUIElement
{
    REGISTER_DERIVED_CLASS(RectElement, GUIElement)
public:
    RectElement(BaseAllocator* allocator, ObjectCreationMode mode) : GUIElement(allocator, mode) {}
    void RenderGUIElement() override { Drawn().push_back(m_Label); }
    Rectf GetScreenRect(const Camera*) override { return m_Rect; }

    std::string m_Label;
    Rectf m_Rect;
};

IMPLEMENT_CLASS(RectElement)

namespace
{
class GUILayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterTransformClasses();
        RegisterMiscTimeClasses();
        RegisterInputClasses();
        RegisterGraphicsClasses();
        RegisterMeshClasses();
        RegisterCameraClasses();
        RegisterGUILayerClasses();
        RegisterClass_RectElement();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        ManagerContext::InitializeClasses();
        RegisterDefaultTagsAndLayerMasks();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new GUILayerEnvironment);

class GUILayerTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        ASSERT_TRUE(m_Surface.Create(kWidth, kHeight)) << m_Surface.GetError();
        SetGfxDeviceHooks(GfxDeviceHooks());
        SetCameraHooks(CameraHooks());
        InstallGUILayerHooks();
        m_Device = CreateGLESGfxDevice();
        device = m_Device;
        InitScreenManager();
        static_cast<ScreenManagerIPhone&>(GetScreenManager()).SetScreenDimensions(kWidth, kHeight);
        m_RenderManager = static_cast<RenderManager*>(Object::Produce(ClassID(RenderManager)));
        SetManagerPtrInContext(ManagerContext::kRenderManager, m_RenderManager);
        m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, kWidth, kHeight));
        Drawn().clear();
        GUILayer::ms_GUIElements.clear();
    }

    void TearDown() override
    {
        for (Quelt::GameObject* gameObject : m_GameObjects)
        {
            std::vector<Object*> components;
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                components.push_back(gameObject->GetComponentPtrAtIndex(i));
            for (Object* component : components)
                DestroySingleObject(component);
            DestroySingleObject(gameObject);
        }
        m_GameObjects.clear();
        GUILayer::ms_GUIElements.clear();
        DestroySingleObject(m_RenderManager);
        SetManagerPtrInContext(ManagerContext::kRenderManager, nullptr);
        ReleaseScreenManager();
        SetCameraHooks(CameraHooks());
        device = nullptr;
        delete m_Device;
        SetGfxDeviceHooks(GfxDeviceHooks());
        m_Surface.Destroy();
    }

    Quelt::GameObject& MakeGameObject(int layer)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        gameObject->SetLayer(layer);
        m_GameObjects.push_back(gameObject);
        Attach(*gameObject, ClassID(Transform));
        return *gameObject;
    }

    Object* Attach(Quelt::GameObject& gameObject, int classID)
    {
        Object* component = Object::Produce(classID);
        component->Reset();
        gameObject.AddComponent(*static_cast<Quelt::Component*>(component));
        return component;
    }

    // An active camera with a GUI layer, seeing every layer by default, over `viewport` (normalised).
    Camera& MakeCamera(float depth, const Rectf& viewport = Rectf(0, 0, 1, 1))
    {
        Quelt::GameObject& gameObject = MakeGameObject(0);
        Camera& camera = *static_cast<Camera*>(Attach(gameObject, ClassID(Camera)));
        Attach(gameObject, ClassID(GUILayer));
        camera.SetNormalizedViewportRect(viewport);
        camera.SetDepth(depth);
        gameObject.Activate();
        return camera;
    }

    // An active element on `layer` at depth `z` covering `rect` in pixels.
    RectElement& MakeElement(const char* label, float z, const Rectf& rect, int layer = 0)
    {
        Quelt::GameObject& gameObject = MakeGameObject(layer);
        gameObject.QueryComponent<Transform>()->SetLocalPosition(Vector3f(0.5f, 0.5f, z));
        auto& element = *static_cast<RectElement*>(Attach(gameObject, ClassID(RectElement)));
        element.m_Label = label;
        element.m_Rect = rect;
        gameObject.Activate();
        return element;
    }

    // Detached from its game object first, as destroying a component in the player does.
    static void DestroyComponent(Quelt::Component& component)
    {
        Quelt::GameObject& owner = component.GetGameObject();
        owner.RemoveComponentAtIndex(owner.GetComponentIndex(&component));
        DestroySingleObject(&component);
    }

    static GUILayer& LayerOf(Camera& camera) { return *camera.QueryComponent<GUILayer>(); }
    static const char* LabelOf(GUIElement* element)
    {
        return element != nullptr ? static_cast<RectElement*>(element)->m_Label.c_str() : "none";
    }

    HeadlessGLES m_Surface;
    GfxDevice* m_Device = nullptr;
    RenderManager* m_RenderManager = nullptr;
    std::vector<Quelt::GameObject*> m_GameObjects;
};

TEST_F(GUILayerTest, EveryCameraWithAnEnabledLayerDrawsTheElementsItSeesBackToFront)
{
    Camera& first = MakeCamera(0.0f);
    Camera& second = MakeCamera(1.0f);
    MakeElement("front", 5.0f, Rectf(0, 0, 10, 10));
    MakeElement("back", -1.0f, Rectf(0, 0, 10, 10));
    MakeElement("middle", 2.0f, Rectf(0, 0, 10, 10), 3);
    second.SetCullingMask(~(1u << 3));

    m_RenderManager->RenderCameras();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"back", "middle", "front", "back", "front"}));

    // A disabled layer, and a camera without one, draw nothing.
    Drawn().clear();
    LayerOf(second).SetEnabled(false);
    DestroyComponent(LayerOf(first));
    m_RenderManager->RenderCameras();
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(GUILayerTest, RegistryChangesWaitForTheNextDrawAndApplyInOrder)
{
    Camera& camera = MakeCamera(0.0f);
    RectElement& toggledOff = MakeElement("off-then-on", 0.0f, Rectf(0, 0, 10, 10));
    // Not hit-testable before a draw applied its registration.
    EXPECT_STREQ(LabelOf(LayerOf(camera).HitTest(Vector2f(5, 5))), "none");
    m_RenderManager->RenderCameras();
    EXPECT_STREQ(LabelOf(LayerOf(camera).HitTest(Vector2f(5, 5))), "off-then-on");

    // Disabled and enabled again before the draw: still present. Enabled and disabled: absent.
    toggledOff.SetEnabled(false);
    EXPECT_STREQ(LabelOf(LayerOf(camera).HitTest(Vector2f(5, 5))), "off-then-on");
    toggledOff.SetEnabled(true);
    RectElement& toggledOn = MakeElement("on-then-off", 1.0f, Rectf(0, 0, 10, 10));
    toggledOn.SetEnabled(false);
    Drawn().clear();
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"off-then-on"}));
    EXPECT_EQ(GUILayer::ms_GUIElements.pending_count(), 0u);

    // A destroyed element is skipped by draws and hit tests before its removal is applied.
    DestroyComponent(toggledOff);
    EXPECT_STREQ(LabelOf(LayerOf(camera).HitTest(Vector2f(5, 5))), "none");
}

TEST_F(GUILayerTest, HitTestsTakeTheDeepestElementUnderThePointWithinTheViewport)
{
    Camera& camera = MakeCamera(0.0f);
    MakeElement("low", 1.0f, Rectf(10, 10, 20, 20));
    RectElement& high = MakeElement("high", 3.0f, Rectf(20, 20, 20, 20));
    RectElement& tie = MakeElement("tie", 3.0f, Rectf(20, 20, 20, 20));
    // Of equal depths, the lower instance ID wins.
    const char* deepest = high.GetInstanceID() < tie.GetInstanceID() ? "high" : "tie";
    MakeElement("ignored", 9.0f, Rectf(0, 0, kWidth, kHeight), 2);
    MakeElement("masked", 8.0f, Rectf(0, 0, kWidth, kHeight), 4);
    camera.SetCullingMask(~(1u << 4));
    m_RenderManager->RenderCameras();
    // Layer 2 is drawn, but never hit.
    EXPECT_NE(std::find(Drawn().begin(), Drawn().end(), "ignored"), Drawn().end());

    struct Case
    {
        Vector2f point;
        const char* expected;
    };
    const Case cases[] = {
        {{10, 10}, "low"},   // left and bottom edges are inside
        {{30, 15}, "none"},  // the right edge is outside
        {{15, 30}, "none"},  // and so is the top edge
        {{25, 25}, deepest}, // deeper than "low"
        {{-1, 5}, "none"},   // outside the viewport
        {{kWidth, 5}, "none"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(LabelOf(LayerOf(camera).HitTest(c.point)), c.expected) << c.point.x << "," << c.point.y;
    }
}

TEST_F(GUILayerTest, ACameraOverPartOfTheWindowHitTestsInItsOwnPixels)
{
    // The right half of the window: element rectangles are measured from the viewport's corner.
    Camera& camera = MakeCamera(0.0f, Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    MakeElement("corner", 0.0f, Rectf(0, 0, 8, 8));
    m_RenderManager->RenderCameras();
    EXPECT_STREQ(LabelOf(LayerOf(camera).HitTest(Vector2f(kWidth / 2 + 4, 4))), "corner");
    EXPECT_STREQ(LabelOf(LayerOf(camera).HitTest(Vector2f(4, 4))), "none");
}
TEST_F(GUILayerTest, AGUITextureIsPlacedByItsTransformInViewportUnitsPlusItsPixelInset)
{
    struct Case
    {
        Vector3f position;
        Vector3f scale;
        Rectf inset;
        Rectf box; // in a 480 x 320 viewport, y up
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0}, {0, 0, 1}, {-32, -32, 64, 64}, {208, 128, 64, 64}},
        {{0.25f, 0.5f, 3}, {0.5f, 0.25f, 1}, {0, 0, 0, 0}, {0, 120, 240, 80}},
        // The inset moves and grows the box in pixels; the depth (z) takes no part.
        {{0.25f, 0.5f, -7}, {0.5f, 0.25f, 1}, {10, -5, 4, 6}, {10, 115, 244, 86}},
    };
    for (const Case& c : cases)
    {
        Quelt::GameObject& gameObject = MakeGameObject(0);
        Transform& transform = *gameObject.QueryComponent<Transform>();
        transform.SetLocalPosition(c.position);
        transform.SetLocalScale(c.scale);
        auto& texture = *static_cast<GUITexture*>(Attach(gameObject, ClassID(GUITexture)));
        texture.SetPixelInset(c.inset);
        EXPECT_EQ(texture.CalculateDrawBox(Rectf(0, 0, 480, 320)), c.box) << c.box.x << "," << c.box.y;
        // Without a camera the window (64 x 48 here) is the viewport.
        const Rectf window = texture.GetScreenRect(nullptr);
        EXPECT_EQ(window, texture.CalculateDrawBox(Rectf(0, 0, kWidth, kHeight)));
    }
}
} // namespace
