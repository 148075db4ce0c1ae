// The simple GUI controls through the GUI manager with a real script component: what a press and a
// release do to buttons, repeat buttons, toggles and selection grids, and the managed style objects.
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "tests/GUI/GUIScriptTest.h"

#include <gtest/gtest.h>
#include <string>

using namespace LifecycleTest;

namespace
{
class ControlTest : public GUIScriptTest
{
protected:
    void SetUp() override
    {
        GUIScriptTest::SetUp();
        TakeTrace();
    }

    void Use(const char* kind, int xCount = 2)
    {
        int x = xCount;
        CallStatic("Controls", "Use", {MonoStringNew(kind), &x});
        AddProbe("controls", "ControlProbe");
    }
};

constexpr int kDown = InputEvent::kMouseDown;
constexpr int kUp = InputEvent::kMouseUp;
constexpr int kDrag = InputEvent::kMouseDrag;
} // namespace

TEST_F(ControlTest, AButtonClicksOnlyWhenReleasedOverItAfterAPressOnIt)
{
    Use("button");
    EXPECT_EQ(Send(kDown, 10, 10), "button False used=True changed=False");
    EXPECT_EQ(Send(kDrag, 150, 10), "button False used=True changed=False");
    EXPECT_EQ(Send(kUp, 10, 10), "button True used=True changed=False");
    // Dragged off and released outside: no click, the release is still the button's.
    Send(kDown, 10, 10);
    EXPECT_EQ(Send(kUp, 150, 150), "button False used=True changed=False");
    // Pressed outside and released inside: nothing, and the events stay for others.
    EXPECT_EQ(Send(kDown, 150, 150), "button False used=False changed=False");
    EXPECT_EQ(Send(kUp, 10, 10), "button False used=False changed=False");
}

TEST_F(ControlTest, ARepeatButtonIsTrueOnEachRepaintWhileHeldOverItAndOnTheReleaseOverIt)
{
    Use("repeat");
    Send(kDown, 10, 10);
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "repaint True");
    Send(kDrag, 150, 10);
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "repaint False");
    EXPECT_EQ(Send(kUp, 10, 10), "repeat True used=True changed=False");
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "repaint False");
}

TEST_F(ControlTest, AToggleReleasedOverItFlipsAndSetsChanged)
{
    Use("toggle");
    EXPECT_EQ(Send(kDown, 10, 10), "toggle False used=True changed=False");
    EXPECT_EQ(Send(kUp, 10, 10), "toggle True used=True changed=True");
    Send(kDown, 10, 10);
    EXPECT_EQ(Send(kUp, 150, 150), "toggle True used=True changed=False");
}

TEST_F(ControlTest, ASelectionGridSelectsTheCellNearestTheReleaseAndSetsChanged)
{
    // Five cells in two columns: three rows of 20 pixels in 100 x 60, the last row half full.
    Use("grid", 2);
    EXPECT_EQ(Send(kDown, 70, 30), "grid -1 used=True changed=False");
    EXPECT_EQ(Send(kUp, 70, 30), "grid 3 used=True changed=True");
    // Released over the empty half of the last row: the nearest cell, 10 pixels left of the point
    // (the cell above is 15 pixels away).
    Send(kDown, 60, 55);
    EXPECT_EQ(Send(kUp, 60, 55), "grid 4 used=True changed=True");
}

TEST_F(ControlTest, AGridWithoutColumnsIsOneColumnAndAnEmptyGridTakesNoControlID)
{
    // Five rows of 12 pixels.
    Use("grid", 0);
    Send(kDown, 80, 30);
    EXPECT_EQ(Send(kUp, 80, 30), "grid 2 used=True changed=True");
    TearDown();
    SetUp();
    Use("emptygrid");
    EXPECT_EQ(Send(kDown, 10, 10), "emptygrid 3 1 used=False changed=False");
}

