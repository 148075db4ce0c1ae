// The line renderer's state: the added component's defaults, the vertex count and visibility,
// refused positions, the bounds of world and local lines, and what a saved line keeps.
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/MiscFilters/MiscFiltersTestSupport.h"
#include "tests/Support/FileRoundTrip.h"
#include "tests/Support/LogCapture.h"

#include <limits>

namespace
{
// Drives a line renderer through its setters and checks the stored state, the bounds flag and the
// boxes computed from it. Each test works on its own game object, built in SetUp and destroyed in
// TearDown, so no line carries over. Several tests rely on the added component starting with the
// two positions (0, 0, 0) and (0, 0, 1), which makes index 1 the last valid one.
class LineRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The closing nullptr ends the variable argument list, and without it the helper would
        // read past the arguments.
        m_GameObject = &MakeGameObject("LineRenderer", nullptr);
        m_Line = m_GameObject->QueryComponent<LineRenderer>();
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // bodies can use m_Line unchecked.
        ASSERT_NE(m_Line, nullptr);
    }
    void TearDown() override { DestroyObjectHighLevel(m_GameObject); }

    Quelt::GameObject* m_GameObject = nullptr;
    LineRenderer* m_Line = nullptr;
};

// A box is held as centre and half size: a line from (0, 2, 0) to (0, 0, 1) is expected as centre
// (0, 1, 0.5) and extent (0, 1, 0.5).
void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent, const char* what)
{
    EXPECT_EQ(box.m_Center, center) << what;
    EXPECT_EQ(box.m_Extent, extent) << what;
}
} // namespace

TEST_F(LineRendererTest, AnAddedLineIsAVisibleWhiteUnitLineInWorldSpace)
{
    EXPECT_TRUE(m_Line->GetUseWorldSpace());
    EXPECT_EQ(m_Line->GetPositions(), (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}));
    EXPECT_EQ(m_Line->GetStartColor(), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m_Line->GetEndColor(), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m_Line->GetStartWidth(), 1.0f);
    EXPECT_EQ(m_Line->GetEndWidth(), 1.0f);
    EXPECT_TRUE(m_Line->GetVisible());
}

TEST_F(LineRendererTest, TheVertexCountDecidesVisibilityAndANegativeCountIsZero)
{
    // The cases run in order on one line, which is visible from two positions up. The last case
    // must stay at 0, since the growth check after the loop starts from an empty line.
    const struct
    {
        int count;
        size_t positions;
        bool visible;
    } cases[] = {{1, 1, false}, {2, 2, true}, {-3, 0, false}, {4, 4, true}, {0, 0, false}};
    for (const auto& c : cases)
    {
        m_Line->SetVertexCount(c.count);
        EXPECT_EQ(m_Line->GetPositions().size(), c.positions) << c.count;
        EXPECT_EQ(m_Line->GetVisible(), c.visible) << c.count;
        EXPECT_TRUE(m_Line->AreBoundsDirty()) << c.count;
        EXPECT_TRUE(m_Line->IsQueuedForUpdate()) << c.count;
    }
    // Grown again from nothing, the new positions are at the origin.
    m_Line->SetVertexCount(2);
    // Index 1 began the test as (0, 0, 1), so reading the origin shows that the old value did not
    // survive the shrink to nothing.
    EXPECT_EQ(m_Line->GetPositions()[1], Vector3f(0, 0, 0));

    // The largest count is taken; above it the count stays, with one error each.
    m_Line->SetVertexCount(kMaximumLineVertexCount);
    EXPECT_EQ(m_Line->GetVertexCount(), kMaximumLineVertexCount);
    // Back to two positions, the number the refusal message must name as kept.
    m_Line->SetVertexCount(2);
    LogCapture log;
    for (int count : {kMaximumLineVertexCount + 1, std::numeric_limits<int>::max()})
    {
        m_Line->SetVertexCount(count);
        EXPECT_EQ(m_Line->GetVertexCount(), 2) << count;
    }
    EXPECT_EQ(log.Count("a line can take. Keeping 2."), 2);
}

