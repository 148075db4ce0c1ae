// Control-ID states and the copy buffer.
#include "Runtime/GUI/CopyBuffer.h"
#include "Runtime/GUI/GUIState.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
enum Hint
{
    A = 100,
    B,
    C,
    X
};

// One pass: the position restarts, then each hint takes an ID.
std::vector<int> Pass(GUIState& state, std::vector<int> hints)
{
    state.ResetHintIndex();
    std::vector<int> ids;
    for (int hint : hints)
        ids.push_back(state.CalculateNextFromHintList(hint));
    return ids;
}
} // namespace

TEST(GUIState, RepeatedHintSequencesGetTheSameIDsAndAChangedOneSettlesInTheNextPass)
{
    GUIState state;
    const std::vector<int> first = Pass(state, {A, B, C});
    EXPECT_EQ(Pass(state, {A, B, C}), first);
    const int a = first[0];
    const int next = GetGlobalGUIState().m_NextControlID;
    // A, X, B, C: X misses from the position after A, so it and every later request get new IDs.
    const std::vector<int> changed = Pass(state, {A, X, B, C});
    EXPECT_EQ(changed, (std::vector<int>{a, next, next + 1, next + 2}));
    EXPECT_EQ(Pass(state, {A, X, B, C}), changed);
    ASSERT_EQ(state.GetHintList().size(), 6u);
    EXPECT_EQ(state.GetHintList()[4].hint, B);
    EXPECT_EQ(state.GetHintList()[4].id, next + 1);
}

TEST(GUIState, IDsAreUniqueAcrossStates)
{
    GUIState one, two;
    const int a = Pass(one, {A})[0];
    const int b = Pass(two, {A})[0];
    EXPECT_NE(a, b);
    EXPECT_EQ(b, a + 1);
}

TEST(GUIState, SkipToControlIDRepeatsThatControlsIDAndIgnoresUnknownIDs)
{
    GUIState state;
    const std::vector<int> ids = Pass(state, {A, B, C});
    state.ResetHintIndex();
    state.SkipToControlID(ids[1]);
    EXPECT_EQ(state.GetHintIndex(), 1u);
    EXPECT_EQ(state.CalculateNextFromHintList(B), ids[1]);
    state.SkipToControlID(12345678);
    EXPECT_EQ(state.GetHintIndex(), 2u);
    // Only forward: an ID behind the position is not found.
    state.SkipToControlID(ids[0]);
    EXPECT_EQ(state.GetHintIndex(), 2u);
}

TEST(CopyBuffer, StartsEmptyAndKeepsTheLastText)
{
    EXPECT_EQ(GetCopyBuffer(), "");
    SetCopyBuffer("gr\xc3\xbc\xc3\x9f"
                  "e");
    EXPECT_EQ(GetCopyBuffer(), "gr\xc3\xbc\xc3\x9f"
                               "e");
    SetCopyBuffer("");
    EXPECT_EQ(GetCopyBuffer(), "");
}
