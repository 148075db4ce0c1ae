// The render loop through cameras: pixels of opaque and transparent meshes, the draw order (opaque
// front to back within one material, transparent back to front, queues in order), records per
// material, and the total order of the sort keys.
#include "Runtime/Camera/RenderLoop.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Dynamic batching is off so that every object is a draw of its own.
class DrawOrderTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        m_BuildSettings->SetEnableDynamicBatching(false);
    }
    // The z of each recorded draw, rounded.
    static std::vector<int> DrawDepths()
    {
        std::vector<int> depths;
        for (const Vector3f& position : DrawRecorder::Draws())
            depths.push_back(static_cast<int>(std::lround(position.z)));
        return depths;
    }
};

Quelt::Material& Colored(Quelt::Material* material, float r, float g, float b, float a = 1.0f)
{
    material->SetColor(Vorlex::FastPropertyName("_Color"), ColorRGBAf(r, g, b, a));
    return *material;
}
} // namespace

TEST_F(DrawOrderTest, AnOpaqueMeshDrawsItsMaterialsColourWhereItIs)
{
    MakeCamera(ColorRGBAf(0, 0, 1, 1));
    Quelt::Material* red = MakeMaterial(SolidColorShader());
    Colored(red, 1, 0, 0);
    MakeRenderer("quad", MakeQuadMesh(1.0f), red, Vector3f(-2, 0, 0));
    DrawRecorder recorder;
    RunFrame();
    EXPECT_EQ(DrawRecorder::Draws().size(), 1u);
    // The quad spans x in [-3, -1] at distance 10: left of the centre, the right half stays clear.
    EXPECT_TRUE(PixelNear(Pixel(18, 32), 255, 0, 0));
    EXPECT_TRUE(PixelNear(Pixel(48, 32), 0, 0, 255));
}

// The loop asks a renderer for its properties only when the renderer has some: a block given before
// the frame still colours the draw.
TEST_F(DrawOrderTest, ARenderersPropertyBlockColoursItsDraw)
{
    MakeCamera(ColorRGBAf(0, 0, 1, 1));
    Quelt::Material* white = MakeMaterial(SolidColorShader());
    Colored(white, 1, 1, 1);
    MeshRenderer& renderer = MakeRenderer("quad", MakeQuadMesh(1.0f), white, Vector3f(-2, 0, 0));
    const float green[4] = {0, 1, 0, 1};
    renderer.GetPropertyBlock()->AddPropertyVector(Vorlex::FastPropertyName("_Color"), green);
    RunFrame();
    EXPECT_TRUE(PixelNear(Pixel(18, 32), 0, 255, 0));
}

TEST_F(DrawOrderTest, OpaqueDrawsFrontToBackAndTransparentBackToFront)
{
    MakeCamera();
    Quelt::Material* opaque = MakeMaterial(SolidColorShader());
    Quelt::Material* glass = MakeMaterial(SolidColorShader("Transparent"));
    Mesh* quad = MakeQuadMesh(0.5f);
    // Created in an order that matches neither sort.
    MakeRenderer("o10", quad, opaque, Vector3f(0, 0, 10));
    MakeRenderer("t5", quad, glass, Vector3f(0, 0, 5));
    MakeRenderer("o0", quad, opaque, Vector3f(0, 0, 0));
    MakeRenderer("t20", quad, glass, Vector3f(0, 0, 20));
    MakeRenderer("o5", quad, opaque, Vector3f(0, 0, 5));
    MakeRenderer("t0", quad, glass, Vector3f(0, 0, 0));
    {
        DrawRecorder recorder;
        RunFrame();
        // The opaque ones share one material: nearest first; then the transparent ones farthest first.
        EXPECT_EQ(DrawDepths(), (std::vector<int>{0, 5, 10, 20, 5, 0}));
    }
}

