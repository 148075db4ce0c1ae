using System;

namespace QueltEngine
{
// The hide flags of an engine object; the engine keeps four bits of them.
[Flags]
public enum HideFlags
{
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
    NotEditable = 8
}
}