TEST_F(ControlTest, ALabelUnderTheMouseSuppliesTheTooltipOfItsPass)
{
    Use("tooltip");
    Send(InputEvent::kMouseMove, 10, 10);
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "tooltip=tip");
    Send(InputEvent::kMouseMove, 150, 150);
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "tooltip=");
}

TEST_F(ControlTest, TheGUIColourAndEnabledStateReachTheStyleDrawerAndResetForEveryPass)
{
    Use("colors");
    // The layout pass leaves red and disabled behind, yet the input pass starts white and enabled again.
    EXPECT_EQ(Send(kDown, 10, 10), "start True True,start True True");
    // The last layout script ends the in-game windows, which reset the GUI settings once more.
    EXPECT_FLOAT_EQ(GUIStyle::GetColor().g, 1.0f);
    EXPECT_TRUE(GUIStyle::GetEnabled());
    GUIStyle::SetColor(ColorRGBAf(1, 1, 1, 1));
    GUIStyle::SetEnabled(true);
}

TEST(ManagedStyles, OffsetsAreCopiedIntoTheStyleAndGrowOrShrinkRectangles)
{
    EXPECT_EQ(
        CallStaticString("StyleChecks", "Offsets"),
        "52/7 (x:9.00, y:7.00, width:23.00, height:27.00) (x:11.00, y:13.00, width:17.00, height:13.00) 1 2 "
        "1/9");
}

TEST(ManagedStyles, ANewStyleClipsStretchesInWidthOnlyAndRoundsItsScreenSizeUp)
{
    EXPECT_EQ(CallStaticString("StyleChecks", "Defaults"), "Clip True False 15x10 40x10");
}

TEST(ManagedStyles, TemporaryContentIsSharedAndTheHashOfAnEmptyTextIsZero)
{
    EXPECT_EQ(CallStaticString("StyleChecks", "Contents"), "same two 0 0 True");
}

TEST(ManagedStyles, ReleasingANativeRecordTwiceReleasesItOnce)
{
    EXPECT_EQ(CallStaticString("StyleChecks", "ReleaseTwice"), "released");
}

TEST(ManagedStyles, ValuesReadIntoAStylesFieldsReachItsNativeRecordByItsFirstUse)
{
    EXPECT_EQ(CallStaticString("StyleChecks", "ValuesWrittenAfterConstruction"), "30x12");
}

// A press focuses the first of three controls inside a scroll view 50 pixels high; each key moves the
// focus with MoveNextAndScroll, which scrolls the view just far enough to show the new control (100
// pixels apart, 20 high). Past the last control the focus stays and nothing scrolls.
TEST_F(ControlTest, MoveNextAndScrollScrollsTheViewAroundTheOldFocusToTheNewOne)
{
    AddProbe("focus scroll", "FocusScrollProbe");
    auto key = [](char character)
    {
        InputEvent event;
        event.type = InputEvent::kKeyDown;
        event.character = static_cast<uint16_t>(character);
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
        return TakeTrace();
    };
    const std::string first = Send(kDown, 10, 10);
    EXPECT_EQ(first, "scroll=0 focus=0");
    struct Step
    {
        char key;
        const char* trace; // the layout pass before the key, which sees the previous key's scrolling
    } steps[] = {{'n', "scroll=0 focus=1,hinted True pages=True"},
                 {'n', "scroll=70 focus=2"},
                 {'n', "scroll=170 focus=3"},
                 {'p', "scroll=170 focus=3"},
                 {'p', "scroll=100 focus=2"}};
    for (const Step& step : steps)
    {
        EXPECT_EQ(key(step.key), step.trace) << step.key;
    }
}