TEST_F(DrawOrderTest, QueueDecidesBeforeDistanceAndQueue2500IsOpaque)
{
    MakeCamera();
    Mesh* quad = MakeQuadMesh(0.5f);
    Quelt::Material* geometry = MakeMaterial(SolidColorShader("Geometry"));
    Quelt::Material* late = MakeMaterial(SolidColorShader("Geometry+500")); // 2500: still opaque
    Quelt::Material* overlay = MakeMaterial(SolidColorShader("Overlay"));   // 4000
    MakeRenderer("late", quad, late, Vector3f(0, 0, 0));
    MakeRenderer("overlay", quad, overlay, Vector3f(0, 0, 30));
    MakeRenderer("geometry", quad, geometry, Vector3f(0, 0, 20));
    EXPECT_EQ(late->GetRenderQueue(), 2500);
    RunFrame();
    RenderLoop& loop = *m_Cameras.front()->GetRenderLoop();
    EXPECT_EQ(loop.GetOpaqueObjects().size(), 2u);
    EXPECT_EQ(loop.GetTransparentObjects().size(), 1u);
    {
        DrawRecorder recorder;
        RunFrame();
        EXPECT_EQ(DrawDepths(), (std::vector<int>{20, 0, 30}));
    }
}

TEST_F(DrawOrderTest, EveryMaterialMakesARecordAndAnEmptySlotDrawsWithTheDefaultMaterial)
{
    MakeCamera();
    Quelt::Material* red = MakeMaterial(SolidColorShader());
    MeshRenderer& renderer = MakeRenderer("three", MakeQuadMesh(0.5f), red, Vector3f(0, 0, 0));
    renderer.SetMaterialCount(3);
    renderer.SetMaterial(PPtr<Quelt::Material>(red), 2);
    RunFrame();
    const std::vector<RenderObjectData>& records = m_Cameras.front()->GetRenderLoop()->GetOpaqueObjects();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].material, Quelt::Material::GetDefault());
    EXPECT_EQ(records[2].materialIndex, 2);
}

TEST(RenderObjectSort, KeysOrderTotallyEvenWithNaNDistances)
{
    Quelt::Material* material = reinterpret_cast<Quelt::Material*>(0x10); // compared by address only
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<RenderObjectData> objects;
    for (float distance : {nan, 1.0f, -inf, nan, 0.0f, inf, -1.0f, nan})
        objects.push_back(RenderObjectData{material, 3000, 0, 0, 0, distance, 0.0f, nullptr, nullptr});
    std::vector<RenderPassEntry> entries;
    for (int i = 0; i < static_cast<int>(objects.size()); ++i)
        entries.push_back(RenderPassEntry{i, kPassFirstBit});
    for (bool opaque : {true, false})
    {
        auto less = [&](const RenderPassEntry& a, const RenderPassEntry& b)
        { return RenderObjectLess(a, b, objects, opaque); };
        for (const RenderPassEntry& a : entries)
        {
            EXPECT_FALSE(less(a, a));
            for (const RenderPassEntry& b : entries)
            {
                if (a.objectIndex != b.objectIndex)
                {
                    EXPECT_NE(less(a, b), less(b, a)) << a.objectIndex << " " << b.objectIndex;
                }
                for (const RenderPassEntry& c : entries)
                {
                    if (less(a, b) && less(b, c))
                    {
                        EXPECT_TRUE(less(a, c));
                    }
                }
            }
        }
        std::vector<RenderPassEntry> sorted = entries;
        std::sort(sorted.begin(), sorted.end(), less);
        std::vector<int> order;
        for (const RenderPassEntry& entry : sorted)
            order.push_back(entry.objectIndex);
        // Transparent: farther (smaller distance) first, NaN after every number; opaque: nearer first,
        // NaN before every number; equal keys by object index.
        EXPECT_EQ(order, opaque ? (std::vector<int>{0, 3, 7, 5, 1, 4, 6, 2})
                                : (std::vector<int>{2, 6, 4, 1, 5, 0, 3, 7}));
    }
}

