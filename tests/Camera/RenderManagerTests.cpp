// The render manager's camera lists: depth order, changes made while rendering, the current camera,
// off-screen cameras, renderables and OnRenderObject callbacks.
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "tests/Camera/CameraTestSupport.h"

namespace
{
// A normalised viewport: the fractions are scaled by the size of the target, so this covers the
// whole 64x64 surface.
const Rectf kFull(0.0f, 0.0f, 1.0f, 1.0f);
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kGreen(0.0f, 1.0f, 0.0f, 1.0f);

// Picks the events that end with the suffix and keeps their order. As events read "<label>
// <message>", "OnPreCull" gathers the message from all cameras, while "B OnPreCull" asks about one
// camera.
std::vector<std::string> EventsWith(const std::string& suffix)
{
    std::vector<std::string> matching;
    for (const std::string& event : Events())
    {
        // The length test comes first because the subtraction is unsigned and would wrap around
        // for an event shorter than the suffix.
        if (event.size() >= suffix.size() &&
            event.compare(event.size() - suffix.size(), suffix.size(), suffix) == 0)
            matching.push_back(event);
    }
    return matching;
}
} // namespace

TEST_F(CameraTest, CamerasRenderInAscendingDepthAndEqualDepthsInAdditionOrder)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    MakeCamera("B", 0.0f, kFull, kRed);
    MakeCamera("C", -1.0f, kFull, kRed);
    MakeCamera("D", 0.0f, kFull, kRed);
    // C was added third but has depth -1, so it leads. A, B and D share depth 0 and stay in the
    // order they were added.
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"C", "A", "B", "D"}));

    m_RenderManager->RenderCameras();
    EXPECT_EQ(EventsWith("OnPreCull"),
              (std::vector<std::string>{"C OnPreCull", "A OnPreCull", "B OnPreCull", "D OnPreCull"}));
    // Each camera: cull, then its render messages, before the next camera starts.
    EXPECT_EQ(std::vector<std::string>(Events().begin(), Events().begin() + 3),
              (std::vector<std::string>{"C OnPreCull", "C OnPreRender", "C OnPostRender"}));

    // Outside a walk a new depth moves the camera in the list at once: A goes from 0 to 5 and ends
    // up behind D.
    a.SetDepth(5.0f);
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"C", "B", "D", "A"}));
}

TEST_F(CameraTest, CameraDisabledDuringTheWalkIsNotRenderedAndLeavesTheListAfterwards)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    Camera& b = MakeCamera("B", 1.0f, kFull, kGreen);
    size_t listedDuringWalk = 0;
    // A has the lower depth and renders first, so this reaction runs before B's turn has come.
    RecorderOf(a).m_Reactions["OnPostRender"] = [&]()
    {
        b.SetEnabled(false);
        // The size is taken inside the walk, where B must still be listed: removing the entry at
        // once would change the list that is being walked.
        listedDuringWalk = m_RenderManager->GetOnscreenCameras().size();
    };
    FillSurface(0, 0, 1);

    m_RenderManager->RenderCameras();
    EXPECT_EQ(listedDuringWalk, 2u);
    // The walk has to check each camera when its turn comes, since the entry for B is still there
    // although B is disabled.
    EXPECT_TRUE(EventsWith("B OnPreCull").empty());
    // B would have cleared to green after A cleared to red, so red shows that B did not render.
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 255, 0, 0)) << "B must not have cleared";
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(m_RenderManager->IsInsideRender());
}

TEST_F(CameraTest, CameraAddedDuringTheWalkRendersFromTheNextFrame)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    // E has depth 5 and belongs after A. Were it inserted at once, the running walk would still
    // reach it, so the missing event below shows that the addition was held back. The reaction
    // runs once, so the second frame makes no further camera.
    RecorderOf(a).m_Reactions["OnPreRender"] = [&]() { MakeCamera("E", 5.0f, kFull, kGreen); };

    m_RenderManager->RenderCameras();
    EXPECT_TRUE(EventsWith("E OnPreCull").empty());
    // The held back addition is applied when the walk ends, before RenderCameras returns.
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"A", "E"}));

    Events().clear();
    m_RenderManager->RenderCameras();
    EXPECT_EQ(EventsWith("OnPreCull"), (std::vector<std::string>{"A OnPreCull", "E OnPreCull"}));
    // Both cameras clear the full surface, and E does so last, which leaves green.
    EXPECT_TRUE(PixelIs(Pixel(10, 10), 0, 255, 0));
}

