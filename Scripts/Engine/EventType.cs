using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The type of a GUI event. 9 and 10 (drag-and-drop kinds) and 15 are never produced by this player and
// have no names; code that must tell them apart compares the numbers.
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
    Ignore = 11,
    Used = 12
}
}
