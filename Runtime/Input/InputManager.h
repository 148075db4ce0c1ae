// Runtime/Input/InputManager.h
// The input state that scripts query. The input manager (manager-context slot 1) holds the
// held / went-down / went-up state of 530 key codes, the mouse position and movement, the typed text,
// the quit request and a list of named virtual axes (`InputAxis`) that turn keys, mouse movement or
// joystick axes into values between -1 and 1, smoothed by the time manager's delta time.
//
// Per frame: keys change through SetKeyState (the mouse simulation, at the start of the frame),
// ProcessInput updates every axis in the frame loop's input step, scripts query, InputEndFrame clears
// the per-frame state. Loading replaces the default axes with the stored ones; CheckConsistency then
// clears every state. Only the axes are serialized. Main thread only.
//
// Key codes are 0..529 (0 = no key); scripts name keys through a fixed table (KeyToString /
// StringToKey): lower-case letters, digits and punctuation by their character, "space", "left ctrl",
// "mouse 0" ... "mouse 6", "joystick button 0", "joystick 3 button 7" and so on. Queries by axis name
// compare whole names, case-sensitively, against every axis; several axes may share a name. Unknown
// names and codes outside 0..529 answer false or 0.
#pragma once
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include <bitset>
#include <string>
#include <vector>

constexpr int kKeyCodeCount = 530;
// The mouse buttons' key codes ("mouse 0" ... "mouse 2").
constexpr int kKeyMouse0 = 323;
constexpr int kKeyMouse1 = 324;
constexpr int kKeyMouse2 = 325;
constexpr int kJoystickCount = 10; // row 0 stands for any joystick
constexpr int kJoystickAxisCount = 20;

// The key's name; "" for a code without a name (or outside 0..529).
std::string KeyToString(int key);
// The code of a name (exact match); 0 for a name not in the table.
int StringToKey(const std::string& name);

// Device rotation and position of the scripting API: nothing tracks them on this platform, so the
// all-zero quaternion (0, 0, 0, 0) and the zero vector.
Quaternionf GetRotation(int device);
Vector3f GetPosition(int device);

// One virtual axis.
class InputAxis
{
public:
    enum Type
    {
        kKeyOrButton = 0,
        kMouseMovement = 1,
        kJoystickAxis = 2,
        kWindowMovement = 3
    };

    explicit InputAxis(const std::string& name = std::string());
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // Moves the value one frame on (time manager's delta time) from the input manager's state.
    virtual void Update();

