using System;

namespace QueltEngine
{
// Serializes a private, protected or internal field of a script.
[AttributeUsage(AttributeTargets.Field)]
public sealed class SerializeField : Attribute
{
}
}
