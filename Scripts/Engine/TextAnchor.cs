using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// Where content sits in its rectangle, row by row from the upper left.
public enum TextAnchor
{
    UpperLeft = 0,
    UpperCentre = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCentre = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCentre = 7,
    LowerRight = 8
}
}
