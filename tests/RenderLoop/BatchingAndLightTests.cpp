// Dynamic batching through a camera (one draw for two small cubes, the same pixels as drawing them one
// by one), the batcher's queue, the light manager's handles and choices, and the render settings.
#include "External/vorlex/VorlexRuntime.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include <cmath>

namespace
{
// The 64x64 surface as rows of r, g, b with alpha left out: 12288 values, in the same order each
// time, so two frames can be compared index by index.
std::vector<unsigned char> ReadAll()
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            const HeadlessGLES::Pixel p = TestSurface().ReadPixel(x, y);
            pixels.insert(pixels.end(), {p.r, p.g, p.b});
        }
    return pixels;
}
} // namespace

// Draws one unchanged scene twice, with dynamic batching on and then off, and compares the draw
// statistics and the pixels of the two frames.
TEST_F(RenderLoopTest, TwoSmallCubesOfOneMaterialFormOneDynamicBatchWithTheSamePixels)
{
    MakeCamera(ColorRGBAf(0, 0, 0, 1));
    Quelt::Material* lit = MakeMaterial(VertexLitShader());
    MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf(0.2f, 0.3f, 0.0f, 0.93f),
              ColorRGBAf(1, 1, 1, 1));
    Mesh* cube = MakeCubeMesh(0.6f);
    MakeRenderer("left", cube, lit, Vector3f(-1.2f, 0, 0));
    MakeRenderer("right", cube, lit, Vector3f(1.2f, 0.3f, 2));

    std::vector<unsigned char> pixels[2];
    GfxDeviceStats::DrawStats stats[2];
    // `batched` is both the switch and the index: element 1 of each array holds the batched frame
    // and element 0 the frame drawn one by one.
    for (int batched = 1; batched >= 0; --batched)
    {
        m_BuildSettings->SetEnableDynamicBatching(batched != 0);
        // The counters are cleared before each frame, as otherwise the second frame's numbers
        // could include the first's.
        device->GetFrameStats().ResetFrame();
        RunFrame();
        stats[batched] = device->GetFrameStats().GetDrawStats();
        pixels[batched] = ReadAll();
    }
    EXPECT_EQ(stats[1].batches, 1);
    EXPECT_EQ(stats[1].batchedObjects, 2);
    EXPECT_EQ(stats[1].calls, 1);
    EXPECT_EQ(stats[0].batches, 0);
    EXPECT_EQ(stats[0].calls, 2);
    int largest = 0, lit_pixels = 0;
    for (size_t i = 0; i < pixels[0].size(); ++i)
    {
        // The bytes are promoted to int before the subtraction, so a negative difference reaches
        // std::abs intact.
        largest = std::max(largest, std::abs(pixels[0][i] - pixels[1][i]));
        // This counts channel values, not pixels: a pixel bright in all three channels adds three.
        // The check also keeps two equally black frames from passing as a match.
        lit_pixels += pixels[0][i] > 20;
    }
    EXPECT_LE(largest, 3);
    EXPECT_GT(lit_pixels, 200); // both cubes are lit and on screen
}

TEST_F(RenderLoopTest, TheBatcherDrawsOtherRenderersAtOnceAndFlushesOnANewChannelAssignment)
{
    Mesh* quad = MakeQuadMesh();
    Quelt::Material* material = MakeMaterial(SolidColorShader());
    MeshRenderer& a = MakeRenderer("a", quad, material, Vector3f(0, 0, 0));
    MeshRenderer& b = MakeRenderer("b", quad, material, Vector3f(1, 0, 0));
    // The two assignments differ by the normal channel only.
    Vorlex::ChannelAssigns first, second;
    first.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    second.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    second.Bind(kShaderChannelNormal, Vorlex::kVertexCompNormal);
    // With batching off the queued renderers still come out as separate draws, so the number of
    // draws equals the number of renderers flushed.
    m_BuildSettings->SetEnableDynamicBatching(false);
    BatchRenderer batcher;
    // Everything but the renderer and the channels is held constant, so a flush between two calls
    // can only come from the new channel assignment.
    auto add = [&](MeshRenderer& renderer, const Vorlex::ChannelAssigns* channels)
    {
        batcher.Add(renderer, kRendererMesh, renderer.GetMeshUsedForRendering(), 0, 0, channels,
                    Matrix4x4f::identity, 1);
    };
    {
        DrawRecorder recorder;
        add(a, &first);
        add(b, &first);
        EXPECT_TRUE(DrawRecorder::Draws().empty()); // queued
        add(a, &second);
        EXPECT_EQ(DrawRecorder::Draws().size(), 2u); // the change flushed the first two
        // The third renderer is still queued here. The batcher outlives the recorder's block, so
        // it has to be flushed by hand while the recorder is there to see the draw.
        batcher.Flush();
        EXPECT_EQ(DrawRecorder::Draws().size(), 3u);
    }
}

