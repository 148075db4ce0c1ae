using System;

// Markers read by the engine's script-field serialization.
namespace QueltEngine
{
// Serializes a private, protected or internal field of a script.
[AttributeUsage(AttributeTargets.Field)]
public sealed class SerializeField : Attribute
{
}

// Serializes every field of the class that carries it, whatever its access (not those of its bases).
[AttributeUsage(AttributeTargets.Class)]
public sealed class SerializePrivateVariables : Attribute
{
}
}
