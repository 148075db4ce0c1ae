using System;

namespace QueltEngine
{
// The hide flags of an engine object; the engine keeps four bits of them (1, 2, 4, 8). Only 4 has a
// meaning of its own here: the object is not saved and outlives level changes. The other bits are kept
// and read back as numbers.
[Flags]
public enum HideFlags
{
    NotSaved = 4
}
}
