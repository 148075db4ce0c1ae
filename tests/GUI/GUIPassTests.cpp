// The GUI pass through the GUI manager with real script components: the layout event, the order by
// depth, used events, scripts without automatic layout, exceptions, scripts destroyed during the pass,
// control IDs across passes, Tab focus and the event filters.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIPass.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "tests/MonoLifecycle/LifecycleTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace LifecycleTest;

namespace
{
// A null result becomes -999 instead of being unboxed, so a managed call that returned nothing
// fails the comparison with an expected control ID.
int MonoObjectToInt(MonoObject* o)
{
    return o ? *static_cast<int*>(mono_object_unbox(o)) : -999;
}

// Distinct bits, so a test can combine behaviours: kFocusable | kDisabled is 64 + 128 = 192. They
// reach the managed Config.Set as a bare int, so the values must agree with what the script side
// tests for.
enum Flags
{
    kUseMouseDown = 1,
    kThrow = 2,
    kExit = 4,
    kNoLayout = 8,
    kDestroyOther = 16,
    kTraceIDs = 32,
    kFocusable = 64,
    kDisabled = 128,
    kKeepEvent = 256
};

// Tests create probes, send an event and compare the trace: comma-separated name:type entries in
// call order, where 0 is mouse down, 1 mouse up, 7 repaint and 8 layout. Taking the trace also
// empties it, so each comparison covers only what ran since the previous one.
class GUIPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitGUIManager();
        InitGUIClipGlobals();
        InstallGUIPass();
        // Drops whatever an earlier test in the same process left in the trace.
        TakeTrace();
    }
    void TearDown() override
    {
        // Instance IDs are kept rather than pointers because a script may have destroyed an object
        // during the test; its ID then resolves to null and is skipped. The objects go while the
        // GUI manager still exists.
        for (int id : m_Objects)
            if (Object* go = Object::IDToPointer(id))
                DestroyObjectHighLevel(go);
        m_Objects.clear();
        SetGUIEventDispatcher(nullptr);
        CleanupGUIManager();
        ReleaseGUIClipGlobals();
    }

    // A probe whose game object is `name`; configured before it wakes.
    MonoBehaviour* Probe(const char* name, int depth, int flags)
    {
        // Managed calls take int arguments by address, so these need to be local variables that
        // outlive the call; the string is passed as an object.
        int d = depth, f = flags;
        CallStatic("Config", "Set", {MonoStringNew(name), &d, &f});
        Quelt::GameObject& go = NewGameObject(name);
        m_Objects.push_back(go.GetInstanceID());
        return AddScript(go, "GUIProbe");
    }

    void Send(int type, Vector2f position = Vector2f(10, 10), uint16_t character = 0, int modifiers = 0)
    {
        // Queues one event and dispatches it at once, so the trace and the focus can be read as
        // soon as this returns.
        InputEvent event;
        event.type = type;
        event.mousePosition = position;
        event.character = character;
        event.modifiers = modifiers;
        GetGUIManager().QueueEvent(event);
        GetGUIManager().SendQueuedEvents();
    }

    int KeyboardControl() { return MonoObjectToInt(CallStatic("Config", "KeyboardControl")); }

    std::vector<int> m_Objects;
};
} // namespace

TEST_F(GUIPassTest, InputGoesFrontToBackByDepthAndTheRepaintBackToFront)
{
    // Created out of depth order, so that joining order (2, 0, 5, -1) cannot be mistaken for depth
    // order in the traces.
    Probe("d2", 2, 0);
    Probe("d0", 0, 0);
    Probe("d5", 5, 0);
    Probe("dm1", -1, 0);
    Send(InputEvent::kMouseDown);
    // The layout event (8) reaches every script in joining order first.
    EXPECT_EQ(TakeTrace(), "d2:8,d0:8,d5:8,dm1:8,dm1:0,d0:0,d2:0,d5:0");
    GetGUIManager().Repaint();
    // The repaint is preceded by a layout event of its own. Depth 5 draws first and -1 last, which
    // puts the script that gets input first on top.
    EXPECT_EQ(TakeTrace(), "d2:8,d0:8,d5:8,dm1:8,d5:7,d2:7,d0:7,dm1:7");
}

// Passes may share one managed event copy, but never one a script took through Event.current: a
// script that keeps its pass's event still reads that pass's type after later passes.
TEST_F(GUIPassTest, AnEventAScriptKeptIsItsOwnCopyThatLaterPassesLeaveAlone)
{
    for (const char* name : {"quiet", "quiet2"})
    {
        Quelt::GameObject& go = NewGameObject(name);
        m_Objects.push_back(go.GetInstanceID());
        ASSERT_NE(AddScript(go, "QuietProbe"), nullptr);
    }
    Probe("keep", 0, kKeepEvent);
    Send(InputEvent::kMouseDown);
    GetGUIManager().Repaint();
    Send(InputEvent::kMouseUp);
    // Only the kept events matter here, so the trace is thrown away.
    TakeTrace();
    MonoObject* kept = CallStatic("Config", "KeptEvents");
    ASSERT_NE(kept, nullptr);
    // Three dispatches, each a layout (8) followed by its own event: 0, 7 and 1. If the kept
    // events were one shared copy, the earlier entries would show a later pass's type.
    EXPECT_EQ(MonoStringToCpp(reinterpret_cast<MonoString*>(kept)), "8,0,8,7,8,1");
}

