using System;

namespace QueltEngine
{
// Serializes every field of the class that carries it, whatever its access (not those of its bases).
[AttributeUsage(AttributeTargets.Class)]
public sealed class SerializePrivateVariables : Attribute
{
}
}
