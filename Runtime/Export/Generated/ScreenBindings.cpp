// Native bodies of the QueltEngine.Screen internal calls (table: Screen.bindings), all on the screen
// manager. Without one (no player running) the getters answer zero or false and the setters do nothing.
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include <vector>

// The managed Resolution's layout: the fourth integer is not exposed and always 0.
struct ScriptResolution
{
    // Four 32-bit integers make 16 bytes a record. The records are handed over as one block for
    // the managed array, so the order and the size of the fields must stay as the managed struct
    // has them.
    SInt32 width;
    SInt32 height;
    SInt32 refreshRate;
    SInt32 reserved;
};

SInt32 Screen_Get_Custom_PropWidth()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetWidth() : 0;
}

SInt32 Screen_Get_Custom_PropHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? screen->GetHeight() : 0;
}

void Screen_CUSTOM_INTERNAL_get_currentResolution(ScriptResolution& value)
{
    // Written first, so that the caller gets a defined value even without a manager.
    value = ScriptResolution{0, 0, 0, 0};
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        const Resolution resolution = screen->GetCurrentResolution();
        // Copied field by field, so the native Resolution need not share the managed layout.
        value = ScriptResolution{resolution.width, resolution.height, resolution.refreshRate, 0};
    }
}

MonoArray* Screen_Get_Custom_PropResolutions()
{
    std::vector<ScriptResolution> records;
    if (const ScreenManager* screen = GetScreenManagerPtr())
    {
        for (const Resolution& resolution : screen->GetResolutions(0, false))
            records.push_back(
                ScriptResolution{resolution.width, resolution.height, resolution.refreshRate, 0});
    }
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* resolutionClass = manager != nullptr ? manager->GetBuiltinMonoClass("Resolution") : nullptr;
    // An empty list passes null with a count of 0, since data() of an empty vector points at
    // nothing usable. The script then gets the result of a zero-length request, not an early null.
    return CreateStructArray(records.empty() ? nullptr : records.data(), static_cast<int>(records.size()),
                             resolutionClass);
}

MonoBoolean Screen_Get_Custom_PropFullScreen()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr && screen->IsFullScreen();
}

SInt32 Screen_Get_Custom_PropOrientation()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a manager this is a plain 0, not a named orientation.
    return screen != nullptr ? screen->GetScreenOrientation() : 0;
}

MonoBoolean Screen_Get_Custom_PropShowCursor()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // The test is turned round compared with the other getters: without a manager the answer is
    // true, so the cursor counts as shown.
    return screen == nullptr || screen->GetShowCursor();
}

MonoBoolean Screen_Get_Custom_PropLockCursor()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // Here a missing manager means false, so the cursor reads as shown and not locked.
    return screen != nullptr && screen->GetLockCursor();
}