TEST_F(CameraTest, CameraRemovedAndAddedAgainDuringTheWalkStaysListedOnce)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    Camera& b = MakeCamera("B", 1.0f, kFull, kGreen);
    // The removal and the addition both fall within the walk, where list changes wait. Together
    // they must cancel out instead of dropping B or listing it twice.
    RecorderOf(a).m_Reactions["OnPreRender"] = [&]()
    {
        b.SetEnabled(false);
        b.SetEnabled(true);
    };
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));
    // B was enabled again before its turn, so it rendered in that walk.
    EXPECT_EQ(EventsWith("B OnPreCull").size(), 1u);
}

TEST_F(CameraTest, CameraDestroyedDuringTheWalkIsSkippedAndDropped)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    Camera& b = MakeCamera("B", 1.0f, kFull, kGreen);
    // The object is destroyed at once, not at the end of the walk, so the walk later arrives at an
    // entry whose camera no longer exists.
    RecorderOf(a).m_Reactions["OnPostRender"] = [&]() { DestroyCamera(b); };
    FillSurface(0, 0, 1);

    m_RenderManager->RenderCameras();
    // A's red is still there, as B never got to clear in green.
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 255, 0, 0));
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"A"}));
    // B's turn found no camera, and the destroyed camera is never left current.
    EXPECT_EQ(m_RenderManager->GetCurrentCameraPtr(), nullptr);
}

TEST_F(CameraTest, CurrentCameraDestroyedDuringTheWalkIsNotLeftCurrent)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    Camera& b = MakeCamera("B", 1.0f, kFull, kRed);
    // A is current while B renders; B's script destroys A, which is still listed until the walk ends.
    RecorderOf(b).m_Reactions["OnPreRender"] = [&]()
    {
        // A has finished its own turn by now, so it is made current by hand to set up the case
        // where the destroyed camera is the current one.
        m_RenderManager->SetCurrentCamera(&a);
        DestroyCamera(a);
        // Checked straight after the destruction, because the rest of the walk may change the
        // current camera and hide a stale pointer.
        EXPECT_NE(m_RenderManager->GetCurrentCameraPtr(), &a);
    };
    // B still has to finish its own render after its script has changed the current camera and
    // destroyed the previous one.
    m_RenderManager->RenderCameras();
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"B"}));
}

TEST_F(CameraTest, DisabledCameraIsNeitherCulledNorRendered)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    // No walk is running, so the camera leaves the list immediately and RenderCameras finds
    // nothing to do.
    a.SetEnabled(false);
    FillSurface(0, 0, 1);
    m_RenderManager->RenderCameras();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 0, 0, 255));
    EXPECT_TRUE(m_RenderManager->GetOnscreenCameras().empty());
}

TEST_F(CameraTest, CameraDisabledByItsOnPreCullIsCulledButNotRendered)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    // The camera is enabled when its turn starts and disabled between culling and rendering, so
    // its state has to be checked a second time after the cull.
    RecorderOf(a).m_Reactions["OnPreCull"] = [&]() { a.SetEnabled(false); };
    FillSurface(0, 0, 1);
    m_RenderManager->RenderCameras();
    // Neither OnPreRender nor OnPostRender follows, and the blue fill below shows that the clear
    // was left out too.
    EXPECT_EQ(Events(), (std::vector<std::string>{"A OnPreCull"}));
    EXPECT_TRUE(PixelIs(Pixel(32, 32), 0, 0, 255));
}

TEST_F(CameraTest, RemovingTheCurrentCameraMakesTheFirstOtherOnScreenCameraCurrent)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    Camera& b = MakeCamera("B", 1.0f, kFull, kRed);
    m_RenderManager->SetCurrentCamera(&b);
    // Removing the current camera picks a replacement from those left on screen: first A, and once
    // A is disabled too, none, which gives null.
    b.SetEnabled(false);
    EXPECT_EQ(m_RenderManager->GetCurrentCameraPtr(), &a);
    a.SetEnabled(false);
    EXPECT_EQ(m_RenderManager->GetCurrentCameraPtr(), nullptr);
}

