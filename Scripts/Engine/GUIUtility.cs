using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The GUI's process-wide control state. The engine's GUI manager reads and writes the keyboard
// control through Internal_GetKeyboardControl / Internal_SetKeyboardControl (looked up by name at
// start-up), which bypass the focus notifications of the script-facing setter.
public partial class GUIUtility
{
    internal static int s_HotControl;
    internal static int s_KeyboardControl;

    // The control that owns the mouse; 0 for none.
    public static int hotControl { get { return s_HotControl; } set { s_HotControl = value; } }

    internal static int Internal_GetKeyboardControl()
    {
        return s_KeyboardControl;
    }

    internal static void Internal_SetKeyboardControl(int value)
    {
        s_KeyboardControl = value;
    }
}
}
