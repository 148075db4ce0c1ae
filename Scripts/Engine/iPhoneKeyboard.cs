using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The record the keyboard's internal constructor takes.
[StructLayout(LayoutKind.Sequential)]
internal struct iPhoneKeyboard_InternalConstructorHelperArguments
{
    public string initialText;
    public string placeholderText;
    public uint keyboardTypeCode;
    public uint autocorrectionFlag;
    public uint multilineFlag;
    public uint secureFlag;
    public uint alertFlag;
}

// The on-screen keyboard. The first field is the native keyboard, set by the internal constructor
// and owned by this object (the finalizer releases it). Constructing one opens it at once; poll done and
// text, or yield it from a coroutine, which resumes once the keyboard is active. The switches
// (hideInput, the autorotation ones), area and visible are shared by every keyboard.
[StructLayout(LayoutKind.Sequential)]
public partial class iPhoneKeyboard
{
    internal IntPtr m_NativeRecord;

    public iPhoneKeyboard(string text, iPhoneKeyboardType keyboardType, bool autocorrection, bool multiline,
                          bool secure, bool alert, string textPlaceholder)
    {
        iPhoneKeyboard_InternalConstructorHelperArguments arguments =
            new iPhoneKeyboard_InternalConstructorHelperArguments();
        arguments.initialText = text;
        arguments.placeholderText = textPlaceholder;
        arguments.keyboardTypeCode = (uint)keyboardType;
        arguments.autocorrectionFlag = autocorrection ? 1u : 0u;
        arguments.multilineFlag = multiline ? 1u : 0u;
        arguments.secureFlag = secure ? 1u : 0u;
        arguments.alertFlag = alert ? 1u : 0u;
        iPhoneKeyboard_InternalConstructorHelper(ref arguments);
    }

    ~iPhoneKeyboard()
    {
        Destroy();
    }

    public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                      bool multiline, bool secure, bool alert, string textPlaceholder)
    {
        return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
    }

    public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                      bool multiline, bool secure, bool alert)
    {
        return Open(text, keyboardType, autocorrection, multiline, secure, alert, "");
    }

    public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                      bool multiline, bool secure)
    {
        return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
    }

    public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection,
                                      bool multiline)
    {
        return Open(text, keyboardType, autocorrection, multiline, false, false, "");
    }

    public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType, bool autocorrection)
    {
        return Open(text, keyboardType, autocorrection, false, false, false, "");
    }

    public static iPhoneKeyboard Open(string text, iPhoneKeyboardType keyboardType)
    {
        return Open(text, keyboardType, true, false, false, false, "");
    }

    public static iPhoneKeyboard Open(string text)
    {
        return Open(text, iPhoneKeyboardType.Default, true, false, false, false, "");
    }

    // View points, origin top left; zero while no keyboard is shown.
    public static Rect area
    {
        get
        {
            Rect value;
            INTERNAL_get_area(out value);
            return value;
        }
    }
}
}
