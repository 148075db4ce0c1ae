// GUI text layouts over a small authored font (letters 10 pixels wide, space 5, lines 20 apart):
// line breaks, word wrapping, tabs, alignment, cursor queries and the cache's reuse and release.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Misc/TimeManager.h"
#include "tests/GUI/TestFont.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
uint64_t gTicks = 1000000000ull;
uint64_t FakeTicks()
{
    return gTicks;
}

class TextLayoutTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Font = MakeTestFont();

        SetSystemTickSource(&FakeTicks);
        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override { TextMeshGenerator2::Flush(); }

    static TextMeshGenerator2& Layout(const std::string& text, int anchor = 0, float wrap = 0.0f)
    {
        std::vector<uint16_t>& units = Units(text);
        return TextMeshGenerator2::Get(UTF16String(units.data(), static_cast<int>(units.size())), s_Font,
                                       anchor, wrap, 16.0f);
    }
    // Kept alive: the layout copies the text, the request only borrows it.
    static std::vector<uint16_t>& Units(const std::string& text)
    {
        static std::vector<std::vector<uint16_t>> keep;
        keep.emplace_back(text.begin(), text.end());
        return keep.back();
    }
    static void NextFrame()
    {
        gTicks += 20000000ull;
        GetTimeManager()->Update();
    }

    static Font* s_Font;
};
Font* TextLayoutTest::s_Font = nullptr;

void ExpectPoint(const Vector2f& p, float x, float y, const std::string& what)
{
    EXPECT_FLOAT_EQ(p.x, x) << what;
    EXPECT_FLOAT_EQ(p.y, y) << what;
}
} // namespace

TEST_F(TextLayoutTest, EmptyTextIsOneLineAndANewlineAtTheEndOpensASecond)
{
    TextMeshGenerator2& empty = Layout("");
    EXPECT_FLOAT_EQ(empty.GetExtent().height, 20.0f);
    EXPECT_FLOAT_EQ(empty.GetExtent().width, 0.0f);
    EXPECT_EQ(empty.GetCursorPositions().size(), 1u);
    TextMeshGenerator2& two = Layout("a\n");
    EXPECT_FLOAT_EQ(two.GetExtent().height, 40.0f);
    EXPECT_FLOAT_EQ(two.GetExtent().width, 10.0f);
    // Four vertices per slot, six indices per glyph.
    EXPECT_EQ(two.GetMesh()->GetVertices().size(), 12u);
    // Glyph quads hang from the pen: vert y -2 puts the top 2 pixels below the line top.
    EXPECT_FLOAT_EQ(two.GetMesh()->GetVertices()[0].y, 2.0f);
    EXPECT_FLOAT_EQ(two.GetMesh()->GetVertices()[2].y, 18.0f);
}

TEST_F(TextLayoutTest, ALongWordBreaksBetweenLettersAndAFollowingWordMovesWhole)
{
    TextMeshGenerator2& broken = Layout("aaaa bb", 0, 35.0f);
    ExpectPoint(broken.GetCursorPositions()[3], 0, 20, "the fourth letter starts the second line");
    ExpectPoint(broken.GetCursorPositions()[7], 35, 20, "end");
    EXPECT_FLOAT_EQ(broken.GetExtent().height, 40.0f);

    TextMeshGenerator2& moved = Layout("aa bbbb", 0, 50.0f);
    ExpectPoint(moved.GetCursorPositions()[3], 0, 20, "the second word starts the next line");
    ExpectPoint(moved.GetCursorPositions()[6], 30, 20, "its last letter");
    ExpectPoint(moved.GetCursorPositions()[7], 40, 20, "end");
}