    // The kinds of the default axes; each sets the type, its rates and its keys or device axis.
    void MakeAnalogKey(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouse(int axis);
    void MakeWindowMovement(int axis);
    void MakeJoystick(int axis);

    const std::string& GetName() const { return m_Name; }
    float GetValue() const { return value; }
    // The raw value for key axes, the (unsmoothed anyway) value for the other kinds.
    float GetValueRaw() const { return type == kKeyOrButton ? rawValue : value; }
    // Value and raw value to 0.
    void Reset() { value = rawValue = 0.0f; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static const char* GetTypeString() { return "InputAxis"; }

    std::string m_Name;
    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int positiveKey = 0;
    int negativeKey = 0;
    int altPositiveKey = 0;
    int altNegativeKey = 0;
    int joyNum = 0; // 0 = any joystick
    int type = kKeyOrButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int axis = 0;             // 0 x, 1 y, 2 the third axis (the mouse's scroll wheel)
    float gravity = 0.0f;     // units per second back to 0
    float dead = 0.001f;      // dead zone of joystick axes
    float sensitivity = 0.1f; // units per second (keys) or scale (analogue kinds)
    bool snap = false;        // jump to 0 when the opposite direction is pressed
    bool invert = false;
};

class InputManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(InputManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(InputManager)

public:
    InputManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~InputManager() override;

    // ---- queries ----------------------------------------------------------------------------------
    // Held, or went down this frame (a press released within one frame still counts in that frame).
    bool GetKey(int key) const;
    bool GetKeyDown(int key) const;
    bool GetKeyUp(int key) const;
    bool GetAnyKey() const;
    bool GetAnyKeyThisFrame() const;
    // GetKey of any of the four keys of any axis of that name, whatever its type.
    bool GetButton(const std::string& name) const;
    // Any of the four keys of any key axis of that name went down / up this frame.
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    // Among the axes of that name the value of largest magnitude (a later one wins only when strictly
    // larger); 0 when no axis has the name.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    // 0 outside the table.
    float GetJoystickPosition(int joystick, int axis) const;

    // ---- changes ----------------------------------------------------------------------------------
    // Records went-down / went-up on a change, then the held state. Codes outside 0..529 are ignored.
    void SetKeyState(int key, bool down);
    void SetJoystickPosition(int joystick, int axis, float position);
    // Every axis's Update, in order.
    void ProcessInput();
    // Clears went-down and went-up, the mouse delta, the window movement and the input string.
    void InputEndFrame();
    // Axis values, all key states, joystick positions, mouse delta and window movement to 0; the mouse
    // position and the input string stay.
    void ResetInputAxes();

    // ---- mouse, text and quit ---------------------------------------------------------------------
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    // x, y in pixels, z the scroll wheel.
    const Vector3f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector3f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetWindowMovement() const { return m_WindowMovement; }
    const std::string& GetInputString() const { return m_InputString; }
    void AppendToInputString(const std::string& text) { m_InputString += text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetTextFieldCursorPosition() const { return m_TextFieldCursorPosition; }
    void SetTextFieldCursorPosition(const Vector2f& position) { m_TextFieldCursorPosition = position; }
    // True while a GUI text field takes keyboard input (set by the GUI).
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool input) { m_TextFieldInput = input; }
    // The quit request: set by the scripts' quit and the player's quit notification, cleared by the
    // cancel; the player's frame entry point ends the player when it is set.
    void QuitApplication() { m_ShouldQuit = true; }
    void CancelQuitApplication() { m_ShouldQuit = false; }
    bool ShouldQuit() const { return m_ShouldQuit; }

    // ---- axes -------------------------------------------------------------------------------------
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    // Appends the seventeen default axes.
    void MakeDefault();

    void CheckConsistency() override;
    // Removes every axis, empties the composition string, then MakeDefault.
    void Reset() override;

private:
    std::vector<InputAxis> m_Axes;
    std::bitset<kKeyCodeCount> m_CurrentKeyState;
    std::bitset<kKeyCodeCount> m_KeyDownThisFrame;
    std::bitset<kKeyCodeCount> m_KeyUpThisFrame;
    Vector3f m_MouseDelta;
    Vector2f m_MousePosition;
    Vector2f m_WindowMovement; // nothing sets it on this platform
    float m_JoystickPositions[kJoystickCount][kJoystickAxisCount] = {};
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_TextFieldCursorPosition;
    bool m_TextFieldInput = false;
    bool m_ShouldQuit = false;
};

// The manager of slot 1 is reached with GetInputManager() (ManagerContext.h; null while absent).

namespace InputManagerDetail
{
// Aligns the stream when the transfer kind knows alignment.
template <class TransferFunction> inline void Align(TransferFunction& transfer)
{
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}
} // namespace InputManagerDetail

// The four keys are stored by name: written with KeyToString, read back with StringToKey (a name not
// in the table reads as no key).
template <class TransferFunction> void InputAxis::Transfer(TransferFunction& transfer)
{
    TransferSetVersion(transfer, 3);
    const bool reading = TransferIsReading(transfer);
    std::string negativeButton, positiveButton, altNegativeButton, altPositiveButton;
    if (!reading)
    {
        negativeButton = KeyToString(negativeKey);
        positiveButton = KeyToString(positiveKey);
        altNegativeButton = KeyToString(altNegativeKey);
        altPositiveButton = KeyToString(altPositiveKey);
    }
    transfer.Transfer(m_Name, "m_Name", 0);
    transfer.Transfer(descriptiveName, "descriptiveName", 0);
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName", 0);
    transfer.Transfer(negativeButton, "negativeButton", kSimpleFieldFlag);
    transfer.Transfer(positiveButton, "positiveButton", kSimpleFieldFlag);
    transfer.Transfer(altNegativeButton, "altNegativeButton", 0);
    transfer.Transfer(altPositiveButton, "altPositiveButton", 0);
    if (reading)
    {
        negativeKey = StringToKey(negativeButton);
        positiveKey = StringToKey(positiveButton);
        altNegativeKey = StringToKey(altNegativeButton);
        altPositiveKey = StringToKey(altPositiveButton);
    }
    transfer.Transfer(gravity, "gravity", 0);
    transfer.Transfer(dead, "dead", 0);
    transfer.Transfer(sensitivity, "sensitivity", kSimpleFieldFlag);
    transfer.Transfer(snap, "snap", 0);
    transfer.Transfer(invert, "invert", 0);
    InputManagerDetail::Align(transfer);
    transfer.Transfer(type, "type", kSimpleFieldFlag);
    transfer.Transfer(axis, "axis", 0);
    transfer.Transfer(joyNum, "joyNum", 0);
}

template <class TransferFunction> void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Axes, "m_Axes", kSimpleFieldFlag);
}
