using System;

namespace QueltEngine
{
// Thrown by GUIUtility.ExitGUI to abandon the rest of OnGUI; the GUI pass ends quietly.
public sealed class ExitGUIException : Exception
{
    public ExitGUIException()
    {
    }
}
}
