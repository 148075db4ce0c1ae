using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The style of a font; only 0 (normal) has a name; other styles are passed as their numbers.
public enum FontStyle
{
    Normal = 0
}
}