TEST_F(CameraTest, TargetTextureMovesTheCameraToTheOffscreenListAndBack)
{
    {
        // The installed hooks are copied, one entry is replaced and the set is put back, so the
        // other hooks keep working.
        CameraHooks hooks = GetCameraHooks();
        // Reports 16x8 for every texture, so the test needs no real size on the texture object.
        hooks.getRenderTextureSize = [](Object*, int& width, int& height)
        {
            width = 16;
            height = 8;
            return true;
        };
        SetCameraHooks(hooks);
    }
    // Static so that the lambda below can use it without a capture. It is cleared because a static
    // keeps its contents if the test runs more than once in a process.
    static std::vector<int> s_ActivatedIDs;
    s_ActivatedIDs.clear();
    {
        CameraHooks hooks = GetCameraHooks();
        // A null texture is recorded as 0, which makes a switch back to the screen visible in the
        // list.
        hooks.setActiveRenderTexture = [](Object* texture, int)
        { s_ActivatedIDs.push_back(texture ? texture->GetInstanceID() : 0); };
        SetCameraHooks(hooks);
    }
    Object* texture = Object::Produce(ClassID(RenderTexture));
    MakeCamera("A", 0.0f, kFull, kRed);
    Camera& b = MakeCamera("B", 1.0f, kFull, kRed);

    // Outside a walk the move between the two lists happens at once.
    b.SetTargetTexture(texture);
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Labels(m_RenderManager->GetOffscreenCameras()), (std::vector<std::string>{"B"}));
    // The screen viewport follows the texture's size.
    EXPECT_EQ(b.GetScreenViewportRect(), Rectf(0, 0, 16, 8));

    // Easily recognised values are put in the render manager's viewport, to show that rendering
    // off-screen cameras leaves them as they were.
    int* viewport = m_RenderManager->GetCurrentViewPortWriteable();
    const int before[4] = {1, 2, 3, 4};
    std::copy(before, before + 4, viewport);
    m_RenderManager->RenderOffscreenCameras();
    EXPECT_EQ(EventsWith("OnPreCull"), (std::vector<std::string>{"B OnPreCull"}));
    // Exactly one activation and no trailing 0: the walk makes the texture the target and does not
    // switch back to the screen afterwards.
    EXPECT_EQ(s_ActivatedIDs, (std::vector<int>{texture->GetInstanceID()}));
    EXPECT_TRUE(std::equal(before, before + 4, m_RenderManager->GetCurrentViewPort()));
    // The device's own viewport is not put back along with the render manager's. It still has the
    // 16x8 of the texture.
    int deviceViewport[4];
    m_Device->GetViewport(deviceViewport);
    EXPECT_EQ(deviceViewport[2], 16);
    EXPECT_EQ(deviceViewport[3], 8);

    // A change of target while rendering waits for the end of the walk.
    RecorderOf(b).m_Reactions["OnPostRender"] = [&]()
    {
        b.SetTargetTexture(nullptr);
        // During the walk B is still in the off-screen list although its target is already gone.
        EXPECT_EQ(m_RenderManager->GetOffscreenCameras().size(), 1u);
    };
    m_RenderManager->RenderOffscreenCameras();
    EXPECT_TRUE(m_RenderManager->GetOffscreenCameras().empty());
    // B returns to its place by depth, 1 after A's 0.
    EXPECT_EQ(Labels(m_RenderManager->GetOnscreenCameras()), (std::vector<std::string>{"A", "B"}));
    // Destroyed only now that B no longer has it as its target.
    DestroySingleObject(texture);
}

TEST_F(CameraTest, WindowRectFromTheScreenManagerReachesOnScreenCameras)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    // The screen manager reaches the render manager through this hook, so without it the rest of
    // the test would have no meaning.
    ASSERT_NE(GetScreenManagerHooks().setWindowRect, nullptr);
    // The two rectangles have different shapes on purpose. The first one arrives, giving an aspect
    // of 100 / 50 = 2; the second would have given 0.5.
    ScreenManagerServices::SetWindowRect(Rectf(0, 0, 100, 50), Rectf(0, 0, 50, 100));
    EXPECT_EQ(m_RenderManager->GetWindowRect(), Rectf(0, 0, 100, 50));
    EXPECT_FLOAT_EQ(a.GetAspect(), 2.0f);
    // An explicit aspect is kept.
    a.SetAspect(0.5f);
    // A 64x64 window would give an aspect of 1, so 0.5 shows that the explicit value was not
    // recomputed.
    m_RenderManager->SetWindowRect(Rectf(10, 20, 64, 64));
    EXPECT_FLOAT_EQ(a.GetAspect(), 0.5f);
    // Only the size is kept: the offset of 10, 20 becomes 0, 0.
    EXPECT_EQ(m_RenderManager->GetZeroBaseWindowRect(), Rectf(0, 0, 64, 64));
}