TEST_F(GUIPassTest, AmongEqualDepthsTheEarlierJoinedGetsInputFirstAndDrawsLast)
{
    Probe("first", 1, 0);
    Probe("second", 1, 0);
    Send(InputEvent::kMouseUp);
    // With equal depths the input order is the joining order, and the repaint below is its exact
    // reverse.
    EXPECT_EQ(TakeTrace(), "first:8,second:8,first:1,second:1");
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "first:8,second:8,second:7,first:7");
}

TEST_F(GUIPassTest, AUsedEventStopsTheInputDispatchAndMarksTheMouseUsed)
{
    Probe("front", 0, kUseMouseDown);
    Probe("back", 3, 0);
    Send(InputEvent::kMouseDown);
    // The layout still reaches both scripts because it runs before the input; only the press
    // itself stops at "front".
    EXPECT_EQ(TakeTrace(), "front:8,back:8,front:0");
    EXPECT_TRUE(GetGUIManager().GetMouseUsed());
    EXPECT_NE(MonoObjectToInt(CallStatic("Config", "HotControl")), 0);
    // The repaint clears the flag and every script draws.
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "front:8,back:8,back:7,front:7");
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
}

TEST_F(GUIPassTest, ScriptsWithoutLayoutGetEveryEventFirstAndTheirUseHidesItFromNobody)
{
    Probe("plain", 1, kNoLayout | kUseMouseDown);
    Probe("plain2", 1, kNoLayout);
    Send(InputEvent::kMouseDown);
    EXPECT_EQ(TakeTrace(), "plain:0,plain2:0");
    // Same depth as the other two, so depth cannot explain the order: the scripts without layout
    // get the press before the layout event is even sent. The press used by "plain" still arrives
    // here.
    Probe("layout", 1, 0);
    Send(InputEvent::kMouseDown);
    EXPECT_EQ(TakeTrace(), "plain:0,plain2:0,layout:8,layout:0");
}

TEST_F(GUIPassTest, AThrowingOnGUIIsLoggedAndTheNextScriptStillRunsWhileExitGUIIsQuiet)
{
    Probe("thrower", 0, kThrow);
    Probe("leaver", 1, kExit);
    Probe("after", 2, 0);
    LogCapture log;
    Send(InputEvent::kMouseDown);
    EXPECT_EQ(TakeTrace(), "thrower:8,leaver:8,after:8,thrower:0,leaver:0,after:0");
    int failures = 0;
    for (const std::string& message : log.Messages())
    {
        // Adds 1 for each message that contains the text. The log is read before the repaint
        // below, so only the mouse-down dispatch is counted.
        failures += message.find("probe thrower failed") != std::string::npos;
        EXPECT_EQ(message.find("ExitGUIException"), std::string::npos) << message;
    }
    // Once in the layout pass and once in the input pass.
    EXPECT_EQ(failures, 2);
    // The abandoned passes left no clip behind and the next pass starts cleanly.
    GetGUIManager().Repaint();
    EXPECT_EQ(TakeTrace(), "thrower:8,leaver:8,after:8,after:7,leaver:7,thrower:7");
}

TEST_F(GUIPassTest, AScriptDestroyedByAnothersOnGUIIsNotCalled)
{
    Probe("killer", 0, kDestroyOther);
    Probe("victim", 1, 0);
    CallStatic("Config", "SetVictim", {MonoStringNew("victim")});
    Send(InputEvent::kMouseDown);
    // The victim is missing even from the layout pass: the killer, which joined first, destroys it
    // during its own layout event, so both passes have to cope with a script that has gone.
    EXPECT_EQ(TakeTrace(), "killer:8,killer:0");
    // The victim's name is static script state, so it is cleared for the tests that follow.
    CallStatic("Config", "SetVictim", {nullptr});
}

TEST_F(GUIPassTest, ControlIDsStayTheSameInTheLayoutInputAndRepaintPasses)
{
    Probe("ids", 1, kTraceIDs);
    Send(InputEvent::kMouseDown);
    GetGUIManager().Repaint();
    const std::string trace = TakeTrace();
    // ids:8=a/b,ids:0=a/b,ids:8=a/b,ids:7=a/b
    std::vector<std::string> ids;
    // Takes the text between each '=' and the next comma: in "ids:8=5/6,ids:0=5/6" the first '='
    // is at 5 and the comma at 9, giving 3 characters, "5/6". The last entry has no comma; the
    // length is then huge and substr stops at the end of the string.
    for (size_t at = trace.find('='); at != std::string::npos; at = trace.find('=', at + 1))
        ids.push_back(trace.substr(at + 1, trace.find(',', at) - at - 1));
    ASSERT_EQ(ids.size(), 4u) << trace;
    for (const std::string& id : ids)
        EXPECT_EQ(id, ids.front()) << trace;
    // The two controls must also differ from each other, or a constant ID would pass the checks
    // above.
    EXPECT_NE(ids.front().substr(0, ids.front().find('/')), ids.front().substr(ids.front().find('/') + 1));
}

