// The particle renderer's state without a device: flip-book frames, repaired settings, visibility
// following the emitter, and bounds that cover stretched tails and the largest quad.
#include "tests/Particles/ParticleTestSupport.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "tests/Support/LogCapture.h"

#include <cstdint>
#include <limits>

TEST(ParticleRendererFrames, AGridRunsLeftToRightFromTheTopRowAndOneCellGivesNoFrames)
{
    Quelt::GameObject& object = MakeObject("Frames", Vector3f::zero);
    ParticleRenderer& renderer = Add<ParticleRenderer>(object);
    renderer.m_UVAnimation.xTile = 4;
    renderer.m_UVAnimation.yTile = 2;
    EXPECT_TRUE(renderer.GetUVFrames().empty()) << "frames are rebuilt only at the next awake";
    renderer.AwakeFromLoad(kDefaultAwakeFromLoad);
    const std::vector<Rectf>& frames = renderer.GetUVFrames();
    ASSERT_EQ(frames.size(), 8u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(frames[i].x, 0.25f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(frames[i].y, 0.5f);
        EXPECT_FLOAT_EQ(frames[i + 4].y, 0.0f);
        EXPECT_FLOAT_EQ(frames[i].width, 0.25f);
        EXPECT_FLOAT_EQ(frames[i].height, 0.5f);
    }
    renderer.m_UVAnimation.xTile = 0;
    renderer.m_UVAnimation.yTile = -3;
    renderer.GenerateUVFrames();
    EXPECT_TRUE(renderer.GetUVFrames().empty());
    EXPECT_EQ(renderer.m_UVAnimation.xTile, 1);
    EXPECT_EQ(renderer.m_UVAnimation.yTile, 1);
    DestroyObjectHighLevel(&object);
}

TEST(ParticleRendererFrames, AParticleStartsOnTheFirstFrameAndShowsTheBottomRowAfterHalfItsLife)
{
    struct Case
    {
        float energy, startEnergy, cycles;
        unsigned frame;
    };
    const Case cases[] = {
        {2.0f, 2.0f, 1.0f, 0}, // newborn
        {1.0f, 2.0f, 1.0f, 4}, // half its life: the first frame of the bottom row of a 4 x 2 grid
        {0.01f, 2.0f, 1.0f, 7}, {1.0f, 2.0f, 2.0f, 0}, // two cycles: half way wraps to the start
        {1.0f, 0.0f, 1.0f, 0},                         // zero start energy
        {0.0f, 0.0f, 1.0f, 0},                         // NaN share of life
        {5.0f, 2.0f, 1.0f, 0},                         // more energy than at birth
        {-1.0f, 2.0f, 1.0f, 7},                        // past its end
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectParticleFrame(c.energy, c.startEnergy, 8, c.cycles), c.frame)
            << c.energy << " of " << c.startEnergy << ", cycles " << c.cycles;
}

TEST(ParticleRendererFrames, AGridOfMoreThanTheMaximumCellsBuildsNoFramesWithOneError)
{
    struct Case
    {
        int x, y;
        size_t frames;
    };
    const Case cases[] = {
        {256, 256, 65536u}, // the largest grid built
        {257, 256, 0u},
        {46341, 46340, 0u}, // just below the int range: 34 GB of frames before the bound
        {65536, 65536, 0u}, // beyond the int range
    };
    Quelt::GameObject& object = MakeObject("Fine grid", Vector3f::zero);
    ParticleRenderer& renderer = Add<ParticleRenderer>(object);
    for (const Case& c : cases)
    {
        renderer.m_UVAnimation.xTile = c.x;
        renderer.m_UVAnimation.yTile = c.y;
        LogCapture log;
        renderer.GenerateUVFrames();
        EXPECT_EQ(renderer.GetUVFrames().size(), c.frames) << c.x << " x " << c.y;
        EXPECT_EQ(log.Count("has more than 65536 frames. Drawing the whole texture instead."),
                  c.frames == 0 ? 1 : 0)
            << c.x << " x " << c.y;
    }
    DestroyObjectHighLevel(&object);
}

// The most frames played the most cycles the renderer allows: 65536 x 1e6 frames over a life, beyond
// 2^32. The choice counts in wrapping 32-bit numbers; with a power-of-two frame count that equals the
// exact count modulo the frames, which the 64-bit oracle computes.
TEST(ParticleRendererFrames, FrameTotalsBeyondTheUnsignedRangeStayDefined)
{
    constexpr int kFrames = 65536;
    constexpr float kCycles = 1e6f;
    for (float energy : {2.0f, 1.5f, 1.0f, 0.3f, 0.0f})
    {
        const float life = energy / 2.0f;
        const float total = static_cast<float>(kFrames) * kCycles;
        const uint64_t whole = static_cast<uint64_t>(total);
        const uint64_t played = static_cast<uint64_t>(total / 1.001f * life);
        const unsigned expected = static_cast<unsigned>((whole - played - 1u) % kFrames);
        EXPECT_EQ(SelectParticleFrame(energy, 2.0f, kFrames, kCycles), expected) << energy;
    }
    const float kInfinity = std::numeric_limits<float>::infinity();
    for (float cycles : {kInfinity, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(SelectParticleFrame(1.0f, 2.0f, 8, cycles), 0u) << cycles;
}

namespace
{
class ParticleDrawing : public ParticleTest
{
};
} // namespace

TEST_F(ParticleDrawing, TheRendererIsVisibleExactlyWhileItsEmitterHoldsParticles)
{
    Quelt::GameObject& object = MakeObject("Visible", Vector3f::zero);
    EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(object);
    ParticleRenderer& renderer = Add<ParticleRenderer>(object);
    emitter.SetEmit(false);
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_TRUE(renderer.IsQueuedForUpdate());
    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.GetVisible());
    emitter.Emit(3u, 1.0f);
    emitter.UpdateParticleSystem(0.1f);
    renderer.UpdateRenderer();
    EXPECT_TRUE(renderer.GetVisible());
}

TEST_F(ParticleDrawing, BoundsCoverStretchTailsAndHalfTheLargestQuadsDiagonal)
{
    Quelt::GameObject& object = MakeObject("Bounds", Vector3f(5.0f, 0.0f, 0.0f));
    EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(object);
    ParticleRenderer& renderer = Add<ParticleRenderer>(object);
    emitter.m_MinSize = emitter.m_MaxSize = 1.0f;
    emitter.SetEmit(false);
    emitter.UpdateParticleSystem(0.0f); // the shared state takes maxSize
    emitter.Emit(Vector3f(5.0f, 0.0f, 0.0f), Vector3f(0.0f, 2.0f, 0.0f), 1.0f, 1.0f,
                 ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
    renderer.m_StretchParticles = kStretch;
    renderer.m_LengthScale = 2.0f;
    renderer.m_VelocityScale = 0.5f;
    AABB world;
    renderer.GetWorldAABB(world);
    // The tail reaches P - v (0.5 + 2 * 1 / 2) = y -3; the box grows by 0.7071 on every side.
    EXPECT_NEAR(world.GetMin().y, -3.0f - 0.70710677f, 1e-4f);
    EXPECT_NEAR(world.GetMax().y, 0.70710677f, 1e-4f);
    AABB local;
    renderer.GetLocalAABB(local);
    EXPECT_NEAR(local.GetCenter().x, 0.0f, 1e-4f) << "world-space particles carried back into the object";
}

TEST_F(ParticleDrawing, ConsistencyRepairsSizesTilesAndCycles)
{
    Quelt::GameObject& object = MakeObject("Repaired", Vector3f::zero);
    ParticleRenderer& renderer = Add<ParticleRenderer>(object);
    renderer.m_MaxParticleSize = -1.0f;
    renderer.m_UVAnimation = UVAnimation{0, -2, -1.0f};
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.m_MaxParticleSize, 0.0f);
    EXPECT_EQ(renderer.m_UVAnimation.xTile, 1);
    EXPECT_EQ(renderer.m_UVAnimation.yTile, 1);
    EXPECT_EQ(renderer.m_UVAnimation.cycles, 0.0f);
}

namespace
{
// The order the sorted mode kept before it sorted linearly: adjacent swaps of strictly greater
// neighbours (a stable sort, where a depth that is not a number never moves).
std::vector<int> AdjacentSwapOrder(const std::vector<float>& depths)
{
    std::vector<float> d = depths;
    std::vector<int> order(d.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int)i;
    size_t i = 0;
    while (i + 1 < d.size())
    {
        if (d[i] > d[i + 1])
        {
            std::swap(d[i], d[i + 1]);
            std::swap(order[i], order[i + 1]);
            i = i == 0 ? 1 : i - 1;
        }
        else
            ++i;
    }
    return order;
}
} // namespace

// The linear sort gives the adjacent-swap order for every kind of input: random depths of every size
// around the short-run limit, many equal depths, zeros of both signs, depths that are not numbers
// (walls the others never cross), infinities, and input sorted already or reversed. Each particle carries
// its index in its size, so the order can be read back.
TEST(ParticleRendererSort, BackToFrontKeepsTheAdjacentSwapOrder)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    uint32_t state = 7;
    auto next = [&]
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const struct
    {
        const char* name;
        int count;
        int kind; // 0 random, 1 few distinct values, 2 signed zeros and NaN, 3 sorted, 4 reversed
    } cases[] = {{"empty", 0, 0},
                 {"one", 1, 0},
                 {"two", 2, 4},
                 {"short run", 63, 0},
                 {"at the limit", 64, 0},
                 {"past the limit", 65, 0},
                 {"long", 3000, 0},
                 {"equal depths", 2000, 1},
                 {"zeros and NaN", 500, 2},
                 {"sorted", 1000, 3},
                 {"reversed", 1000, 4}};
    for (const auto& c : cases)
    {
        std::vector<float> depths(c.count);
        for (int i = 0; i < c.count; ++i)
        {
            switch (c.kind)
            {
            case 0:
                depths[i] = ((float)next() / (float)(1u << 24) - 0.5f) * 200.0f;
                break;
            case 1:
                depths[i] = (float)(next() % 5) - 2.0f;
                break;
            case 2:
            {
                const float values[] = {0.0f, -0.0f, nan, 1.0f, -1.0f, inf, -inf, 3.5f};
                depths[i] = next() % 8 == 2 && next() % 4 != 0 ? 1.0f : values[next() % 8];
                break;
            }
            case 3:
                depths[i] = (float)i * 0.5f - 100.0f;
                break;
            default:
                depths[i] = 100.0f - (float)i * 0.5f;
                break;
            }
        }
        // An identity view: the depth is z. x and y are negative so that their zero products are -0 and a
        // zero z keeps its sign in the sum.
        const Matrix4x4f view = Matrix4x4f::identity;
        ParticleArray particles(c.count);
        for (int i = 0; i < c.count; ++i)
        {
            particles[i] = Particle();
            particles[i].position = Vector3f(-1.0f, -1.0f, depths[i]);
            particles[i].size = (float)i;
        }
        const std::vector<int> expected = AdjacentSwapOrder(depths);
        SortBackToFront(particles, view);
        std::vector<int> actual(c.count);
        for (int i = 0; i < c.count; ++i)
            actual[i] = (int)particles[i].size;
        EXPECT_EQ(actual, expected) << c.name;
    }
}
