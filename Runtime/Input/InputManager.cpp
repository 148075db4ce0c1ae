/*
 * Turns key, mouse, joystick and window-movement state into named axis values, and answers queries
 * by key code or axis name. The setters record input, ProcessInput lets each axis compute its
 * value from that state, and InputEndFrame then clears what belongs to one frame, so the calls
 * must keep this order. Axes are not handed the manager; they fetch it through GetInputManager.
 * Several axes may share a name, and lookups by name combine them. The default axes are built from
 * key names, which are resolved through tables filled on first use.
 */
#include "Runtime/Input/InputManager.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Misc/TimeManager.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

IMPLEMENT_CLASS(InputManager)
IMPLEMENT_OBJECT_SERIALIZE(InputManager)

// ---- key names ---------------------------------------------------------------------------------------

namespace
{
// An empty string in `keyToName` marks a code without a name; such codes are left out of
// `nameToKey`.
struct KeyNameTables
{
    std::string keyToName[kKeyCodeCount];
    std::map<std::string, int> nameToKey;
};

void SetName(KeyNameTables& tables, int key, const std::string& name)
{
    tables.keyToName[key] = name;
}

// Fills the code-to-name table, then rebuilds name-to-code by walking it in key order.
void SetupKeyNameMapping(KeyNameTables& tables)
{
    static const struct
    {
        int key;
        const char* name;
    } kNamed[] = {
        {8, "backspace"},      {9, "tab"},          {12, "clear"},        {13, "return"},
        {19, "pause"},         {27, "escape"},      {32, "space"},        {127, "delete"},
        {266, "[.]"},          {267, "[/]"},        {268, "[*]"},         {269, "[-]"},
        {270, "[+]"},          {271, "enter"},      {272, "equals"},      {273, "up"},
        {274, "down"},         {275, "right"},      {276, "left"},        {277, "insert"},
        {278, "home"},         {279, "end"},        {280, "page up"},     {281, "page down"},
        {300, "numlock"},      {301, "caps lock"},  {302, "scroll lock"}, {303, "right shift"},
        {304, "left shift"},   {305, "right ctrl"}, {306, "left ctrl"},   {307, "right alt"},
        {308, "left alt"},     {309, "right cmd"},  {310, "left cmd"},    {311, "left super"},
        {312, "right super"},  {313, "alt gr"},     {314, "compose"},     {315, "help"},
        {316, "print screen"}, {317, "sys req"},    {318, "break"},       {319, "menu"},
        {320, "power"},        {321, "euro"},       {322, "undo"},
    };
    for (const auto& entry : kNamed)
        SetName(tables, entry.key, entry.name);

    auto character = [&](int first, int last)
    {
        for (int key = first; key <= last; ++key)
            SetName(tables, key, std::string(1, static_cast<char>(key)));
    };
    // In these ranges the code is the character itself, so "a" is 97. Code 37 and the upper-case
    // letters 65 to 90 get no name, which means StringToKey("A") finds nothing and returns 0.
    character(33, 36);
    character(38, 64);
    character(91, 122);

    char buffer[64];
    for (int n = 0; n < 96; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "world %d", n);
        SetName(tables, 160 + n, buffer);
    }
    for (int n = 0; n < 10; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "[%d]", n);
        SetName(tables, 256 + n, buffer);
    }
    for (int n = 1; n <= 15; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "f%d", n);
        // F1 is 282 and F15 is 296, directly after "page down" at 281.
        SetName(tables, 281 + n, buffer);
    }
    for (int n = 0; n <= 6; ++n)
    {
        std::snprintf(buffer, sizeof(buffer), "mouse %d", n);
        SetName(tables, kKeyMouse0 + n, buffer);
    }
    for (int button = 0; button < 20; ++button)
    {
        std::snprintf(buffer, sizeof(buffer), "joystick button %d", button);
        SetName(tables, 330 + button, buffer);
    }
    for (int joystick = 1; joystick <= 9; ++joystick)
    {
        for (int button = 0; button < 20; ++button)
        {
            std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
            // Joystick numbers start at 1 here because the block at 330 to 349 holds the buttons
            // without a joystick number. Joystick 1 button 0 is 330 + 20 = 350, and joystick 9
            // button 19 is 330 + 180 + 19 = 529, so `kKeyCodeCount` must be above 529.
            SetName(tables, 330 + 20 * joystick + button, buffer);
        }
    }

    tables.nameToKey.clear();
    for (int key = 0; key < kKeyCodeCount; ++key)
    {
        // If two codes had the same name, the higher one would win, since it is written last.
        if (!tables.keyToName[key].empty())
            tables.nameToKey[tables.keyToName[key]] = key;
    }
}

