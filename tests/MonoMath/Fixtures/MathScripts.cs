using System;
using QueltEngine;

namespace QueltMathTest
{
// Scripts that drive the math types the way game code does.
public static class Scripts
{
    public static float Placeholder() { return Mathf.Sqrt(4f); }
}
}
