using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;

namespace QueltEngine
{
// Marks internal calls that need no managed wrapper; nothing reads it at run time.
internal sealed class WrapperlessIcall : Attribute
{
}
}