// Built once per process, on first use.
const KeyNameTables& KeyNames()
{
    static const KeyNameTables s_Tables = []
    {
        KeyNameTables tables;
        SetupKeyNameMapping(tables);
        return tables;
    }();
    return s_Tables;
}

// Guards every index into the name table and the key state sets, whose [] operators do no range
// check.
bool IsKeyCode(int key)
{
    return key >= 0 && key < kKeyCodeCount;
}
} // namespace

// A code out of range and a code without a name both give an empty string.
std::string KeyToString(int key)
{
    return IsKeyCode(key) ? KeyNames().keyToName[key] : std::string();
}

// An unknown name gives 0, the same value the axes use for an unassigned key, so a misspelt name
// leaves that slot unassigned without an error.
int StringToKey(const std::string& name)
{
    const auto& nameToKey = KeyNames().nameToKey;
    auto found = nameToKey.find(name);
    return found == nameToKey.end() ? 0 : found->second;
}

Quaternionf GetRotation(int)
{
    return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
}

Vector3f GetPosition(int)
{
    return Vector3f(0.0f, 0.0f, 0.0f);
}

// ---- InputAxis ---------------------------------------------------------------------------------------

InputAxis::InputAxis(const std::string& name) : m_Name(name) {}

void InputAxis::MakeAnalogKey(int positive, int negative, int altPositive, int altNegative)
{
    type = kKeyOrButton;
    positiveKey = positive;
    negativeKey = negative;
    altPositiveKey = altPositive;
    altNegativeKey = altNegative;
    // Both rates are per second: at 3, a held key takes about a third of a second to go from 0 to
    // 1, and the value needs as long to fall back after release.
    gravity = 3.0f;
    sensitivity = 3.0f;
    snap = true;
}

void InputAxis::MakeButton(int positive, int altPositive)
{
    type = kKeyOrButton;
    positiveKey = positive;
    altPositiveKey = altPositive;
    negativeKey = 0;
    altNegativeKey = 0;
    // Rates this high make the axis act as a switch: a 16 ms frame adds 16, which Update clamps to
    // 1, and release brings it back to 0 just as fast.
    gravity = 1000.0f;
    sensitivity = 1000.0f;
    snap = false;
}

// Leaves `gravity` and `snap` as they were, because the mouse case in Update does not read them.
void InputAxis::MakeMouse(int deviceAxis)
{
    type = kMouseMovement;
    axis = deviceAxis;
    sensitivity = 0.1f;
    dead = 0.0f;
}

void InputAxis::MakeWindowMovement(int deviceAxis)
{
    type = kWindowMovement;
    axis = deviceAxis;
    sensitivity = 0.1f;
    dead = 0.0f;
}

void InputAxis::MakeJoystick(int deviceAxis)
{
    type = kJoystickAxis;
    axis = deviceAxis;
    gravity = 0.0f;
    sensitivity = 1.0f;
    // Stick values below 0.19 in magnitude count as rest; Update rescales the remainder so the
    // output still starts at 0.
    dead = 0.19f;
    snap = false;
    invert = false;
}

