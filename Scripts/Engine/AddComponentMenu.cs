using System;

namespace QueltEngine
{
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
}
