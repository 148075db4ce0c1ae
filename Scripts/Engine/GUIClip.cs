namespace QueltEngine
{
// The clip stack of the GUI pass (groups, scroll views and windows push onto it). Positions are local
// to the innermost clip; the GUI matrix applies on top.
public partial class GUIClip
{
    internal static void Push(Rect screenRect)
    {
        Vector2 none = Vector2.zero;
        INTERNAL_CALL_Push(Event.s_Current, Event.s_Current.type, ref screenRect, ref none, ref none, false);
    }

    internal static void Push(Rect screenRect, Vector2 scrollOffset)
    {
        Vector2 none = Vector2.zero;
        INTERNAL_CALL_Push(Event.s_Current, Event.s_Current.type, ref screenRect, ref scrollOffset, ref none, false);
    }

    internal static void Push(Event evt, EventType type, Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
    {
        INTERNAL_CALL_Push(evt, type, ref screenRect, ref scrollOffset, ref renderOffset, resetOffset);
    }

    // The clip texture's visible rectangle, in the coordinates drawing uses.
    internal static void SetGUIClipRect(Rect r)
    {
        INTERNAL_CALL_SetGUIClipRect(ref r);
    }

    internal static Matrix4x4 GetMatrix()
    {
        Matrix4x4 m;
        INTERNAL_CALL_GetMatrix(out m);
        return m;
    }

    internal static void SetMatrix(Event evt, EventType type, Matrix4x4 m)
    {
        INTERNAL_CALL_SetMatrix(evt, type, ref m);
    }

    public static Vector2 Clip(Vector2 absolutePos)
    {
        Vector2 v;
        INTERNAL_CALL_Clip_Vector2(ref absolutePos, out v);
        return v;
    }

    public static Vector2 Unclip(Vector2 pos)
    {
        Vector2 v;
        INTERNAL_CALL_Unclip_Vector2(ref pos, out v);
        return v;
    }

    public static Rect Clip(Rect absoluteRect)
    {
        Rect r;
        INTERNAL_CALL_Clip_Rect(ref absoluteRect, out r);
        return r;
    }

    public static Rect Unclip(Rect rect)
    {
        Rect r;
        INTERNAL_CALL_Unclip_Rect(ref rect, out r);
        return r;
    }

    public static Rect topmostRect { get { Rect r; INTERNAL_get_topmostRect(out r); return r; } }
    public static Rect visibleRect { get { Rect r; INTERNAL_get_visibleRect(out r); return r; } }

    internal static Vector2 GetAbsoluteMousePosition()
    {
        Vector2 v;
        INTERNAL_GetAbsoluteMousePosition(out v);
        return v;
    }

    internal static void SetAbsoluteMousePosition(Vector2 pos)
    {
        INTERNAL_CALL_SetAbsoluteMousePosition(ref pos);
    }

    internal static void SetAbsoluteGUIScroll(Vector2 scroll)
    {
        INTERNAL_CALL_SetAbsoluteGUIScroll(ref scroll);
    }
}
}