void InputAxis::Update()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
        return;

    // The value was stored negated by the previous update.
    if (invert)
        value = -value;

    switch (type)
    {
    case kKeyOrButton:
    {
        const float dt = GetDeltaTimeOrZero();
        // GetKey also reports keys that went down this frame, so a tap pressed and released
        // between two updates still moves the axis.
        const bool pos = input->GetKey(positiveKey) || input->GetKey(altPositiveKey);
        const bool neg = input->GetKey(negativeKey) || input->GetKey(altNegativeKey);
        // Stays 0 when neither direction or both directions are held; only a single direction sets
        // it to 1 or -1.
        rawValue = 0.0f;
        if (pos && neg)
        {
            // Both held: the value stays.
        }
        else if (!pos && !neg)
        {
            // The value falls toward 0 and the max and min stop it there: 0.02 with a step of 0.05
            // ends at 0, not -0.03. Zero gravity keeps the value after release.
            if (gravity != 0.0f)
            {
                const float g = gravity * dt;
                if (value > 0.0f)
                    value = std::max(value - g, 0.0f);
                else if (value < 0.0f)
                    value = std::min(value + g, 0.0f);
            }
        }
        else if (pos)
        {
            // With `snap`, reversing direction spends this update on jumping to 0, and the ramp
            // starts with the next one.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                float v = value + dt * sensitivity;
                // Reached on a reversal without `snap`, where gravity helps the key: from -1 with
                // both rates at 3 and a 0.1 s step, v becomes -0.7 and then -0.4.
                if (v < 0.0f)
                    v += dt * gravity;
                value = v >= 1.0f ? 1.0f : v;
            }
            rawValue = 1.0f;
        }
        else
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                // Mirror image of the positive case, clamped at -1.
                float v = value - dt * sensitivity;
                if (v > 0.0f)
                    v -= dt * gravity;
                value = v <= -1.0f ? -1.0f : v;
            }
            rawValue = -1.0f;
        }
        break;
    }
    case kMouseMovement:
    {
        const Vector3f& delta = input->GetMouseDelta();
        rawValue = axis == 0 ? delta.x : axis == 1 ? delta.y : delta.z;
        // The movement is already the amount for this frame, so it is neither scaled by the frame
        // time nor clamped: a delta of 25 at sensitivity 0.1 gives 2.5.
        value = rawValue * sensitivity;
        break;
    }
    case kJoystickAxis:
    {
        rawValue = input->GetJoystickPosition(joyNum, axis);
        const float v = rawValue * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (v > -dead && v < dead)
            value = 0.0f;
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = -((-v - dead) / (1.0f - dead));
        break;
    }
    case kWindowMovement:
    {
        const Vector2f& movement = input->GetWindowMovement();
        rawValue = axis == 0 ? movement.x : movement.y;
        value = rawValue * sensitivity;
        break;
    }
    default:
        break;
    }

    // Done last so that the ramp and snap tests above work on the uninverted value; the next
    // update undoes it before continuing.
    if (invert)
    {
        value = -value;
        rawValue = -rawValue;
    }
}

// ---- InputManager ------------------------------------------------------------------------------------

InputManager::InputManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    KeyNames();
    MakeDefault();
}

InputManager::~InputManager() = default;

bool InputManager::GetKey(int key) const
{
    // The down flag is included so that a key released again within the same frame still reads as
    // held for that frame.
    return IsKeyCode(key) && (m_CurrentKeyState[key] || m_KeyDownThisFrame[key]);
}

bool InputManager::GetKeyDown(int key) const
{
    return IsKeyCode(key) && m_KeyDownThisFrame[key];
}

bool InputManager::GetKeyUp(int key) const
{
    return IsKeyCode(key) && m_KeyUpThisFrame[key];
}

bool InputManager::GetAnyKey() const
{
    return m_CurrentKeyState.any() || m_KeyDownThisFrame.any();
}

bool InputManager::GetAnyKeyThisFrame() const
{
    return m_KeyDownThisFrame.any();
}

bool InputManager::GetButton(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        // One matching axis with a held key is enough, so a keyboard axis and a joystick axis
        // named "Fire1" both trigger the same button.
        if (axis.m_Name == name && (GetKey(axis.positiveKey) || GetKey(axis.negativeKey) ||
                                    GetKey(axis.altPositiveKey) || GetKey(axis.altNegativeKey)))
            return true;
    }
    return false;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        // Unlike GetButton, this considers only axes of the key type.
        if (axis.m_Name == name && axis.type == InputAxis::kKeyOrButton &&
            (GetKeyDown(axis.positiveKey) || GetKeyDown(axis.negativeKey) ||
             GetKeyDown(axis.altPositiveKey) || GetKeyDown(axis.altNegativeKey)))
            return true;
    }
    return false;
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && axis.type == InputAxis::kKeyOrButton &&
            (GetKeyUp(axis.positiveKey) || GetKeyUp(axis.negativeKey) || GetKeyUp(axis.altPositiveKey) ||
             GetKeyUp(axis.altNegativeKey)))
            return true;
    }
    return false;
}

