// The trail renderer's points: recorded only when the object moved farther than the minimum distance,
// dropped after their time, visibility after more than two points, the autodestruct that waits for the
// trail to have shown, and what a saved trail keeps.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/MiscFilters/MiscFiltersTestSupport.h"
#include "tests/Support/FileRoundTrip.h"

#include <vector>

namespace
{
// What the tests need of one delayed call: the object it is aimed at and its delay.
struct DelayedRequest
{
    int instanceID;
    float delay;
};
// Global because the hook is a plain function without a context argument of the fixture's; SetUp
// empties it for each test.
std::vector<DelayedRequest> gRequests;

// Takes the place of the real delayed call. It notes the request and never runs the callback, so
// an autodestruct is seen as a request while the object stays alive for the checks and for
// TearDown.
void RecordDelayedCall(CoreDelayedCall*, int instanceID, float delay, void*, float, CoreCleanupUserData*, int)
{
    gRequests.push_back({instanceID, delay});
}

// Drives a trail by hand: the clock is set, the object is moved and the renderers are updated in
// explicit steps, so the age of every point is known.
class TrailRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRequests.clear();
        // Kept so that TearDown can put the hook back for the tests that follow.
        m_SavedHook = GetCallDelayedHook();
        SetCallDelayedHook(&RecordDelayedCall);
        // A known start time; the times in the tests count on from it.
        GetTimeManager()->SetTime(1.0);
        m_GameObject = &MakeGameObject("TrailRenderer", nullptr);
        m_Trail = m_GameObject->QueryComponent<TrailRenderer>();
        ASSERT_NE(m_Trail, nullptr);
        m_Transform = m_GameObject->QueryComponent<Transform>();
    }
    void TearDown() override
    {
        DestroyObjectHighLevel(m_GameObject);
        // The hook is put back only after the object is destroyed, so requests made during
        // destruction are still just recorded.
        SetCallDelayedHook(m_SavedHook);
    }
    // The clock is set first because the update stamps new points and ages old ones by it. The
    // update covers all renderers, as in a frame, and not the trail alone.
    void UpdateAt(double time)
    {
        GetTimeManager()->SetTime(time);
        Renderer::UpdateAllRenderers();
    }
    // Moves along x only, so the distance between two positions is the difference of their x. The
    // move comes before the update, which then sees the new position.
    void MoveTo(float x, double time)
    {
        m_Transform->SetPosition(Vector3f(x, 0, 0));
        UpdateAt(time);
    }

    CallDelayedHook m_SavedHook = nullptr;
    Quelt::GameObject* m_GameObject = nullptr;
    TrailRenderer* m_Trail = nullptr;
    Transform* m_Transform = nullptr;
};
} // namespace

TEST_F(TrailRendererTest, AnObjectAtRestKeepsOnePointUntilItsTimeHasPassed)
{
    // The first update records a point without any movement, as there is no earlier one to measure
    // from.
    UpdateAt(1.0);
    ASSERT_EQ(m_Trail->GetPoints().size(), 1u);
    EXPECT_EQ(m_Trail->GetTimes().front(), 1.0f);
    // Recorded at 1 with a time of 5: still there at 6, gone at the first update after it.
    UpdateAt(6.0);
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);
    UpdateAt(6.01);
    // The update that drops the last point does not record a new one for the resting object.
    EXPECT_TRUE(m_Trail->GetPoints().empty());
    EXPECT_FALSE(m_Trail->GetVisible());
    EXPECT_TRUE(m_Trail->IsQueuedForUpdate()) << "it stays in the update list to keep ageing";
}

TEST_F(TrailRendererTest, APointIsRecordedOnlyFartherThanTheMinimumDistanceNewestFirst)
{
    m_Trail->SetMinVertexDistance(0.5f);
    UpdateAt(1.0);
    MoveTo(0.5f, 1.1);
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u) << "exactly the minimum distance is not farther";
    // Distance is measured from the last recorded point, 0, and not from the last position, 0.5:
    // 1.0 is farther than 0.5, while the step from 0.5 would be exactly the minimum and record
    // nothing.
    MoveTo(1.0f, 1.2);
    MoveTo(3.0f, 1.3);
    ASSERT_EQ(m_Trail->GetPoints().size(), 3u);
    EXPECT_EQ(m_Trail->GetPoints().front(), Vector3f(3, 0, 0));
    EXPECT_EQ(m_Trail->GetPoints().back(), Vector3f(0, 0, 0));
    EXPECT_TRUE(m_Trail->GetVisible());
    // The stored box grew by every recorded point.
    AABB box;
    m_Trail->GetWorldAABB(box);
    // The box ends exactly at the outermost points along x.
    EXPECT_EQ(box.GetMin().x, 0.0f);
    EXPECT_EQ(box.GetMax().x, 3.0f);
}

