// The input manager: key names, key states, buttons, the axes' smoothing and the serialized form.
#include "InputTestSupport.h"
#include <map>

using InputTest::InputFixture;

namespace
{
// Sets raw input on the manager, moves time on and checks what the queries answer. Key and button
// queries reflect SetKeyState at once, while axis values change only in ProcessInput, so axis
// tests set the state, call NextFrame with a time step where time matters, process, and then read.
// NextFrame also ends the "went down" and "went up" states and the mouse delta. The serialization
// tests instead pass axes through a recording transfer that logs each visited field and can play
// values back.
struct KeyNameCase
{
    int key;
    const char* name;
};

// A transfer kind of the tests' own: records each visit and, when reading, fills strings and numbers
// from what it was given.
class RecordingTransfer
{
public:
    explicit RecordingTransfer(bool reading) : m_Reading(reading) {}
    bool IsReading() const { return m_Reading; }
    void SetVersion(int version) { versions.push_back(version); }
    void Align() { visits.push_back("<align>"); }

    // The value's type picks the overload and with it the map that stores or supplies the value;
    // the shared Visit does the rest.
    void Transfer(std::string& value, const char* name, int flags) { Visit(value, strings, name, flags); }
    void Transfer(float& value, const char* name, int flags) { Visit(value, floats, name, flags); }
    void Transfer(int& value, const char* name, int flags) { Visit(value, ints, name, flags); }
    void Transfer(bool& value, const char* name, int flags) { Visit(value, bools, name, flags); }
    void Transfer(std::vector<InputAxis>& axes, const char* name, int flags)
    {
        // The array is logged as one visit of its own, then each axis adds its fields. When
        // reading, the vector is not resized: only axes already in it are filled.
        visits.push_back(std::string(name) + "#" + std::to_string(flags));
        for (InputAxis& axis : axes)
            axis.Transfer(*this);
    }

    // Each entry is the field name, a # and the flags in decimal, in visiting order; alignment
    // requests appear as their own entry.
    std::vector<std::string> visits;
    std::vector<int> versions;
    // Keyed by field name alone, so writing several axes leaves just the last one's values.
    // Playing values back therefore suits a single axis.
    std::map<std::string, std::string> strings;
    std::map<std::string, float> floats;
    std::map<std::string, int> ints;
    std::map<std::string, bool> bools;

private:
    template <class T, class Map> void Visit(T& value, Map& map, const char* name, int flags)
    {
        visits.push_back(std::string(name) + "#" + std::to_string(flags));
        // Reading a name that was never supplied gives an empty string, zero or false, and adds
        // that entry to the map.
        if (m_Reading)
            value = map[name];
        else
            map[name] = value;
    }
    bool m_Reading;
};
} // namespace

