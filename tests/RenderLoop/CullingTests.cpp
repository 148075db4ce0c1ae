// The culling scene through cameras: which renderers a camera finds, the visibility messages and the
// frames they arrive on, the will-render notices, removal during a render, and visibility data.
#include "Platform/Visibility/VisibilityRuntime.h"
#include "Runtime/Camera/Culler.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include <algorithm>

namespace
{
class CullingTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_Material = MakeMaterial(SolidColorShader());
        m_Quad = MakeQuadMesh(0.5f);
    }
    std::vector<std::string> TakeEvents()
    {
        std::vector<std::string> events = std::move(Events());
        Events().clear();
        return events;
    }
    Quelt::Material* m_Material = nullptr;
    Mesh* m_Quad = nullptr;
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F(CullingTest, VisibilityMessagesArriveOnTheRightFrames)
{
    Camera& camera = MakeCamera();
    MeshRenderer& a = MakeRenderer("A", m_Quad, m_Material, Vector3f(0, 0, 0));
    MakeRenderer("B", m_Quad, m_Material, Vector3f(0, 0, 0));

    RunFrame(); // both seen for the first time
    EXPECT_EQ(TakeEvents(), (Strings{"A visible", "B visible"}));
    EXPECT_EQ(camera.GetVisibleList().size(), 2u);

    RunFrame(); // still seen: no message
    EXPECT_EQ(TakeEvents(), Strings{});

    // A moves out of view: during that frame nothing is said; at the start of the next frame A hears
    // that it became invisible.
    a.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -50));
    RunFrame();
    EXPECT_EQ(TakeEvents(), Strings{});
    EXPECT_EQ(camera.GetVisibleList().size(), 1u);
    RunFrame();
    EXPECT_EQ(TakeEvents(), Strings{"A invisible"});

    a.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, 0));
    RunFrame();
    EXPECT_EQ(TakeEvents(), Strings{"A visible"});
}

TEST_F(CullingTest, DisablingAVisibleRendererSaysInvisibleAtOnceAndEnablingWaitsForTheUpdate)
{
    MakeCamera();
    MeshRenderer& a = MakeRenderer("A", m_Quad, m_Material, Vector3f(0, 0, 0));
    RunFrame();
    TakeEvents();
    a.SetEnabled(false);
    EXPECT_EQ(TakeEvents(), Strings{"A invisible"});
    EXPECT_FALSE(a.IsInScene());
    a.SetEnabled(true);
    EXPECT_FALSE(a.IsInScene()); // joins at the next renderer update
    Renderer::UpdateAllRenderers();
    EXPECT_TRUE(a.IsInScene());
}

TEST_F(CullingTest, CullingMaskLayersAndLayerDistancesDecide)
{
    Camera& camera = MakeCamera();
    MeshRenderer& near = MakeRenderer("near", m_Quad, m_Material, Vector3f(0, 0, 0)); // 10 units away
    MeshRenderer& far = MakeRenderer("far", m_Quad, m_Material, Vector3f(0, 0, 40));  // 50 units away
    far.GetGameObject().SetLayer(3);
    RunFrame();
    EXPECT_EQ(camera.GetVisibleList().size(), 2u);

    camera.SetCullingMask(~(1u << 3));
    RunFrame();
    ASSERT_EQ(camera.GetVisibleList().size(), 1u);
    EXPECT_EQ(camera.GetVisibleList()[0]->m_Node->m_Renderer, static_cast<BaseRenderer*>(&near));

    camera.SetCullingMask(0);
    TakeEvents();
    RunFrame();
    EXPECT_TRUE(camera.GetVisibleList().empty());

    // Layer 3 culled at 30 units, everything else at the camera's far plane (100).
    camera.SetCullingMask(~0u);
    float distances[Camera::kNumLayers] = {};
    distances[3] = 30.0f;
    camera.SetLayerCullDistances(distances);
    RunFrame();
    EXPECT_EQ(camera.GetVisibleList().size(), 1u);
    distances[3] = 60.0f;
    camera.SetLayerCullDistances(distances);
    RunFrame();
    EXPECT_EQ(camera.GetVisibleList().size(), 2u);
}

TEST_F(CullingTest, TwoCamerasShareOneSlotPerRendererAndWillRenderGoesToWantingObjectsOnly)
{
    Camera& first = MakeCamera();
    Camera& second = MakeCamera();
    second.SetDepth(1);
    MeshRenderer& a = MakeRenderer("A", m_Quad, m_Material, Vector3f(0, 0, 0));
    MakeRenderer("B", m_Quad, m_Material, Vector3f(0.5f, 0, 0));
    ProbeOf(a).m_WantsWillRender = true;
    a.GetGameObject().SetSupportedMessagesDirty();
    RunFrame();
    ASSERT_EQ(first.GetVisibleList().size(), 2u);
    ASSERT_EQ(second.GetVisibleList().size(), 2u);
    EXPECT_EQ(first.GetVisibleList()[0], second.GetVisibleList()[0]);
    EXPECT_EQ(TakeEvents(), (Strings{"A visible", "B visible", "A will render", "A will render"}));
}

