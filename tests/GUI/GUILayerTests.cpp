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
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/GUI/TextMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "tests/GUI/TestFont.h"
#include "tests/Support/EngineStartup.h"
#include "tests/Support/LogCapture.h"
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
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterMiscTimeClasses();
                RegisterInputClasses();
                RegisterGraphicsClasses();
                RegisterMaterialsClasses();
                RegisterMeshClasses();
                RegisterCameraClasses();
                RegisterFontClasses();
                RegisterGUILayerClasses();
                RegisterClass_RectElement();
            });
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

// GUI texts measured with the small test font (letters 10 wide, lines 20 apart); the built-in font is
// absent here, so only texts with a font and a material have a rectangle.
TEST_F(GUILayerTest, AGUITextIsMeasuredWherePixelCorrectPlacementOrItsScaleAndOffsetPutIt)
{
    m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    Font* font = MakeTestFont();
    font->SetMaterial(Quelt::Material::GetDefault());
    Camera& rightHalf = MakeCamera(0.0f, Rectf(0.5f, 0.0f, 0.5f, 1.0f));
    struct Case
    {
        const char* text;
        bool pixelCorrect;
        SInt16 anchor;
        Vector3f position;
        Vector3f scale;
        Vector2f offset;
        Rectf window;    // for a null camera: the 480 x 320 window
        Rectf rightHalf; // for the camera over the window's right half (240 x 320)
        float tabSize = 4.0f;
    };
    const Case cases[] = {
        // Anchored at (floor(240 + 0.4 + 0.5), floor(160 - 0.6 + 0.5)) = (240, 159); the line hangs below.
        {"A", true, 0, {0.5f, 0.5f, 0}, {1, 1, 1}, {0.4f, -0.6f}, {240, 139, 10, 20}, {120, 139, 10, 20}},
        // Anchors outside 0..8 lay out as 0; the scale takes no part in pixel-correct placement.
        {"A", true, 9, {0.5f, 0.5f, 0}, {3, 3, 1}, {0.4f, -0.6f}, {240, 139, 10, 20}, {120, 139, 10, 20}},
        {"A", true, -1, {0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0}, {240, 140, 10, 20}, {120, 140, 10, 20}},
        // Middle centre: two letters (20 x 20) centred on the point; the trailing space does not count.
        {"AB ", true, 4, {0.25f, 0.75f, 0}, {1, 1, 1}, {0, 0}, {110, 230, 20, 20}, {50, 230, 20, 20}},
        // Not pixel correct: laid out at size 0.1 (2 x 2 units), drawn at 0.05 x scale of the viewport;
        // the offset is in pixels of that viewport.
        {"AB", false, 4, {0.5f, 0.5f, 0}, {1, 1, 1}, {48, -32}, {264, 112, 48, 32}, {156, 112, 24, 32}},
        {"AB", false, 0, {0.5f, 0.5f, 0}, {2, 1, 1}, {0, 0}, {240, 128, 96, 32}, {120, 128, 48, 32}},
        // Tab stops every tab size x the space's width (5): after "A" (10) the next stop of 4 spaces
        // is 20, of 3 spaces 15.
        {"A\tB", true, 0, {0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0}, {240, 140, 30, 20}, {120, 140, 30, 20}, 4.0f},
        {"A\tB", true, 0, {0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0}, {240, 140, 25, 20}, {120, 140, 25, 20}, 3.0f},
        // An empty text has no rectangle.
        {"", true, 0, {0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Quelt::GameObject& gameObject = MakeGameObject(0);
        Transform& transform = *gameObject.QueryComponent<Transform>();
        transform.SetLocalPosition(c.position);
        transform.SetLocalScale(c.scale);
        auto& text = *static_cast<GUIText*>(Attach(gameObject, ClassID(GUIText)));
        text.SetText(c.text);
        text.SetFont(PPtr<Font>(font));
        text.SetPixelCorrect(c.pixelCorrect);
        text.SetAnchor(c.anchor);
        text.SetPixelOffset(c.offset);
        text.SetTabSize(c.tabSize);
        // Viewport fractions times pixels: equal to a thousandth of a pixel.
        for (const auto& [actual, expected] : {std::pair(text.GetScreenRect(nullptr), c.window),
                                               std::pair(text.GetScreenRect(&rightHalf), c.rightHalf)})
        {
            EXPECT_NEAR(actual.x, expected.x, 1e-3f) << c.text << " anchor " << c.anchor;
            EXPECT_NEAR(actual.y, expected.y, 1e-3f) << c.text << " anchor " << c.anchor;
            EXPECT_NEAR(actual.width, expected.width, 1e-3f) << c.text << " anchor " << c.anchor;
            EXPECT_NEAR(actual.height, expected.height, 1e-3f) << c.text << " anchor " << c.anchor;
        }
    }
    DestroySingleObject(font);
}

TEST_F(GUILayerTest, AGUITextTakesTheFontsMaterialAndNeedsTheDefaultFontOnlyForWhatItLacks)
{
    Font* font = MakeTestFont();
    Quelt::Material* own = Quelt::Material::CreateMaterial(*Quelt::Material::GetDefault(), 0);
    Quelt::GameObject& gameObject = MakeGameObject(0);
    auto& text = *static_cast<GUIText*>(Attach(gameObject, ClassID(GUIText)));
    text.SetText("A");
    {
        // A font without a material, and no material of its own: the default font is needed and
        // missing here, so nothing is drawn or measured.
        LogCapture log;
        text.SetFont(PPtr<Font>(font));
        EXPECT_EQ(text.GetFontAndMaterial(), (std::pair<Font*, Quelt::Material*>(nullptr, nullptr)));
        EXPECT_EQ(text.GetScreenRect(nullptr), Rectf());
        EXPECT_EQ(log.Count("Couldn't load default font!"), 2);
        // No font at all: the same.
        text.SetFont(PPtr<Font>());
        text.SetMaterial(own);
        EXPECT_EQ(text.GetMaterial(), nullptr);
        EXPECT_EQ(log.Count("Couldn't load default font!"), 3);
    }
    LogCapture log;
    // The font's default material, then the text's own over it.
    font->SetMaterial(Quelt::Material::GetDefault());
    text.SetFont(PPtr<Font>(font));
    text.SetMaterial(nullptr);
    EXPECT_EQ(text.GetFontAndMaterial(),
              (std::pair<Font*, Quelt::Material*>(font, Quelt::Material::GetDefault())));
    text.SetMaterial(own);
    EXPECT_EQ(text.GetFontAndMaterial(), (std::pair<Font*, Quelt::Material*>(font, own)));
    EXPECT_TRUE(log.Messages().empty());
    DestroySingleObject(own);
    DestroySingleObject(font);
}

TEST_F(GUILayerTest, AGUITextPastTheLayoutLimitIsMeasuredClippedAndReportedOncePerText)
{
    m_RenderManager->SetWindowRect(Rectf(0.0f, 0.0f, 480.0f, 320.0f));
    Font* font = MakeTestFont();
    font->SetMaterial(Quelt::Material::GetDefault());
    Quelt::GameObject& gameObject = MakeGameObject(0);
    auto& text = *static_cast<GUIText*>(Attach(gameObject, ClassID(GUIText)));
    text.SetFont(PPtr<Font>(font));
    const std::string limit(TextMeshGenerator::kMaxCharacters, 'A');
    LogCapture log;
    text.SetText(limit);
    const Rectf whole = text.GetScreenRect(nullptr);
    EXPECT_EQ(whole.width, 10.0f * TextMeshGenerator::kMaxCharacters);
    EXPECT_EQ(log.Count("longer than 16383"), 0);

    text.SetText(limit + "AAAA");
    EXPECT_EQ(text.GetScreenRect(nullptr), whole);
    EXPECT_EQ(text.GetScreenRect(nullptr), whole);
    EXPECT_EQ(log.Count("longer than 16383"), 1);
    EXPECT_EQ(text.GetText().size(), limit.size() + 4);
    // The same text set again is not reported again; a new one is.
    text.SetText(limit + "AAAA");
    text.GetScreenRect(nullptr);
    EXPECT_EQ(log.Count("longer than 16383"), 1);
    text.SetText(limit + "B");
    text.GetScreenRect(nullptr);
    EXPECT_EQ(log.Count("longer than 16383"), 2);
    DestroySingleObject(font);
}
} // namespace