TEST_F(GUIPassTest, TabAndShiftTabMoveKeyboardFocusThroughTheFocusableControls)
{
    Probe("focus", 1, kFocusable);
    Send(InputEvent::kMouseDown);
    const std::string trace = TakeTrace();
    // The last '=' belongs to the input pass. std::stoi stops at the first slash, so "12/13/14"
    // gives 12; the assertion below confirms that the three IDs are consecutive.
    const std::string ids = trace.substr(trace.rfind('=') + 1);
    const int f1 = std::stoi(ids), f2 = f1 + 1, f3 = f1 + 2;
    ASSERT_EQ(ids, std::to_string(f1) + "/" + std::to_string(f2) + "/" + std::to_string(f3));
    // The press used by nothing cleared the focus: Tab from nothing gives the first, Shift-Tab the last.
    EXPECT_EQ(KeyboardControl(), 0);
    // The steps build on each other, each starting from the focus the previous one left. The
    // fourth wraps from last to first, the fifth from first back to last.
    struct Step
    {
        int modifiers;
        int expected;
    } steps[] = {{0, f1},
                 {0, f2},
                 {0, f3},
                 {0, f1},
                 {InputEvent::kShift, f3},
                 {InputEvent::kShift, f2},
                 {InputEvent::kShift, f1}};
    for (const Step& step : steps)
    {
        // Character 9 is the tab character.
        Send(InputEvent::kKeyDown, Vector2f(), 9, step.modifiers);
        EXPECT_EQ(KeyboardControl(), step.expected) << step.modifiers;
    }
    TakeTrace();
}

TEST_F(GUIPassTest, DisabledControlsAreSkippedByTabAndEventsReadAsIgnoreWhileDisabled)
{
    Probe("disabled", 1, kFocusable | kDisabled);
    Send(InputEvent::kMouseDown);
    const std::string trace = TakeTrace();
    const int f1 = std::stoi(trace.substr(trace.rfind('=') + 1));
    Send(InputEvent::kKeyDown, Vector2f(), 9);
    EXPECT_EQ(KeyboardControl(), f1);
    Send(InputEvent::kKeyDown, Vector2f(), 9);
    // The second Tab goes from the first control to the third; the disabled one between them is
    // passed over but still takes up an ID.
    EXPECT_EQ(KeyboardControl(), f1 + 2);
    TakeTrace();

    Probe("filtered", 1, kDisabled);
    Send(InputEvent::kMouseDown);
    const std::string filtered = TakeTrace();
    // The number after '~' is the type read while disabled: the press (0) reads as 11, while the
    // layout event stays 8. The trace also holds the first probe's entries, hence a search rather
    // than an exact comparison.
    EXPECT_NE(filtered.find("filtered:0~11"), std::string::npos) << filtered;
    EXPECT_NE(filtered.find("filtered:8~8"), std::string::npos) << filtered;
}

TEST_F(GUIPassTest, WithoutGUIScriptsNothingRunsAndTheMouseIsNotUsed)
{
    Send(InputEvent::kMouseDown);
    GetGUIManager().Repaint();
    EXPECT_FALSE(GetGUIManager().GetMouseUsed());
    EXPECT_EQ(TakeTrace(), "");
}

TEST(GUIEvents, KeyDescriptionsBecomeKeyDownEvents)
{
    const std::string result = CallStaticString("EventChecks", "KeyboardEvents");
    // Each entry is description=type, then c character, k key code, m modifier bits. Prefixes add
    // up, so "#&x" gives m5, and "^a" keeps key 97 but has no character. An empty or unknown
    // description still yields a key-down event, with key code 0.
    EXPECT_EQ(result, "^a=4 c0 k97 m2;a=4 c97 k97 m0;#&x=4 c0 k120 m5;=4 c0 k0 m0;[5]=4 c53 k261 m0;"
                      "up=4 c0 k273 m64;return=4 c10 k13 m0;%space=4 c32 k32 m8;f15=4 c0 k296 m64;"
                      "pgdown=4 c0 k281 m64;nosuchkey=4 c0 k0 m0");
}

TEST(GUIEvents, EqualityModifiersCommandNamesCopyBufferAndCallsOutsideAPass)
{
    EXPECT_EQ(CallStaticString("EventChecks", "Equality"), "eq hash ne ne ne");
    EXPECT_EQ(CallStaticString("EventChecks", "Modifiers"), "True/False Copy[]");
    // A plain TEST without the fixture, so no GUI pass is running when the script makes this call.
    EXPECT_EQ(CallStaticString("EventChecks", "ControlOutsidePass"), "refused");
}