TEST_F(TrailRendererTest, AutodestructWaitsUntilTheTrailHasShownAndFaded)
{
    m_Trail->SetAutodestruct(true);
    UpdateAt(1.0);
    // The point of 1.0 ran out at 6.0, so the trail is empty here, but a single point never made
    // it visible.
    UpdateAt(7.0);
    EXPECT_TRUE(gRequests.empty()) << "never shown: resting does not destroy";
    EXPECT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructArmed);

    MoveTo(1.0f, 7.1);
    MoveTo(2.0f, 7.2);
    // The third point makes the trail visible, which moves the state on from armed.
    MoveTo(3.0f, 7.3);
    EXPECT_EQ(m_Trail->GetAutodestructState(), TrailRenderer::kAutodestructArmedAndShown);
    EXPECT_TRUE(gRequests.empty());
    // At 12.25 the points of 7.1 and 7.2 are gone: two are left, and the object goes at once.
    UpdateAt(12.25);
    // 7.1 + 5 = 12.1 and 7.2 + 5 = 12.2 have passed at 12.25, 7.3 + 5 = 12.3 has not. The request
    // does not wait for that last point.
    EXPECT_EQ(m_Trail->GetPoints().size(), 1u);
    ASSERT_EQ(gRequests.size(), 1u);
    // The request names the game object, not the trail component.
    EXPECT_EQ(gRequests[0].instanceID, m_GameObject->GetInstanceID());
    EXPECT_LT(gRequests[0].delay, 0.0f);
}

TEST_F(TrailRendererTest, AnAddedTrailFadesWhiteOverFiveSecondsAndASavedOneKeepsItsSettings)
{
    EXPECT_EQ(m_Trail->GetTime(), 5.0f);
    EXPECT_EQ(m_Trail->GetMinVertexDistance(), 0.1f);
    EXPECT_EQ(m_Trail->GetColors().m_Keys[0], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m_Trail->GetColors().m_Keys[3], ColorRGBA32(255, 255, 255, 255));
    // Only the last key is transparent, so the fade falls between keys 3 and 4.
    EXPECT_EQ(m_Trail->GetColors().m_Keys[4], ColorRGBA32(255, 255, 255, 0));

    Gradient<5> colors = m_Trail->GetColors();
    // Four different channel values, so that swapped channels would show after loading.
    colors.m_Keys[2] = ColorRGBA32(1, 2, 3, 4);
    m_Trail->SetColors(colors);
    // The numbers differ from one another and are exact in binary, so a mixed-up field shows and
    // the exact comparisons below hold.
    m_Trail->SetTime(2.5f);
    m_Trail->SetStartWidth(0.75f);
    m_Trail->SetEndWidth(0.125f);
    m_Trail->SetMinVertexDistance(0.25f);
    FileRoundTrip files;
    // Both values are saved, so a flag that loads as a constant fails one of the passes.
    for (bool autodestruct : {true, false})
    {
        m_Trail->SetAutodestruct(autodestruct);
        TrailRenderer* loaded = files.Load(*m_Trail);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTime(), 2.5f);
        EXPECT_EQ(loaded->GetStartWidth(), 0.75f);
        EXPECT_EQ(loaded->GetEndWidth(), 0.125f);
        EXPECT_EQ(loaded->GetMinVertexDistance(), 0.25f);
        EXPECT_EQ(loaded->GetColors().m_Keys[2], ColorRGBA32(1, 2, 3, 4));
        EXPECT_EQ(loaded->GetAutodestructState(),
                  autodestruct ? TrailRenderer::kAutodestructArmed : TrailRenderer::kAutodestructOff);
    }
}