TEST_F(TextLayoutTest, TrailingSpacesDoNotWidenALineButATrailingTabDoes)
{
    EXPECT_FLOAT_EQ(Layout("ab  ", 1).GetExtent().width, 20.0f);
    ExpectPoint(Layout("ab  ", 1).GetCursorPositions()[0], -10, 0, "centred");
    EXPECT_FLOAT_EQ(Layout("ab\t", 0).GetExtent().width, 32.0f);
    TextMeshGenerator2& right = Layout("ab", 2);
    EXPECT_FLOAT_EQ(right.GetExtent().x, -20.0f);
    ExpectPoint(right.GetCursorPositions()[0], -20, 0, "right aligned");
    // A pen on a stop moves on to the next one.
    ExpectPoint(Layout("a\tb").GetCursorPositions()[2], 16, 0, "after the tab");
    ExpectPoint(Layout("aaaaaaaaaaaaaaaa\tb").GetCursorPositions()[17], 176, 0, "after the tab on a stop");
    // With wrapping, a tab whose stop lies beyond the wrap width opens a line at one tab distance.
    ExpectPoint(Layout("aaaa\tb", 0, 45.0f).GetCursorPositions()[5], 16, 20, "after the wrapped tab");
}

TEST_F(TextLayoutTest, CursorQueriesFindTheNearestSlotOfTheLine)
{
    TextMeshGenerator2& text = Layout("ab\ncd");
    const Rectf rect(100, 50, 200, 100);
    ExpectPoint(text.GetCursorPosition(rect, 4), 110, 70, "d in the rectangle");
    ExpectPoint(text.GetCursorPosition(rect, 99), 120, 70, "clamped to the end");
    EXPECT_EQ(text.GetCursorIndexAtPosition(rect, Vector2f(50, 55)), 0);  // left of the first line
    EXPECT_EQ(text.GetCursorIndexAtPosition(rect, Vector2f(300, 55)), 2); // right of it: its newline
    EXPECT_EQ(text.GetCursorIndexAtPosition(rect, Vector2f(106, 75)), 4); // nearer d's left edge
    EXPECT_EQ(text.GetCursorIndexAtPosition(rect, Vector2f(104, 75)), 3);
    EXPECT_EQ(text.GetCursorIndexAtPosition(rect, Vector2f(150, 140)), 5); // below: the end
    EXPECT_EQ(text.GetCursorIndexAtPosition(rect, Vector2f(150, 0)), 0);   // above: the start
}

TEST_F(TextLayoutTest, TheCacheReusesMatchingLayoutsAndFreesThoseUnusedForSixFrames)
{
    TextMeshGenerator2& first = Layout("same", 4);
    EXPECT_EQ(&Layout("same", 4), &first);
    EXPECT_EQ(&Layout("same", 9), &first);
    EXPECT_NE(&Layout("same", 4, 100.0f), &first);
    EXPECT_NE(&Layout("same", 3), &first);
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 3u);
    // Size overrides on a font that is not dynamic are dropped with a warning, once per new entry.
    {
        LogCapture log;
        std::vector<uint16_t>& units = Units("other");
        const UTF16String text(units.data(), static_cast<int>(units.size()));
        TextMeshGenerator2& sized = TextMeshGenerator2::Get(text, s_Font, 0, 0.0f, 16.0f, 30, 0);
        EXPECT_EQ(&TextMeshGenerator2::Get(text, s_Font, 0, 0.0f, 16.0f, 30, 0), &sized);
        EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1);
    }
    TextMeshGenerator2::Flush();

    // A new entry counts as used only once it is found again (or drawn).
    NextFrame();
    Layout("kept");
    Layout("dropped");
    Layout("dropped");
    for (int frame = 0; frame < 5; ++frame)
    {
        NextFrame();
        TextMeshGenerator2::GarbageCollect();
        Layout("kept");
    }
    EXPECT_EQ(TextMeshGenerator2::GetCacheSize(), 2u);
    NextFrame();
    TextMeshGenerator2::GarbageCollect();
    ASSERT_EQ(TextMeshGenerator2::GetCacheSize(), 1u);
    EXPECT_EQ(Layout("kept").GetCursorPositions().size(), 5u);
}
