// Native bodies of the QueltEngine.iPhoneKeyboard internal calls (table: iPhoneKeyboard.bindings): the
// keyboard that a managed keyboard owns (in m_NativeRecord), and the settings that all on-screen
// keyboards share.
#include "PlatformDependent/iPhonePlayer/KeyboardOnScreen.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Mono/MainThreadReleaseQueue.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Threads/Thread.h"

// The managed constructor's record, laid out as iPhoneKeyboard_InternalConstructorHelperArguments.
struct KeyboardConstructorArguments
{
    MonoString* initialText;
    MonoString* placeholderText;
    UInt32 keyboardTypeCode;
    UInt32 autocorrectionFlag;
    UInt32 multilineFlag;
    UInt32 secureFlag;
    UInt32 alertFlag;
};

namespace
{
KeyboardOnScreen* KeyboardOf(MonoObject* self)
{
    if (self == nullptr)
        return nullptr;
    return static_cast<KeyboardOnScreen*>(reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord);
}

void DeleteKeyboard(void* record)
{
    delete static_cast<KeyboardOnScreen*>(record);
}
} // namespace

void iPhoneKeyboard_CUSTOM_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self,
                                                                    KeyboardConstructorArguments& arguments)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    KeyboardOnScreen* keyboard = new KeyboardOnScreen(
        MonoStringToCpp(arguments.initialText), arguments.keyboardTypeCode, arguments.autocorrectionFlag != 0,
        arguments.multilineFlag != 0, arguments.secureFlag != 0, arguments.alertFlag != 0,
        MonoStringToCpp(arguments.placeholderText));
    // A native pointer field: no write barrier is needed.
    reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord = keyboard;
    EnsureMainThreadReleasePolling();
}

// The finalizer's: the keyboard is main-thread state, so its deletion is queued there.
void iPhoneKeyboard_CUSTOM_Destroy(MonoObject* self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return;
    reinterpret_cast<MonoNativeRecordLayout*>(self)->nativeRecord = nullptr;
    QueueMainThreadRelease(&DeleteKeyboard, keyboard);
}

namespace
{
// The managed string last made of a keyboard's text, and the text it was made of: an open text field
// reads its keyboard's text on every repaint, and that text changes only when the user types. Strings
// are immutable, so handing out the same one for the same text is safe. Kept for reads on the main
// thread (the keyboard's own thread); a secure keyboard's text is never kept.
struct KeptKeyboardText
{
    std::string text;
    uint32_t handle = 0; // strong GC handle of the managed string, 0 for none
};

KeptKeyboardText& GetKeptKeyboardText()
{
    static KeptKeyboardText s_Kept;
    return s_Kept;
}
} // namespace

MonoString* iPhoneKeyboard_Get_Custom_PropText(MonoObject* self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return MonoStringNew("");
    const std::string& text = keyboard->getText();
    if (keyboard->IsSecure() || !Thread::CurrentThreadIsMainThread())
        return MonoStringNew(text);
    KeptKeyboardText& kept = GetKeptKeyboardText();
    if (kept.handle != 0 && kept.text == text)
        if (MonoObject* made = mono_gchandle_get_target(kept.handle))
            return reinterpret_cast<MonoString*>(made);
    MonoString* made = MonoStringNew(text);
    if (kept.handle != 0)
        mono_gchandle_free(kept.handle);
    kept.handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(made), false);
    kept.text = text;
    return made;
}

void iPhoneKeyboard_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->setText(MonoStringToCpp(value));
}

MonoBoolean iPhoneKeyboard_Get_Custom_PropDone(MonoObject* self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->isDone();
}

MonoBoolean iPhoneKeyboard_Get_Custom_PropActive(MonoObject* self)
{
    KeyboardOnScreen* keyboard = KeyboardOf(self);
    return keyboard != nullptr && keyboard->isActive();
}

void iPhoneKeyboard_Set_Custom_PropActive(MonoObject* self, MonoBoolean value)
{
    if (KeyboardOnScreen* keyboard = KeyboardOf(self))
        keyboard->setActive(value != 0);
}