TEST_F(RenderLoopTest, TheLightManagerReusesFreedEntriesAndRefusesAHandleThatIsNotTheLights)
{
    LightManager& manager = m_Settings->GetLightManager();
    Light& a = MakeLight(kLightPoint, Vector3f(0, 0, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1));
    Light& b = MakeLight(kLightPoint, Vector3f(0, 0, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1));
    // A handle is the light's index in GetLights(), and -1 means the light is not registered.
    const int handleA = a.GetLightManagerHandle(), handleB = b.GetLightManagerHandle();
    ASSERT_NE(handleA, -1);
    ASSERT_NE(handleB, -1);
    manager.RemoveLight(&a, handleB); // not a's entry: refused
    EXPECT_EQ(manager.GetLights()[handleB].m_Light, &b);
    manager.RemoveLight(&a, 99);
    // Disabling the light empties its entry but leaves the entry in the list, so the other lights'
    // handles need not shift. The next light made takes the empty place.
    a.SetEnabled(false);
    EXPECT_EQ(manager.GetLights()[handleA].m_Light, nullptr);
    Light& c = MakeLight(kLightPoint, Vector3f(0, 0, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(c.GetLightManagerHandle(), handleA);
}

TEST_F(RenderLoopTest, LightsAreChosenByMaskRangeAndImportanceWithTheRenderModeBias)
{
    LightManager& manager = m_Settings->GetLightManager();
    const AABB box(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Returns the lights in the order CullLights gives them, so the comparisons below check the
    // ranking as well as the selection.
    auto chosen = [&](UInt32 layerMask)
    {
        std::vector<CulledLight> culled;
        manager.CullLights(box, box, Matrix4x4f::identity, 1.0f, layerMask, culled, false);
        std::vector<const Light*> lights;
        for (const CulledLight& light : culled)
            lights.push_back(light.m_Light);
        return lights;
    };
    // dim and bright share a position and differ only in colour, so distance cannot decide between
    // them.
    Light& dim =
        MakeLight(kLightPoint, Vector3f(1, 0, 0), Quaternionf::identity(), ColorRGBAf(0.2f, 0.2f, 0.2f, 1));
    Light& bright =
        MakeLight(kLightPoint, Vector3f(1, 0, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1));
    Light& far = MakeLight(kLightPoint, Vector3f(20, 0, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1));
    Light& sun = MakeLight(kLightDirectional, Vector3f(0, 0, 0), Quaternionf::identity(),
                           ColorRGBAf(0.1f, 0.1f, 0.1f, 1));
    // The sun now lights layer 4 alone: the mask 1 (layer 0) misses it and 1 << 4 finds it. The
    // point lights keep their mask and show up for both.
    sun.SetCullingMask(1u << 4);
    EXPECT_EQ(chosen(1),
              (std::vector<const Light*>{&bright, &dim})); // far is out of range; sun not on layer 0
    EXPECT_EQ(chosen(1u << 4), (std::vector<const Light*>{&bright, &dim, &sun}));
    // The render modes must outweigh the colour: dim has a fifth of bright's intensity and still
    // comes first.
    dim.SetRenderMode(kLightRenderImportant);
    bright.SetRenderMode(kLightRenderNotImportant);
    EXPECT_EQ(chosen(1), (std::vector<const Light*>{&dim, &bright}));
    // A render mode a script stored outside the table weighs nothing (and reads nothing past it).
    for (int mode : {3, -1, 1000000})
    {
        bright.SetRenderMode(LightRenderMode(mode));
        // dim goes back to automatic so that it loses the lead it was given above. If the odd mode
        // adds nothing to bright, colour decides again and bright is first.
        dim.SetRenderMode(kLightRenderAuto);
        EXPECT_EQ(chosen(1), (std::vector<const Light*>{&bright, &dim})) << mode;
    }
    (void)far;
}

TEST_F(RenderLoopTest, RenderSettingsPublishFogAndHalveTheAmbient)
{
    m_Settings->SetFogMode(kFogExp2);
    m_Settings->SetUseFog(false);
    // Switching fog off publishes mode 0 although the settings still hold kFogExp2; switching it
    // on below publishes the stored mode.
    EXPECT_EQ(Vorlex::g_GlobalFogMode, 0);
    EXPECT_EQ(m_Settings->CalcFogFactor(100), 0.0f);
    m_Settings->SetUseFog(true);
    EXPECT_EQ(Vorlex::g_GlobalFogMode, kFogExp2);
    // Squared exponential fog is 1 - exp(-(density * distance)^2). The expected 1 - exp(-1), about
    // 0.63, at distance 100 corresponds to a density of 0.01.
    EXPECT_NEAR(m_Settings->CalcFogFactor(100), 1.0f - std::exp(-1.0f), 1e-5f);
    m_Settings->SetAmbientLight(ColorRGBAf(1, 0.5f, 0, 1));
    m_Settings->SetupAmbient();
    float ambient[4];
    // The values are read back from GL, so this checks what SetupAmbient really handed over. Alpha
    // is halved along with the colour: 1 becomes 0.5.
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.5f);
    EXPECT_FLOAT_EQ(ambient[1], 0.25f);
    EXPECT_FLOAT_EQ(ambient[3], 0.5f);
    // The published fog mode is a global that outlives this test, so it is switched off again.
    m_Settings->SetUseFog(false);
}

TEST_F(RenderLoopTest, LightsKeptAcrossALevelLoadRegisterWithTheNextRenderSettings)
{
    Light& kept = MakeLight(kLightPoint, Vector3f(0, 0, 0), Quaternionf::identity(), ColorRGBAf(1, 1, 1, 1));
    ASSERT_NE(kept.GetLightManagerHandle(), -1);
    // The level's render settings go with the level; the light stays.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, nullptr);
    DestroySingleObject(m_Settings);
    // The handle was an index into the manager that went with the settings; it must be reset, or
    // it would later name an entry in a different manager.
    EXPECT_EQ(kept.GetLightManagerHandle(), -1);
    // The fixture's own pointer is replaced, since the old one now points at a destroyed object.
    m_Settings = static_cast<RenderSettings*>(Object::Produce(ClassID(RenderSettings)));
    m_Settings->Reset();
    // The new settings are reachable through the context before they are awakened. By the end of
    // these steps the kept light is registered again, without a call on the light itself.
    SetManagerPtrInContext(ManagerContext::kRenderSettings, m_Settings);
    m_Settings->AwakeFromLoad(kDidLoadFromDisk);
    ASSERT_NE(kept.GetLightManagerHandle(), -1);
    EXPECT_EQ(m_Settings->GetLightManager().GetLights()[kept.GetLightManagerHandle()].m_Light, &kept);
}

// A statically batched renderer whose root is gone draws with the shared identity transform: made once
// by InitStaticObjects (hidden, at the origin), released by CleanupStaticObjects, and made again on
// demand after that; a renderer that is not batched, or whose root resolves, keeps its own.
TEST_F(RenderLoopTest, StaticallyBatchedRenderersWithoutARootShareTheStaticIdentityTransform)
{
    Quelt::Material* material = MakeMaterial(SolidColorShader());
    Mesh* quad = MakeQuadMesh();
    MeshRenderer& plain = MakeRenderer("plain", quad, material, Vector3f(1, 2, 3));
    MeshRenderer& rooted = MakeRenderer("rooted", quad, material, Vector3f(4, 0, 0));
    MeshRenderer& orphan = MakeRenderer("orphan", quad, material, Vector3f(5, 0, 0));
    // The subset index is what makes a renderer count as statically batched: rooted gets one and a
    // root, orphan gets one without a root, and plain gets neither.
    rooted.SetSubsetIndex(0, 0);
    rooted.SetStaticBatchRoot(plain.QueryComponent<Transform>());
    orphan.SetSubsetIndex(0, 0);

    auto transformCount = []
    {
        std::vector<Object*> transforms;
        Object::FindObjectsOfType(ClassID(Transform), &transforms);
        return transforms.size();
    };
    // An earlier start-up may have left a shared transform behind; releasing it first makes the
    // count below rise by exactly one.
    Renderer::CleanupStaticObjects();
    const size_t before = transformCount();
    Renderer::InitStaticObjects();
    EXPECT_EQ(transformCount(), before + 1);
    Transform& identity = orphan.GetTransform();
    EXPECT_EQ(transformCount(), before + 1);
    // The ID is kept because the reference dangles after the cleanup below, while an ID can still
    // be looked up.
    const SInt32 identityID = identity.GetInstanceID();
    EXPECT_EQ(identity.GetHideFlags(), 13);
    EXPECT_EQ(identity.GetPosition(), Vector3f(0, 0, 0));
    // A second call must keep the existing transform, as renderers may already be using it.
    Renderer::InitStaticObjects();
    EXPECT_EQ(orphan.GetTransform().GetInstanceID(), identityID);
    EXPECT_EQ(&plain.GetTransform(), plain.QueryComponent<Transform>());
    // A batched renderer with a root answers with the root's transform, here plain's, and not with
    // the one at x = 4.
    EXPECT_EQ(&rooted.GetTransform(), plain.QueryComponent<Transform>());

    Renderer::CleanupStaticObjects();
    EXPECT_EQ(Object::IDToPointer(identityID), nullptr);
    // No InitStaticObjects call comes before this: asking for the transform is enough to make a
    // new one, with a new ID.
    Transform& again = orphan.GetTransform();
    EXPECT_NE(again.GetInstanceID(), identityID);
    EXPECT_EQ(again.GetHideFlags(), 13);
    Renderer::CleanupStaticObjects();
}

// A transform that scales non-uniformly draws the renderer's pre-scaled mesh, whether the batcher joins
// two such quads or draws them one by one: scaled three times along x, the quads reach past x = 0.
TEST_F(RenderLoopTest, NonUniformlyScaledQuadsDrawTheirScaledMeshBatchedOrNot)
{
    MakeCamera(ColorRGBAf(0, 0, 1, 1));
    Quelt::Material* red = MakeMaterial(SolidColorShader());
    red->SetColor(Vorlex::FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    Mesh* quad = MakeQuadMesh(1.0f);
    // Two quads at different depths give the batcher a pair to join. With a half-width of 1,
    // scaling by 3 puts the right edge at -2 + 3 = 1, between the two points probed below;
    // unscaled it would end at -1 and both pixels would be blue.
    for (float z : {0.0f, 2.0f})
        MakeRenderer("wide", quad, red, Vector3f(-2, 0, z))
            .QueryComponent<Transform>()
            ->SetLocalScale(Vector3f(3, 1, 1));
    for (int batched = 1; batched >= 0; --batched)
    {
        m_BuildSettings->SetEnableDynamicBatching(batched != 0);
        device->GetFrameStats().ResetFrame();
        RunFrame();
        // The expected number of batches is the loop variable itself: one with batching on, none
        // with it off.
        EXPECT_EQ(device->GetFrameStats().GetDrawStats().batches, batched);
        EXPECT_TRUE(PixelNear(Pixel(35, 32), 255, 0, 0)) << "batched " << batched; // x about 0.4
        EXPECT_TRUE(PixelNear(Pixel(45, 32), 0, 0, 255)) << "batched " << batched; // x about 1.9
    }
}
