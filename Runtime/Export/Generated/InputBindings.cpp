// Native bodies of the QueltEngine.Input internal calls (table: Input.bindings): the input manager's
// keys, buttons, axes and mouse, and the player's touch table and accelerometer store. Without an
// input manager (a tool hosting the runtime) the key, button and axis queries answer false and 0.
#include "PlatformDependent/iPhonePlayer/iPhoneInputImpl.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Input/InputManager.h"

#include <mono/metadata/object.h>

namespace
{
enum KeyQuery
{
    kKeyHeld,
    kKeyWentDown,
    kKeyWentUp
};

bool TestKey(int key, KeyQuery query)
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return false;
    switch (query)
    {
    case kKeyHeld:
        return input->GetKey(key);
    case kKeyWentDown:
        return input->GetKeyDown(key);
    default:
        return input->GetKeyUp(key);
    }
}

// Codes 1..529 are tested; 0 (no key) is false; anything else raises.
bool TestKeyCode(SInt32 key, KeyQuery query)
{
    if (key >= 1 && key < kKeyCodeCount)
        return TestKey(key, query);
    if (key == 0)
        return false;
    RaiseMonoException("Invalid KeyCode enum.");
}

bool TestKeyName(MonoString* name, KeyQuery query)
{
    const int key = RaiseAfterScope(
        [&](ScriptingExceptionSlot& raise)
        {
            const std::string text = MonoStringToCpp(name);
            const int found = StringToKey(text);
            if (found == 0)
                raise.Mono("Input Key named: %s is unknown", text.c_str());
            return found;
        });
    return TestKeyCode(key, query);
}

// Mouse button n is key 323 + n; a button whose code falls outside the key table is simply not held
// (the sets have no bit for it).
bool TestMouseButton(SInt32 button, KeyQuery query)
{
    const long long key = static_cast<long long>(kKeyMouse0) + button;
    if (key < 0 || key >= kKeyCodeCount)
        return false;
    return TestKey(static_cast<int>(key), query);
}
} // namespace

MonoBoolean Input_CUSTOM_GetKeyInt(SInt32 key)
{
    return TestKeyCode(key, kKeyHeld);
}

MonoBoolean Input_CUSTOM_GetKeyString(MonoString* name)
{
    return TestKeyName(name, kKeyHeld);
}

MonoBoolean Input_CUSTOM_GetKeyUpInt(SInt32 key)
{
    return TestKeyCode(key, kKeyWentUp);
}

MonoBoolean Input_CUSTOM_GetKeyUpString(MonoString* name)
{
    return TestKeyName(name, kKeyWentUp);
}

MonoBoolean Input_CUSTOM_GetKeyDownInt(SInt32 key)
{
    return TestKeyCode(key, kKeyWentDown);
}

MonoBoolean Input_CUSTOM_GetKeyDownString(MonoString* name)
{
    return TestKeyName(name, kKeyWentDown);
}

MonoBoolean Input_CUSTOM_GetButton(MonoString* buttonName)
{
    const InputManager* input = GetInputManager();
    return input && input->GetButton(MonoStringToCpp(buttonName));
}

MonoBoolean Input_CUSTOM_GetButtonDown(MonoString* buttonName)
{
    const InputManager* input = GetInputManager();
    return input && input->GetButtonDown(MonoStringToCpp(buttonName));
}

MonoBoolean Input_CUSTOM_GetButtonUp(MonoString* buttonName)
{
    const InputManager* input = GetInputManager();
    return input && input->GetButtonUp(MonoStringToCpp(buttonName));
}

MonoBoolean Input_CUSTOM_GetMouseButton(SInt32 button)
{
    return TestMouseButton(button, kKeyHeld);
}

MonoBoolean Input_CUSTOM_GetMouseButtonDown(SInt32 button)
{
    return TestMouseButton(button, kKeyWentDown);
}

MonoBoolean Input_CUSTOM_GetMouseButtonUp(SInt32 button)
{
    return TestMouseButton(button, kKeyWentUp);
}

// Resetting the axes has nothing to do on this platform.
void Input_CUSTOM_ResetInputAxes()
{
    ResetInput();
}

MonoArray* Input_CUSTOM_GetJoystickNames()
{
    return mono_array_new(mono_domain_get(), mono_get_string_class(), 0);
}

MonoBoolean Input_Get_Custom_PropAnyKey()
{
    const InputManager* input = GetInputManager();
    return input && input->GetAnyKey();
}

MonoBoolean Input_Get_Custom_PropAnyKeyDown()
{
    const InputManager* input = GetInputManager();
    return input && input->GetAnyKeyThisFrame();
}

MonoString* Input_Get_Custom_PropInputString()
{
    const InputManager* input = GetInputManager();
    return MonoStringNew(input ? input->GetInputString() : std::string());
}

void Input_CUSTOM_INTERNAL_get_mousePosition(Vector3f& value)
{
    const InputManager* input = GetInputManager();
    const Vector2f position = input ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    value = Vector3f(position.x, position.y, 0.0f);
}

void Input_CUSTOM_GetTouch(SInt32 index, Touch& value)
{
    if (index < 0 || static_cast<unsigned>(index) >= GetTouchCount())
        RaiseMonoException("Index out of bounds.");
    if (!GetTouch(static_cast<unsigned>(index), value))
        RaiseMonoException("Internal error.");
}

void Input_CUSTOM_GetAccelerationEvent(SInt32 index, Acceleration& value)
{
    if (index < 0 || static_cast<unsigned>(index) >= GetAccelerationCount())
        RaiseMonoException("Index out of bounds.");
    GetAcceleration(static_cast<unsigned long>(index), value);
}