TEST_F(LineRendererTest, APositionOutsideTheCountIsRefusedWithItsMessage)
{
    LogCapture log;
    // With two positions, 2 is the first index past the end and -1 lies below the start. Neither
    // may change a stored position, while index 1 is still accepted.
    for (int index : {2, -1})
        m_Line->SetPosition(index, Vector3f(5, 5, 5));
    EXPECT_EQ(log.Count("LineRenderer.SetPosition index out of bounds!"), 2);
    EXPECT_EQ(m_Line->GetPositions(), (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}));
    m_Line->SetPosition(1, Vector3f(5, 5, 5));
    EXPECT_EQ(m_Line->GetPositions()[1], Vector3f(5, 5, 5));
}

TEST_F(LineRendererTest, ALocalLineFollowsItsTransformAndAWorldLineIgnoresIt)
{
    m_GameObject->QueryComponent<Transform>()->SetPosition(Vector3f(10, 0, 0));
    m_Line->SetPosition(0, Vector3f(0, 2, 0));
    AABB box;
    m_Line->GetWorldAABB(box);
    ExpectBox(box, Vector3f(0, 1, 0.5f), Vector3f(0, 1, 0.5f), "world line, world box");
    m_Line->GetLocalAABB(box);
    // A world line's local box is its world box taken back through the transform: centre x 0 - 10
    // = -10.
    ExpectBox(box, Vector3f(-10, 1, 0.5f), Vector3f(0, 1, 0.5f), "world line, local box");

    m_Line->SetUseWorldSpace(false);
    m_Line->GetWorldAABB(box);
    // The same stored positions now count as local, so the transform moves the centre to x 0 + 10
    // = 10.
    ExpectBox(box, Vector3f(10, 1, 0.5f), Vector3f(0, 1, 0.5f), "local line, world box");
    m_Line->GetLocalAABB(box);
    ExpectBox(box, Vector3f(0, 1, 0.5f), Vector3f(0, 1, 0.5f), "local line, local box");

    // Without positions the box is empty, at the transform.
    m_Line->SetVertexCount(0);
    m_Line->GetWorldAABB(box);
    ExpectBox(box, Vector3f(10, 0, 0), Vector3f(0, 0, 0), "no positions");
}

TEST_F(LineRendererTest, TheRendererUpdateAnnouncesChangedBoundsOnce)
{
    m_Line->SetWidth(2.0f, 3.0f);
    EXPECT_TRUE(m_Line->AreBoundsDirty());
    // Clears the flag before the colours are set. Otherwise the flag left by SetWidth would hide
    // whether SetColors raises it.
    Renderer::UpdateAllRenderers();
    EXPECT_FALSE(m_Line->AreBoundsDirty());
    // Colours are only stored.
    m_Line->SetColors(ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8));
    EXPECT_FALSE(m_Line->AreBoundsDirty());
}

TEST_F(LineRendererTest, ASavedLineKeepsItsPositionsWidthsColoursAndSpace)
{
    // The saved count, widths, colours and space all differ from an added line's defaults, so a
    // value lost in the file would show up as its default.
    m_Line->SetVertexCount(3);
    m_Line->SetPosition(2, Vector3f(1, 2, 3));
    m_Line->SetWidth(0.5f, 0.25f);
    m_Line->SetColors(ColorRGBA32(10, 20, 30, 40), ColorRGBA32(50, 60, 70, 80));
    m_Line->SetUseWorldSpace(false);
    FileRoundTrip files;
    LineRenderer* loaded = files.Load(*m_Line);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPositions(), m_Line->GetPositions());
    EXPECT_EQ(loaded->GetStartWidth(), 0.5f);
    EXPECT_EQ(loaded->GetEndWidth(), 0.25f);
    EXPECT_EQ(loaded->GetStartColor(), ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(loaded->GetEndColor(), ColorRGBA32(50, 60, 70, 80));
    EXPECT_FALSE(loaded->GetUseWorldSpace());
    EXPECT_TRUE(loaded->GetVisible());
}