TEST(InputKeyNames, CodesAndNamesMatchTheTable)
{
    // The rows favour the ends of each numbered run, where an offset error would show. Joystick
    // buttons take 20 codes per stick: joystick 9 button 19 is 350 + 8 × 20 + 19 = 529.
    const KeyNameCase cases[] = {
        {8, "backspace"},
        {13, "return"},
        {32, "space"},
        {33, "!"},
        {36, "$"},
        {38, "&"},
        {48, "0"},
        {64, "@"},
        {91, "["},
        {97, "a"},
        {122, "z"},
        {127, "delete"},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {265, "[9]"},
        {266, "[.]"},
        {271, "enter"},
        {272, "equals"},
        {273, "up"},
        {276, "left"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {300, "numlock"},
        {306, "left ctrl"},
        {310, "left cmd"},
        {311, "left super"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {529, "joystick 9 button 19"},
    };
    // Checking both directions also shows that no two of these codes share a name.
    for (const KeyNameCase& c : cases)
    {
        EXPECT_EQ(KeyToString(c.key), c.name) << c.key;
        EXPECT_EQ(StringToKey(c.name), c.key) << c.name;
    }
}

TEST(InputKeyNames, UnnamedCodesAndUnknownNamesAreNoKey)
{
    // Capital letters (65, 90) have no names because letters are named by their lower-case codes.
    // 297 and 299 fall between f15 at 296 and numlock at 300, and 530 is one past the last
    // joystick button.
    for (int key : {0, 10, 37, 65, 90, 128, 159, 297, 299, -1, 530})
        EXPECT_EQ(KeyToString(key), "") << key;
    // Lookup is case-sensitive and ends with the last numbered name: mouse 6 and joystick 9 exist,
    // mouse 7 and joystick 10 do not. Code 0 means no key.
    for (const char* name : {"A", "Space", "mouse 7", "", "joystick 10 button 0"})
        EXPECT_EQ(StringToKey(name), 0) << name;
}

TEST_F(InputFixture, KeyHeldWentDownAndWentUpFollowTheFrame)
{
    const int key = StringToKey("space");
    m_Input->SetKeyState(key, true);
    EXPECT_TRUE(m_Input->GetKey(key));
    EXPECT_TRUE(m_Input->GetKeyDown(key));
    EXPECT_TRUE(m_Input->GetAnyKeyThisFrame());
    // A new frame drops "went down" but leaves the key held until a release arrives.
    NextFrame(0.1f);
    EXPECT_TRUE(m_Input->GetKey(key));
    EXPECT_FALSE(m_Input->GetKeyDown(key));
    EXPECT_TRUE(m_Input->GetAnyKey());
    EXPECT_FALSE(m_Input->GetAnyKeyThisFrame());
    // The press was in an earlier frame, so the release takes effect on GetKey at once. This
    // differs from the press and release within one frame below, where the key counts as held
    // until the frame ends, so that code polling once per frame cannot miss it.
    m_Input->SetKeyState(key, false);
    EXPECT_TRUE(m_Input->GetKeyUp(key));
    EXPECT_FALSE(m_Input->GetKey(key));

    // Pressed and released within one frame: still held in that frame.
    NextFrame(0.1f);
    m_Input->SetKeyState(key, true);
    m_Input->SetKeyState(key, false);
    EXPECT_TRUE(m_Input->GetKey(key));
    EXPECT_TRUE(m_Input->GetKeyUp(key));
    NextFrame(0.1f);
    EXPECT_FALSE(m_Input->GetKey(key));
    EXPECT_FALSE(m_Input->GetAnyKey());

    // Out-of-range codes are ignored rather than written past the key tables.
    m_Input->SetKeyState(kKeyCodeCount, true);
    m_Input->SetKeyState(-5, true);
    EXPECT_FALSE(m_Input->GetKey(kKeyCodeCount));
    EXPECT_FALSE(m_Input->GetAnyKey());
}

TEST_F(InputFixture, Fire1FollowsMouseButtonZero)
{
    m_Input->SetKeyState(kKeyMouse0, true);
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_TRUE(m_Input->GetButtonDown("Fire1"));
    // Each button answers for its own keys only.
    EXPECT_FALSE(m_Input->GetButton("Fire2"));
    NextFrame(0.1f);
    EXPECT_TRUE(m_Input->GetButton("Fire1"));
    EXPECT_FALSE(m_Input->GetButtonDown("Fire1"));
    m_Input->SetKeyState(kKeyMouse0, false);
    EXPECT_TRUE(m_Input->GetButtonUp("Fire1"));
    EXPECT_FALSE(m_Input->GetButton("fire1")); // names are case-sensitive
    // An unknown name is not an error: it reads as not pressed, and as 0 for an axis.
    EXPECT_FALSE(m_Input->GetButton("No Such Axis"));
    EXPECT_EQ(m_Input->GetAxis("No Such Axis"), 0.0f);
}

TEST_F(InputFixture, ButtonDownIgnoresAxesThatAreNotKeyAxes)
{
    // A mouse axis that names a key: GetButton sees it, GetButtonDown does not.
    InputAxis axis("Odd");
    axis.MakeMouse(0);
    axis.positiveKey = StringToKey("x");
    // The vector takes a copy, so the axis must be fully set up before this line; later changes to
    // the local would not reach the manager.
    m_Input->GetAxes().push_back(axis);
    m_Input->SetKeyState(StringToKey("x"), true);
    EXPECT_TRUE(m_Input->GetButton("Odd"));
    EXPECT_FALSE(m_Input->GetButtonDown("Odd"));
}

TEST_F(InputFixture, AnalogKeyAxisRampsSnapsAndFallsBack)
{
    const int right = StringToKey("right");
    const int left = StringToKey("left");

    m_Input->SetKeyState(right, true);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    // The value climbs by sensitivity × time, here 3 × 0.1 = 0.3, while the raw value jumps
    // straight to 1.
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.3f, 1e-5f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 1.0f);

    // Both held: the value stays, raw 0.
    m_Input->SetKeyState(left, true);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), 0.3f, 1e-5f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), 0.0f);

    // Negative only while positive with snap: first to 0, then down.
    m_Input->SetKeyState(right, false);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    // Without the snap the value would have to travel down from 0.3. The snap uses up this frame's
    // step, so the move to -0.3 comes only with the next one.
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("Horizontal"), -1.0f);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.3f, 1e-5f);

    // Neither: back toward 0 at the gravity rate (3 per second), never past it.
    m_Input->SetKeyState(left, false);
    // -0.3 + 3 × 0.05 = -0.15. The following step of 0.3 is larger than what remains and is cut
    // off at exactly 0 instead of swinging to 0.15.
    NextFrame(0.05f);
    m_Input->ProcessInput();
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -0.15f, 1e-5f);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);

    // Held long enough, the value stops at 1.
    m_Input->SetKeyState(right, true);
    // Each frame adds 3 × 0.2 = 0.6, so the limit is reached in the second frame and the other
    // three show that it holds.
    for (int frame = 0; frame < 5; ++frame)
    {
        NextFrame(0.2f);
        m_Input->ProcessInput();
    }
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 1.0f);
}

