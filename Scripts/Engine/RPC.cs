using System;

namespace QueltEngine
{
// Marks a script method that peers may call by name through NetworkView.RPC.
[AttributeUsage(AttributeTargets.Method, AllowMultiple = false)]
public sealed class RPC : Attribute
{
}
}
