using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The immediate-mode GUI classes that the script manager looks up at start-up, with the layouts the
// native side relies on. Drawing, clipping and the control-ID lists themselves come with the GUI.
public enum FontStyle
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3
}
}