TEST_F(InputFixture, KeyAxesStandStillAtTimeScaleZero)
{
    // Ramping uses scaled time, so every step is 0 here. The raw value depends only on the key and
    // still reads 1.
    m_Time->SetTimeScale(0.0f);
    m_Input->SetKeyState(StringToKey("up"), true);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    EXPECT_EQ(m_Input->GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(m_Input->GetAxisRaw("Vertical"), 1.0f);
}

TEST_F(InputFixture, JoystickAxisDeadZoneAndClamp)
{
    const struct
    {
        float position;
        float expected;
    } cases[] = {
        {0.5f, (0.5f - 0.19f) / 0.81f},   {0.1f, 0.0f}, {-0.1f, 0.0f}, {1.2f, 1.0f}, {-1.2f, -1.0f},
        {-0.5f, -(0.5f - 0.19f) / 0.81f},
    };
    for (const auto& c : cases)
    {
        // No NextFrame is needed, because a joystick axis follows the stick directly and does not
        // ramp over time.
        m_Input->SetJoystickPosition(0, 0, c.position);
        m_Input->ProcessInput();
        // The key axis "Horizontal" is idle, so the joystick axis decides.
        EXPECT_NEAR(m_Input->GetAxis("Horizontal"), c.expected, 1e-6f) << c.position;
        // Joystick axis raw is its value, not the stick position.
        EXPECT_NEAR(m_Input->GetAxisRaw("Horizontal"), c.expected, 1e-6f) << c.position;
    }
}

TEST_F(InputFixture, InvertedJoystickAxisNegatesWithoutDrifting)
{
    // Default axis 13 is "Vertical" on the joystick's y axis, inverted.
    m_Input->SetJoystickPosition(0, 1, 1.0f);
    m_Input->ProcessInput();
    EXPECT_EQ(m_Input->GetAxis("Vertical"), -1.0f);
    // Processing twice with the stick unmoved shows that the value is worked out from the position
    // each time. Negating the stored value instead would flip it back to 1.
    m_Input->ProcessInput();
    EXPECT_EQ(m_Input->GetAxis("Vertical"), -1.0f);
    EXPECT_EQ(m_Input->GetJoystickPosition(10, 0), 0.0f);
    EXPECT_EQ(m_Input->GetJoystickPosition(0, 20), 0.0f);
}

TEST_F(InputFixture, MouseAxesScaleTheDeltaAndRawEqualsValue)
{
    m_Input->SetMouseDelta(Vector3f(10.0f, -4.0f, 2.0f));
    m_Input->ProcessInput();
    // The default mouse axes multiply the delta by 0.1, so 10 becomes 1, -4 becomes -0.4 and the
    // wheel's 2, carried in the z component, becomes 0.2.
    EXPECT_NEAR(m_Input->GetAxis("Mouse X"), 1.0f, 1e-6f);
    EXPECT_NEAR(m_Input->GetAxis("Mouse Y"), -0.4f, 1e-6f);
    EXPECT_NEAR(m_Input->GetAxis("Mouse ScrollWheel"), 0.2f, 1e-6f);
    EXPECT_EQ(m_Input->GetAxisRaw("Mouse X"), m_Input->GetAxis("Mouse X"));
    EXPECT_EQ(m_Input->GetAxis("Window Shake X"), 0.0f);

    // The delta belongs to one frame, so a mouse that stops moving does not keep turning the axes.
    NextFrame(0.1f);
    EXPECT_EQ(SqrMagnitude(m_Input->GetMouseDelta()), 0.0f);
}

TEST_F(InputFixture, SharedNameAnswersTheLargestMagnitude)
{
    // Keys give 0.3, the joystick about -0.5: the joystick wins until the keys pass it.
    m_Input->SetKeyState(StringToKey("right"), true);
    m_Input->SetJoystickPosition(0, 0, -0.6f);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    // The stick gives -0.41 / 0.81, about -0.506, which outweighs the keys' 0.3. The sign is kept:
    // the two are compared by size, not added.
    EXPECT_NEAR(m_Input->GetAxis("Horizontal"), -(0.6f - 0.19f) / 0.81f, 1e-6f);
    m_Input->SetJoystickPosition(0, 0, 0.0f);
    // Processing again without a new frame applies the same 0.1 s step once more, so the keys
    // reach about 0.6 and the centred stick no longer competes.
    m_Input->ProcessInput();
    EXPECT_GT(m_Input->GetAxis("Horizontal"), 0.5f);
}

TEST_F(InputFixture, ResetInputAxesClearsStateButKeepsPositionAndText)
{
    m_Input->SetKeyState(StringToKey("right"), true);
    NextFrame(0.1f);
    m_Input->ProcessInput();
    m_Input->SetMousePosition(Vector2f(5.0f, 6.0f));
    m_Input->SetMouseDelta(Vector3f(1.0f, 1.0f, 0.0f));
    m_Input->SetJoystickPosition(2, 3, 0.7f);
    m_Input->AppendToInputString("ab");

    // Axis values, held keys, stick positions and the mouse delta go back to zero. The mouse
    // position and the typed text stay; the text is dropped only when the frame ends.
    m_Input->ResetInputAxes();
    EXPECT_EQ(m_Input->GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(m_Input->GetAnyKey());
    EXPECT_EQ(m_Input->GetJoystickPosition(2, 3), 0.0f);
    EXPECT_EQ(SqrMagnitude(m_Input->GetMouseDelta()), 0.0f);
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(5.0f, 6.0f));
    EXPECT_EQ(m_Input->GetInputString(), "ab");

    m_Input->InputEndFrame();
    EXPECT_EQ(m_Input->GetInputString(), "");
}

TEST_F(InputFixture, DefaultAxesAndResetRebuildThem)
{
    const char* const names[] = {"Horizontal",
                                 "Vertical",
                                 "Fire1",
                                 "Fire2",
                                 "Fire3",
                                 "Jump",
                                 "Mouse X",
                                 "Mouse Y",
                                 "Mouse ScrollWheel",
                                 "Window Shake X",
                                 "Window Shake Y",
                                 "Horizontal",
                                 "Vertical",
                                 "Fire1",
                                 "Fire2",
                                 "Fire3",
                                 "Jump"};
    // Removing an axis and setting a composition string first makes sure that the checks below see
    // the work of Reset and not leftovers from the fixture.
    m_Input->GetAxes().erase(m_Input->GetAxes().begin());
    m_Input->SetCompositionString("kana");
    m_Input->Reset();
    // Stops the test on a wrong count, since the loop and the fixed indices below would otherwise
    // run past the end of the axes.
    ASSERT_EQ(m_Input->GetAxes().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(m_Input->GetAxes()[i].m_Name, names[i]) << i;
    EXPECT_EQ(m_Input->GetCompositionString(), "");

    const InputAxis& fire1 = m_Input->GetAxes()[2];
    EXPECT_EQ(fire1.positiveKey, StringToKey("left ctrl"));
    EXPECT_EQ(fire1.altPositiveKey, kKeyMouse0);
    EXPECT_EQ(fire1.negativeKey, 0);
    // At 1000 per second a released button's value falls from 1 to 0 within a millisecond, so it
    // acts as on or off rather than ramping.
    EXPECT_EQ(fire1.gravity, 1000.0f);
    // Index 12 is the second "Vertical"; the first, at index 1, is the key axis. Names repeat, so
    // the index is what tells the two apart.
    const InputAxis& joystickVertical = m_Input->GetAxes()[12];
    EXPECT_EQ(joystickVertical.type, InputAxis::kJoystickAxis);
    EXPECT_TRUE(joystickVertical.invert);
    EXPECT_EQ(joystickVertical.dead, 0.19f);
}

TEST_F(InputFixture, QuitRequestIsSetAndCancelled)
{
    EXPECT_FALSE(m_Input->ShouldQuit());
    // This only raises a flag for the application to poll, which is why the request can still be
    // withdrawn.
    m_Input->QuitApplication();
    EXPECT_TRUE(m_Input->ShouldQuit());
    m_Input->CancelQuitApplication();
    EXPECT_FALSE(m_Input->ShouldQuit());
}

TEST_F(InputFixture, AxisTransfersItsFieldsInOrderWithKeysByName)
{
    RecordingTransfer writer(false);
    InputAxis& horizontal = m_Input->GetAxes()[0];
    horizontal.Transfer(writer);
    // The order is part of the stored format: a binary stream carries no names, so moving a field
    // would make existing data read wrongly. The alignment after the two bools pads them before
    // the integers that follow.
    const std::vector<std::string> expected = {"m_Name#0",
                                               "descriptiveName#0",
                                               "descriptiveNegativeName#0",
                                               "negativeButton#2048",
                                               "positiveButton#2048",
                                               "altNegativeButton#0",
                                               "altPositiveButton#0",
                                               "gravity#0",
                                               "dead#0",
                                               "sensitivity#2048",
                                               "snap#0",
                                               "invert#0",
                                               "<align>",
                                               "type#2048",
                                               "axis#0",
                                               "joyNum#0"};
    EXPECT_EQ(writer.visits, expected);
    EXPECT_EQ(writer.versions, std::vector<int>{3});
    // Keys are held as codes but stored by name, so StringToKey has to recognise every stored name
    // on the way back.
    EXPECT_EQ(writer.strings["positiveButton"], "right");
    EXPECT_EQ(writer.strings["altNegativeButton"], "a");

    RecordingTransfer reader(true);
    // The reader needs these copies, because a field missing from its maps would read as empty or
    // zero.
    reader.strings = writer.strings;
    reader.floats = writer.floats;
    reader.ints = writer.ints;
    reader.bools = writer.bools;
    reader.strings["positiveButton"] = "no such key";
    InputAxis read;
    read.Transfer(reader);
    EXPECT_EQ(read.m_Name, "Horizontal");
    // A name that is not recognised becomes 0, no key, and the remaining fields are still read.
    EXPECT_EQ(read.positiveKey, 0);
    EXPECT_EQ(read.negativeKey, StringToKey("left"));
    EXPECT_EQ(read.altPositiveKey, StringToKey("d"));
    EXPECT_EQ(read.sensitivity, 3.0f);
    EXPECT_TRUE(read.snap);
}

TEST_F(InputFixture, ManagerTransfersOnlyItsAxes)
{
    RecordingTransfer writer(false);
    m_Input->Transfer(writer);
    ASSERT_FALSE(writer.visits.empty());
    EXPECT_EQ(writer.visits.front(), "m_Axes#2048");
    // One visit for the array plus 16 per axis, counting the alignment entry: with the 17 default
    // axes that is 1 + 16 × 17 = 273. Another serialized field in the manager would break the sum.
    EXPECT_EQ(writer.visits.size(), 1 + 16 * m_Input->GetAxes().size());
}

TEST_F(InputFixture, DeviceRotationAndPositionAreZero)
{
    // With w at 0 as well this is not the identity rotation, whose w is 1, so callers must not
    // apply it as if it meant "unrotated".
    const Quaternionf rotation = GetRotation(0);
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(rotation.w, 0.0f);
    EXPECT_EQ(SqrMagnitude(GetPosition(1)), 0.0f);
}