// The loop's sort through keys gives RenderObjectLess's order on records that differ in every key and
// tie in each (queues, distances with NaN, zeros of both signs and infinities, static batches, material
// slots, materials, first passes and pass indices), opaque and transparent.
TEST_F(DrawOrderTest, SortingByKeysGivesTheComparatorsOrder)
{
    Quelt::Material* materials[3] = {MakeMaterial(SolidColorShader()), MakeMaterial(SolidColorShader()),
                                     MakeMaterial(SolidColorShader())};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float distances[] = {nan, 1.0f, -inf, 0.0f, -0.0f, inf, -1.0f, 2.5f};
    const SInt16 queues[] = {1000, 2000, 3000, -5};
    uint32_t state = 99;
    auto next = [&](uint32_t n)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    // Short lists sort by comparisons, long ones by counting passes over the keys' bytes that differ;
    // the long ones also mix ordinary distances in. The last list differs only in material, distance
    // and object (one queue, no batches, one first pass each): few enough bytes to be sorted gathered.
    struct Case
    {
        int objectCount;
        bool fewKeysDiffer;
    };
    for (const Case& test : {Case{100, false}, Case{400, false}, Case{3000, false}, Case{3000, true}})
    {
        const int objectCount = test.objectCount;
        std::vector<RenderObjectData> objects;
        std::vector<RenderPassEntry> entries;
        for (int i = 0; i < objectCount; ++i)
        {
            const float distance = objectCount > 400 && next(2) == 0
                                       ? static_cast<float>(next(200000)) * 0.37f - 37000.0f
                                       : distances[next(8)];
            if (test.fewKeysDiffer)
            {
                objects.push_back(
                    RenderObjectData{materials[next(3)], 2000, 0, 0, 0, distance, 0.0f, nullptr, nullptr});
                entries.push_back(RenderPassEntry{i, (UInt32)kPassFirstBit});
                continue;
            }
            objects.push_back(RenderObjectData{materials[next(3)], queues[next(4)], 0, (int)next(3),
                                               (int)next(3), distance, 0.0f, nullptr, nullptr});
            for (uint32_t pass = 0, passes = 1 + next(2); pass < passes; ++pass)
                entries.push_back(RenderPassEntry{i, (pass == 0 ? (UInt32)kPassFirstBit : 0u) | next(3)});
        }
        for (bool opaque : {true, false})
        {
            std::vector<RenderPassEntry> expected = entries, actual = entries;
            std::sort(expected.begin(), expected.end(),
                      [&](const RenderPassEntry& a, const RenderPassEntry& b)
                      { return RenderObjectLess(a, b, objects, opaque); });
            SortRenderPasses(actual, objects, opaque);
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < actual.size(); ++i)
            {
                EXPECT_EQ(actual[i].objectIndex, expected[i].objectIndex)
                    << (opaque ? "opaque " : "transparent ") << i;
                EXPECT_EQ(actual[i].data, expected[i].data) << (opaque ? "opaque " : "transparent ") << i;
            }
        }
    }
}

TEST(RenderPassChoice, SuitablePassesFollowLightModeLightmapAndOptions)
{
    const struct
    {
        UInt32 options, required;
        int lightMode;
        bool lightmapped, rgbm, suitable;
    } cases[] = {
        {0, 0, 0, false, false, true},   {0, 0, 0, true, true, true},   {0, 0, 1, false, false, true},
        {0, 0, 1, true, false, false},   {0, 0, 2, true, false, true},  {0, 0, 2, true, true, false},
        {0, 0, 2, false, false, false},  {0, 0, 3, true, true, true},   {0, 0, 3, true, false, false},
        {0, 1, 0, false, false, false},  {1, 1, 0, false, false, true}, {0, 0, 4, false, false, false},
        {0, 0, -1, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPassSuitable(c.options, c.required, c.lightMode, c.lightmapped, c.rgbm), c.suitable)
            << c.options << " " << c.required << " " << c.lightMode << " " << c.lightmapped << " " << c.rgbm;
}