// A press on each form of text field opens the on-screen keyboard with the field's text and the line
// mode of its form (the forms with a max length and a style swap it); only the password field's
// keyboard is secure, and it opens without autocorrection.
TEST_F(ControlTest, EachTextFieldFormOpensTheKeyboardWithItsTextLineModeAndSecurity)
{
    AddProbe("field forms", "FieldFormsProbe");
    struct Form
    {
        const char* text;
        bool multiline, secure, autocorrection;
    } forms[] = {{"plain", false, false, true},   {"limited", true, false, true},
                 {"area", true, false, true},     {"limited area", false, false, true},
                 {"content", false, false, true}, {"pw", false, true, false}};
    for (int row = 0; row < 6; ++row)
    {
        const Form& form = forms[row];
        EXPECT_EQ(Send(kDown, 10, row * 30.0f + 10), "") << row;
        MonoObject* boxed = CallStatic("FieldFormsProbe", "Keyboard");
        ASSERT_NE(boxed, nullptr);
        const auto* keyboard = reinterpret_cast<const KeyboardOnScreen*>(
            static_cast<intptr_t>(*static_cast<int64_t*>(mono_object_unbox(boxed))));
        ASSERT_NE(keyboard, nullptr) << row;
        EXPECT_EQ(keyboard->getText(), form.text) << row;
        EXPECT_EQ(keyboard->IsMultiline(), form.multiline) << row;
        EXPECT_EQ(keyboard->IsSecure(), form.secure) << row;
        EXPECT_EQ(keyboard->IsAutocorrecting(), form.autocorrection) << row;
    }
}

// An open field copies its keyboard's text on every repaint: an unchanged text comes back as the same
// string (nothing converted or allocated again), a typed character at once as the new text, and a
// secure keyboard's text likewise.
TEST(KeyboardText, AnUnchangedTextIsTheSameStringAndATypedOneIsReadAtOnce)
{
    for (MonoBoolean secure : {MonoBoolean(0), MonoBoolean(1)})
    {
        const std::string kept = secure ? " new" : " same";
        EXPECT_EQ(CallStaticString("KeyboardTextChecks", "Open", {MonoStringNew("ab"), &secure}), "ab new");
        EXPECT_EQ(CallStaticString("KeyboardTextChecks", "Read"), "ab" + kept) << int(secure);
        KeyboardOnScreen::ShellTypeText("c\xC3\xA9");
        EXPECT_EQ(CallStaticString("KeyboardTextChecks", "Read"), "abc\xC3\xA9 new") << int(secure);
        EXPECT_EQ(CallStaticString("KeyboardTextChecks", "Read"), "abc\xC3\xA9" + kept) << int(secure);
        KeyboardOnScreen::ShellFinish();
    }
}

// A field whose keyboard stays open takes the hot control with its press; once the field is no longer
// drawn it holds it no more, so a window can be dragged again.
TEST_F(ControlTest, ATextFieldNoLongerDrawnLeavesNoHotControlBehind)
{
    bool draw = true;
    CallStatic("HeldFieldProbe", "DrawField", {&draw});
    AddProbe("held field", "HeldFieldProbe");
    Send(kDown, 10, 10);
    Send(kUp, 10, 10);
    GetGUIManager().Repaint();
    draw = false;
    CallStatic("HeldFieldProbe", "DrawField", {&draw});
    GetGUIManager().Repaint();
    Send(kDown, 310, 210);
    Send(kDrag, 340, 210);
    Send(kUp, 340, 210);
    MonoObject* x = CallStatic("HeldFieldProbe", "WindowX");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(*static_cast<float*>(mono_object_unbox(x)), 330.0f);
    draw = true;
    CallStatic("HeldFieldProbe", "DrawField", {&draw});
}

TEST(ManagedClip, SettingTheClipRectangleFromManagedCodeReachesTheStyleDrawersClipRectangle)
{
    const Rectf saved = GUIStyle::GetGUIClipRect();
    float x = 5, y = 6, width = 70, height = 80;
    CallStatic("ClipRectChecks", "Set", {&x, &y, &width, &height});
    const Rectf clip = GUIStyle::GetGUIClipRect();
    GUIStyle::SetGUIClipRect(saved);
    EXPECT_EQ(clip.x, 5.0f);
    EXPECT_EQ(clip.y, 6.0f);
    EXPECT_EQ(clip.width, 70.0f);
    EXPECT_EQ(clip.height, 80.0f);
}