TEST_F(CameraTest, RenderablesKeepQueueOrderAndAreRemovedEntirely)
{
    // The objects are never drawn here; only their addresses and their order in the container
    // matter.
    struct NamedRenderable : Renderable
    {
        void RenderRenderable() override {}
    } halo, projector, other;
    // The halo is added under two queues, 3000 and 1000, and both entries are kept. Sorted by
    // queue the order is 1000, 2501, 2501, 3000, with the two equal ones in the order they were
    // added.
    m_RenderManager->AddCameraRenderable(&halo, 3000);
    m_RenderManager->AddCameraRenderable(&projector, 2501);
    m_RenderManager->AddCameraRenderable(&other, 2501);
    m_RenderManager->AddCameraRenderable(&halo, 1000);
    std::vector<Renderable*> order;
    for (const auto& entry : m_RenderManager->GetRenderables())
        order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<Renderable*>{&halo, &projector, &other, &halo}));

    // One call removes the halo from both queues, which leaves 4 - 2 = 2 entries.
    m_RenderManager->RemoveCameraRenderable(&halo);
    EXPECT_EQ(m_RenderManager->GetRenderables().size(), 2u);
}

TEST_F(CameraTest, OnRenderObjectRunsOncePerCameraRenderAndToleratesListChanges)
{
    Camera& a = MakeCamera("A", 0.0f, kFull, kRed);
    MakeCamera("B", 1.0f, kFull, kRed);
    // Static so that the hook lambdas can reach the nodes without a capture. They point at local
    // nodes and are valid only while this test runs.
    static BehaviourListNode* s_First;
    static BehaviourListNode* s_Second;
    Behaviour& first = RecorderOf(a);
    // Each node carries a pointer to its script. The last on-screen camera is B, because of its
    // higher depth, so the second node belongs to B's recorder.
    BehaviourListNode firstNode(&first),
        secondNode(&RecorderOf(*m_RenderManager->GetOnscreenCameras().back()));
    s_First = &firstNode;
    s_Second = &secondNode;
    m_RenderManager->GetOnRenderObjectList().push_back(firstNode);
    m_RenderManager->GetOnRenderObjectList().push_back(secondNode);
    // The first script unlinks the second one during its call: the second is not called.
    {
        CameraHooks hooks = GetCameraHooks();
        hooks.invokeOnRenderObject = [](Behaviour& script)
        {
            Events().push_back(static_cast<MessageRecorder&>(script).m_Label + " OnRenderObject");
            // The second node is unlinked while the list is being walked and is the next in line,
            // so the walk must not hold on to a successor it picked before the call.
            if (&script == s_First->GetData())
                s_Second->RemoveFromList();
        };
        SetCameraHooks(hooks);
    }
    Events().clear();
    // Called directly, without a camera render, so the events come from a single pass over the
    // list.
    m_RenderManager->InvokeOnRenderObjectCallbacks();
    EXPECT_EQ(Events(), (std::vector<std::string>{"A OnRenderObject"}));

    // The earlier hook unlinked this node, so it has to be linked again before both scripts can be
    // counted.
    m_RenderManager->GetOnRenderObjectList().push_back(secondNode);
    {
        CameraHooks hooks = GetCameraHooks();
        // This hook only records. The earlier one would unlink the second script again and spoil
        // the count.
        hooks.invokeOnRenderObject = [](Behaviour& script)
        { Events().push_back(static_cast<MessageRecorder&>(script).m_Label + " OnRenderObject"); };
        SetCameraHooks(hooks);
    }
    Events().clear();
    m_RenderManager->RenderCameras();
    EXPECT_EQ(EventsWith("OnRenderObject").size(), 4u) << "two scripts, two cameras";
    // A pass over the list leaves the nodes linked, otherwise the second camera would have found
    // no scripts.
    EXPECT_TRUE(s_First->IsInList());
}
