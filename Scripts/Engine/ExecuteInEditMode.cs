using System;

namespace QueltEngine
{
// Marks a script that would also run in an editor.
public sealed class ExecuteInEditMode : Attribute
{
}
}
