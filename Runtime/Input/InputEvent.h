// Runtime/Input/InputEvent.h
// One GUI input event: the record the mouse simulation queues to the GUI manager and the scripts'
// Event mirrors field for field. The command name is owned: copies duplicate it, the destructor
// frees it.
#pragma once
#include "Runtime/Math/Vector2.h"
#include <cstdint>

class InputEvent
{
public:
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kIgnore = 11,
        kUsed = 12
    };
    // Bits of `modifiers`.
    enum Modifiers
    {
        kShift = 1 << 0,
        kControl = 1 << 1,
        kAlt = 1 << 2,
        kCommand = 1 << 3,
        kNumeric = 1 << 4,
        kCapsLock = 1 << 5,
        kFunctionKey = 1 << 6
    };

    // A default event (as after Init).
    InputEvent() { Init(); }
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Type 11 (ignore), every other field zero, no command name (a held one is freed).
    void Init();
    // Replaces the command name with a copy of `name` (null for none).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int32_t type;
    Vector2f mousePosition; // GUI coordinates: pixels, origin at the top left of the screen
    Vector2f delta;
    int32_t button;    // 0, 1, 2 ("mouse 0" ... "mouse 2")
    int32_t modifiers; // Modifiers bits
    float pressure;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;

private:
    char* commandName = nullptr;
};