TEST_F(CullingTest, RenderersRemovedOrDestroyedByScriptsDuringTheCullLeaveNoFreedSlotBehind)
{
    // Under the address sanitizer a freed slot or node read by the cull or the render loop fails this
    // test. Each case: A reacts to one of its notices by disabling itself and destroying B.
    const struct
    {
        const char* reactOn;
        size_t listed; // visible-list entries the cull leaves (detached ones are skipped by the render)
    } cases[] = {
        {"A visible", 0},     // in the middle of the walk: B not walked yet
        {"A will render", 2}, // after the walk: both already listed
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reactOn);
        Camera& camera = MakeCamera();
        MeshRenderer& a = MakeRenderer("A", m_Quad, m_Material, Vector3f(0, 0, 0));
        MeshRenderer& b = MakeRenderer("B", m_Quad, m_Material, Vector3f(0.5f, 0, 0));
        ProbeOf(a).m_WantsWillRender = true;
        a.GetGameObject().SetSupportedMessagesDirty();
        Quelt::GameObject& bObject = b.GetGameObject();
        ProbeOf(a).m_ReactOn = c.reactOn;
        ProbeOf(a).m_Reaction = [&]
        {
            a.SetEnabled(false);
            DestroyObject(bObject);
        };
        RunFrame();
        EXPECT_EQ(camera.GetVisibleList().size(), c.listed);
        const Strings events = TakeEvents();
        EXPECT_NE(std::find(events.begin(), events.end(), "A invisible"), events.end());
        RunFrame();
        EXPECT_TRUE(camera.GetVisibleList().empty());
        DestroyObject(a.GetGameObject());
        DestroyObject(camera.GetGameObject());
        m_Cameras.clear();
    }
}

TEST_F(CullingTest, RecursiveCullingOfOneCameraIsRefused)
{
    Camera& camera = MakeCamera();
    MeshRenderer& a = MakeRenderer("A", m_Quad, m_Material, Vector3f(0, 0, 0));
    ProbeOf(a).m_WantsWillRender = true;
    a.GetGameObject().SetSupportedMessagesDirty();
    std::vector<SceneSlot*> inner;
    ProbeOf(a).m_ReactOn = "A will render";
    ProbeOf(a).m_Reaction = [&]
    {
        GetCameraCuller(camera).Cull(Vector3f(0, 0, -10), camera.GetWorldToClipMatrix(), ~0ul, nullptr,
                                     nullptr, inner, true, 1);
    };
    RunFrame();
    EXPECT_TRUE(inner.empty());
    EXPECT_EQ(camera.GetVisibleList().size(), 1u);
}

TEST_F(CullingTest, VisibilityDataDecidesForStaticAndDynamicObjectsInsideACell)
{
    Camera& camera = MakeCamera();
    MeshRenderer& listed = MakeRenderer("listed", m_Quad, m_Material, Vector3f(-1, 0, 0));
    MeshRenderer& hidden = MakeRenderer("hidden", m_Quad, m_Material, Vector3f(1, 0, 0));
    MeshRenderer& dynamic = MakeRenderer("dynamic", m_Quad, m_Material, Vector3f(0, 2.0f, 0));
    Renderer::UpdateAllRenderers();

    // One cell around the camera sees static object 0 and the space below y = 1.
    VisibilityCellDescription cell{{-5, -5, -15}, {5, 5, -5}, {0}, {-100, -100, -100, 100, 1, 100}};
    m_Scene->SetPVSData(EncodeVisibilityData({cell}), {PPtr<Renderer>(&listed), PPtr<Renderer>(&hidden)});
    ASSERT_TRUE(m_Scene->HasPVSRuntime());
    RunFrame();
    std::vector<BaseRenderer*> seen;
    for (SceneSlot* slot : camera.GetVisibleList())
        seen.push_back(slot->m_Node->m_Renderer);
    EXPECT_EQ(seen, (std::vector<BaseRenderer*>{&listed}));
    (void)dynamic;

    // Outside every cell the frustum alone decides.
    camera.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -20));
    RunFrame();
    EXPECT_EQ(camera.GetVisibleList().size(), 3u);

    // A removed static renderer leaves a null entry that the static walk skips.
    camera.QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
    listed.SetEnabled(false);
    RunFrame();
    EXPECT_TRUE(camera.GetVisibleList().empty());
    EXPECT_EQ(m_Scene->GetStaticNodes()[0], nullptr);
}

TEST_F(CullingTest, MalformedVisibilityDataLoadsNoRuntime)
{
    VisibilityCellDescription cell{{-5, -5, -15}, {5, 5, -5}, {0, 1}, {}};
    std::vector<UInt8> data = EncodeVisibilityData({cell});
    for (std::vector<UInt8> broken : {std::vector<UInt8>{}, std::vector<UInt8>(data.begin(), data.end() - 1),
                                      std::vector<UInt8>{'Q', 'P', 'V', 'X'}})
    {
        m_Scene->SetPVSData(broken, {});
        EXPECT_FALSE(m_Scene->HasPVSRuntime());
    }
    data.push_back(0); // a byte left over
    m_Scene->SetPVSData(data, {});
    EXPECT_FALSE(m_Scene->HasPVSRuntime());
}
