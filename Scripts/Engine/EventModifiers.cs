using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The immediate-mode GUI classes that the script manager looks up at start-up, with the layouts the
// native side relies on. Drawing, clipping and the control-ID lists themselves come with the GUI.
[Flags]
public enum EventModifiers
{
    None = 0,
    Shift = 1,
    Control = 2,
    Alt = 4,
    Command = 8,
    Numeric = 16,
    CapsLock = 32,
    FunctionKey = 64
}
}
