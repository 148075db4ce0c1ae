namespace QueltEngine
{
// Groups: until the matching EndGroup, controls take coordinates relative to the group's corner and
// are clipped to its rect.
public partial class GUI
{
    public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }
    public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.Temp(text), GUIStyle.none); }
    public static void BeginGroup(Rect position, Texture image) { BeginGroup(position, GUIContent.Temp(image), GUIStyle.none); }
    public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, GUIStyle.none); }
    public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.none, style); }
    public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.Temp(text), style); }
    public static void BeginGroup(Rect position, Texture image, GUIStyle style) { BeginGroup(position, GUIContent.Temp(image), style); }

    public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
    {
        GUIUtility.CheckOnGUI();
        int id = GUIUtility.GetControlID(s_BeginGroupHash, FocusType.Passive);
        if (content != GUIContent.none || style != GUIStyle.none)
        {
            if (Event.s_Current.type == EventType.Repaint)
                style.Draw(position, content, id);
            else if (position.Contains(Event.s_Current.mousePosition))
                GUIUtility.mouseUsed = true;
        }
        GUIClip.Push(position);
    }

    public static void EndGroup()
    {
        GUIClip.Pop(Event.s_Current, Event.s_Current.type);
    }
}
}
