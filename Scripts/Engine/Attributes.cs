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

// The menu path under which an editor would list the script; nothing in the player reads it.
public sealed class AddComponentMenu : Attribute
{
    private string m_AddComponentMenu;

    public AddComponentMenu(string menuName)
    {
        m_AddComponentMenu = menuName;
    }

    public string componentMenu
    {
        get { return m_AddComponentMenu; }
    }
}

// A context-menu entry for a script method; nothing in the player reads it.
[AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
public sealed class ContextMenu : Attribute
{
    private string m_ItemName;

    public ContextMenu(string name)
    {
        m_ItemName = name;
    }

    public string menuItem
    {
        get { return m_ItemName; }
    }
}

// Marks a script that would also run in an editor.
public sealed class ExecuteInEditMode : Attribute
{
}

// Hides a field from an editor's inspector; script-field serialization reads it too. (SerializeField
// and SerializePrivateVariables live with the serialization attributes.)
[AttributeUsage(AttributeTargets.Field)]
public sealed class HideInInspector : Attribute
{
}
}
