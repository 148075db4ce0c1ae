using System;

namespace QueltEngine
{
// The component types that a script component needs on its game object; the engine adds them first.
[AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
public sealed class RequireComponent : Attribute
{
    public Type m_FirstType;
    public Type m_SecondType;
    public Type m_ThirdType;

    public RequireComponent(Type requiredComponent)
    {
        m_FirstType = requiredComponent;
    }

    public RequireComponent(Type requiredComponent, Type requiredComponent2)
    {
        m_FirstType = requiredComponent;
        m_SecondType = requiredComponent2;
    }

    public RequireComponent(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
    {
        m_FirstType = requiredComponent;
        m_SecondType = requiredComponent2;
        m_ThirdType = requiredComponent3;
    }
}
}
