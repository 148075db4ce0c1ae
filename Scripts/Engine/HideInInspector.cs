using System;

namespace QueltEngine
{
// Hides a field from an editor's inspector; script-field serialization reads it too. (SerializeField
// and SerializePrivateVariables live with the serialization attributes.)
[AttributeUsage(AttributeTargets.Field)]
public sealed class HideInInspector : Attribute
{
}
}
