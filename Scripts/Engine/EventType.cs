using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The type of a GUI event (9, 10 and 15 are drag-and-drop kinds this player never produces).
public enum EventType
{
    MouseDown = 0,
    MouseUp = 1,
    MouseMove = 2,
    MouseDrag = 3,
    KeyDown = 4,
    KeyUp = 5,
    ScrollWheel = 6,
    Repaint = 7,
    Layout = 8,
    DragUpdated = 9,
    DragPerform = 10,
    Ignore = 11,
    Used = 12,
    DragExited = 15
}
}