float InputManager::GetAxis(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        // The largest magnitude wins and its sign is kept: 0.4 from the keys and -0.7 from the
        // stick give -0.7. On a tie the earlier axis stays, and an unknown name gives 0.
        if (axis.m_Name == name && std::fabs(axis.GetValue()) > std::fabs(result))
            result = axis.GetValue();
    }
    return result;
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.m_Name == name && std::fabs(axis.GetValueRaw()) > std::fabs(result))
            result = axis.GetValueRaw();
    }
    return result;
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    // `joyNum` and `axis` come from the axis settings, so an index outside the table reads as a
    // centred stick.
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickPositions[joystick][axis];
}

void InputManager::SetKeyState(int key, bool down)
{
    if (!IsKeyCode(key))
        return;
    // Only a change of state raises a flag, so a repeated down report for a held key is not a new
    // press. A press and release within one frame leave both flags set and the key up.
    if (down && !m_CurrentKeyState[key])
        m_KeyDownThisFrame[key] = true;
    if (!down && m_CurrentKeyState[key])
        m_KeyUpThisFrame[key] = true;
    m_CurrentKeyState[key] = down;
}

void InputManager::SetJoystickPosition(int joystick, int axis, float position)
{
    if (joystick < 0 || joystick >= kJoystickCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickPositions[joystick][axis] = position;
}

// Has to run after the frame's input is recorded and before InputEndFrame, which zeroes the deltas
// and key flags the axes read. A second run in one frame would advance the key ramps twice.
void InputManager::ProcessInput()
{
    for (InputAxis& axis : m_Axes)
        axis.Update();
}

// Held keys and joystick positions survive, since they describe a lasting state and not an event
// of this frame.
void InputManager::InputEndFrame()
{
    m_KeyDownThisFrame.reset();
    m_KeyUpThisFrame.reset();
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowMovement = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
        axis.Reset();
    // Keys are dropped without raising an up flag. A key still physically held reads as up until
    // the next down report, which then counts as a new press.
    m_CurrentKeyState.reset();
    m_KeyDownThisFrame.reset();
    m_KeyUpThisFrame.reset();
    for (auto& row : m_JoystickPositions)
        for (float& position : row)
            position = 0.0f;
    m_MouseDelta = Vector3f(0.0f, 0.0f, 0.0f);
    m_WindowMovement = Vector2f(0.0f, 0.0f);
}

void InputManager::CheckConsistency()
{
    ResetInputAxes();
}

void InputManager::Reset()
{
    Super::Reset();
    // MakeDefault appends, so without this the defaults would be added to the existing axes.
    m_Axes.clear();
    m_CompositionString.clear();
    MakeDefault();
}

// Horizontal, Vertical, Fire1 to Fire3 and Jump are each added twice, first for keyboard or mouse
// and then for a joystick; the lookups by name merge the pairs.
void InputManager::MakeDefault()
{
    auto add = [this](const char* name) -> InputAxis&
    {
        m_Axes.emplace_back(name);
        // Each caller finishes with this reference before the next add, as appending may move the
        // axes.
        return m_Axes.back();
    };
    add("Horizontal")
        .MakeAnalogKey(StringToKey("right"), StringToKey("left"), StringToKey("d"), StringToKey("a"));
    add("Vertical").MakeAnalogKey(StringToKey("up"), StringToKey("down"), StringToKey("w"), StringToKey("s"));
    add("Fire1").MakeButton(StringToKey("left ctrl"), StringToKey("mouse 0"));
    add("Fire2").MakeButton(StringToKey("left alt"), StringToKey("mouse 1"));
    add("Fire3").MakeButton(StringToKey("left cmd"), StringToKey("mouse 2"));
    add("Jump").MakeButton(StringToKey("space"), 0);
    add("Mouse X").MakeMouse(0);
    add("Mouse Y").MakeMouse(1);
    // Device axis 2 selects the z component of the mouse delta, which therefore carries the wheel.
    add("Mouse ScrollWheel").MakeMouse(2);
    add("Window Shake X").MakeWindowMovement(0);
    add("Window Shake Y").MakeWindowMovement(1);
    add("Horizontal").MakeJoystick(0);
    InputAxis& vertical = add("Vertical");
    vertical.MakeJoystick(1);
    // Flips the stick's second axis: a position of 1 yields -1 for both the smoothed and the raw
    // value.
    vertical.invert = true;
    add("Fire1").MakeButton(StringToKey("joystick button 0"), 0);
    add("Fire2").MakeButton(StringToKey("joystick button 1"), 0);
    add("Fire3").MakeButton(StringToKey("joystick button 2"), 0);
    add("Jump").MakeButton(StringToKey("joystick button 3"), 0);
}
