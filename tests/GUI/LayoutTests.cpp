// The automatic layout through the real GUI pass: a script's OnGUI declares rows, columns, spaces,
// areas and options; the layout event records the tree and the following event gets the rects the
// layout computed (screen 480 x 320).
#include "Runtime/Mono/MonoUtility.h"
#include "tests/GUI/GUIScriptTest.h"

#include <gtest/gtest.h>
#include <string>

using namespace LifecycleTest;

namespace
{
class LayoutTest : public GUIScriptTest
{
protected:
    void SetUp() override
    {
        GUIScriptTest::SetUp();
        RegisterSkinScript(); // the toolbar cases make a skin of their own
        AddProbe("layout", "LayoutProbe");
        TakeTrace();
    }

    // Runs the layout event and one mouse-down event with the case; answers the trace.
    std::string Run(const char* layoutCase)
    {
        SetCase(layoutCase);
        return Send(InputEvent::kMouseDown, 470, 310);
    }

    void SetCase(const char* layoutCase)
    {
        CallStatic("LayoutProbe", "SetCase", {MonoStringNew(layoutCase)});
    }
};

TEST_F(LayoutTest, RowsAndColumnsPlaceTheirChildrenWithMarginsStretchAndOptions)
{
    struct Case
    {
        const char* name;
        const char* trace; // the rects of the event pass; the layout pass records only dummy rects
    };
    const Case cases[] = {
        // Neighbouring margins 4 and 6 collapse to 6; both entries reach their maximum of 100. Across
        // the row, the smaller top margin (4) becomes the row's own: the other entry sits 2 lower.
        {"margins", "0,0,100,20,106,2,100,20"},
        // A row 300 wide: entries without stretch keep their maximum; one with weight 1 takes the rest.
        {"row300", "0,0,100,20,100,0,100,20"},
        {"row300stretch", "0,0,200,20,200,0,100,20"},
        // 150 wide: every entry gets the same share between its minimum (50) and maximum (100).
        {"row150", "0,0,75,20,75,0,75,20"},
        // A space of 20 in a column adds 20 pixels of height.
        {"space", "0,0,10,10,0,30,10,10"},
        // A flexible space pushes the entry to the row's right edge.
        {"flexible", "250,0,50,20"},
        // Width and Height fix the size whatever the style's stretch; MaxWidth after MinWidth lowers
        // the minimum, so the entry is 50 wide.
        {"fixed", "0,0,100,40,0,40,50,10"},
        // An area's children are placed from its corner, across its width.
        {"area", "0,0,200,10,corner 10,20"},
        // A toolbar is n x its widest element plus the collapsed margins between its elements' styles
        // (first, middle, last), and the first's left and the last's right margin. One element: the
        // passed style's own margins (2 + 9), 30 + 11 wide. (The column takes its only child's margins
        // as its own, so the toolbar sits at 0, as in "margins".)
        {"toolbar1", "0,0,41,20"},
        // first 30 (3|5), last 25 (4|1): 2 x 30 + 3 + max(5, 4) + 1.
        {"toolbar2", "0,0,69,20"},
        // first 30 (3|5), middle 40 (2|7) twice, last 25 (4|1): 4 x 40 + 3 + 5 + 7 + 7 + 1.
        {"toolbar4", "0,0,183,20"},
        // The same two elements once the skin holds a first style 50 wide: 2 x 50 + 3 + 5 + 1; and with
        // the base style renamed, so that it draws all three: 2 x 30 + 2 + 9 + 9.
        {"toolbar2rebuilt", "0,0,109,20"},
        {"toolbar2renamed", "0,0,80,20"},
        {"toolbar2", "0,0,69,20"},
        // A selection grid of 3 in 2 columns: 2 x 30 wide, 2 rows of 20. A negative column count is no
        // columns: the grid keeps the sizes of its options (none), never negative ones.
        {"grid", "0,0,60,40,0,40,0,0"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.name), c.trace) << c.name;
    }
}

TEST_F(LayoutTest, AnEventPassAskingForMoreRectsThanTheLayoutRecordedFails)
{
    EXPECT_EQ(Run("overflow"), "0,0,10,10,The layout was asked for entry 1 of a group holding 1 entries in a "
                               "MouseDown event; OnGUI must declare the same controls in every event");
}
} // namespace
