using System;
using System.Collections.Generic;

namespace QueltEngine
{
// Scroll views: a window onto a larger content rect with scrollbars when needed. Each view keeps a
// state per control ID so that the scroll wheel and ScrollTo can move it; the states of the open
// views form a stack, innermost on top, which every script's GUI pass starts empty (a pass that ended
// early by an exception or ExitGUI leaves nothing behind).
public partial class GUI
{
    static readonly Stack<ScrollViewState> s_ScrollViewStates = new Stack<ScrollViewState>();

    internal sealed class ScrollViewState
    {
        public Rect position;
        public Rect visibleRect;
        public Vector2 scrollPosition;
        public bool apply;
        public Rect scrollTo;

        // Moves the scroll position the least that brings the rect into view; the caller sees the new
        // position on the view's next BeginScrollView.
        public void ScrollTo(Rect position)
        {
            scrollTo = position;
            Rect visible = new Rect(visibleRect.x + scrollPosition.x, visibleRect.y + scrollPosition.y,
                                    visibleRect.width, visibleRect.height);
            if (position.xMax > visible.xMax)
                scrollPosition.x += position.xMax - visible.xMax;
            if (position.x < visible.x)
                scrollPosition.x -= visible.x - position.x;
            if (position.yMax > visible.yMax)
                scrollPosition.y += position.yMax - visible.yMax;
            if (position.y < visible.y)
                scrollPosition.y -= visible.y - position.y;
            apply = true;
        }
    }

    internal static void ClearScrollViewStates() { s_ScrollViewStates.Clear(); }

    internal static object GetTopScrollView()
    {
        return s_ScrollViewStates.Count != 0 ? s_ScrollViewStates.Peek() : null;
    }

    public static void ScrollTo(Rect position)
    {
        ScrollViewState top = (ScrollViewState)GetTopScrollView();
        if (top != null)
            top.ScrollTo(GUIClip.Unclip(position));
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
    {
        return BeginScrollView(position, scrollPosition, viewRect, false, false, skin.horizontalScrollbar,
                               skin.verticalScrollbar, skin.scrollView);
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                          bool alwaysShowHorizontal, bool alwaysShowVertical)
    {
        return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                               skin.horizontalScrollbar, skin.verticalScrollbar, skin.scrollView);
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                          GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
    {
        return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar,
                               skin.scrollView);
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                          bool alwaysShowHorizontal, bool alwaysShowVertical,
                                          GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
    {
        return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                               horizontalScrollbar, verticalScrollbar, null);
    }

    protected static Vector2 DoBeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                               bool alwaysShowHorizontal, bool alwaysShowVertical,
                                               GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                               GUIStyle background)
    {
        return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                               horizontalScrollbar, verticalScrollbar, background);
    }

    public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                          bool alwaysShowHorizontal, bool alwaysShowVertical,
                                          GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                          GUIStyle background)
    {
        GUIUtility.CheckOnGUI();
        int id = GUIUtility.GetControlID(s_ScrollviewHash, FocusType.Passive);
        ScrollViewState state = (ScrollViewState)GUIUtility.GetStateObject(typeof(ScrollViewState), id);
        if (state.apply)
        {
            scrollPosition = state.scrollPosition;
            state.apply = false;
        }
        state.position = position;
        state.scrollPosition = scrollPosition;
        state.visibleRect = viewRect;
        state.visibleRect.width = position.width - (verticalScrollbar.fixedWidth + verticalScrollbar.margin.left);
        state.visibleRect.height = position.height - (horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top);
        s_ScrollViewStates.Push(state);

        Rect clipRect = position;
        switch (Event.s_Current.type)
        {
        case EventType.Layout:
            // As many IDs as the two scrollbars take in the other events.
            GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
            GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
            break;
        case EventType.Used:
            break;
        default:
            bool needsHorizontal = alwaysShowHorizontal, needsVertical = alwaysShowVertical;
            if (needsHorizontal || viewRect.width > clipRect.width)
            {
                clipRect.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                needsHorizontal = true;
            }
            if (needsVertical || viewRect.height > clipRect.height)
            {
                clipRect.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                needsVertical = true;
                if (!needsHorizontal && viewRect.width > clipRect.width)
                {
                    clipRect.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
                    needsHorizontal = true;
                }
            }
            if (Event.s_Current.type == EventType.Repaint && background != null && background != GUIStyle.none)
                background.Draw(position, position.Contains(Event.s_Current.mousePosition), false,
                                needsHorizontal && needsVertical, false);
            if (needsHorizontal && horizontalScrollbar != GUIStyle.none)
            {
                scrollPosition.x = HorizontalScrollbar(
                    new Rect(position.x, position.yMax - horizontalScrollbar.fixedHeight, clipRect.width,
                             horizontalScrollbar.fixedHeight),
                    scrollPosition.x, clipRect.width, 0, viewRect.width, horizontalScrollbar);
            }
            else
            {
                GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
                GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                scrollPosition.x = 0;
            }
            if (needsVertical && verticalScrollbar != GUIStyle.none)
            {
                scrollPosition.y = VerticalScrollbar(
                    new Rect(clipRect.xMax + verticalScrollbar.margin.left, clipRect.y, verticalScrollbar.fixedWidth,
                             clipRect.height),
                    scrollPosition.y, clipRect.height, 0, viewRect.height, verticalScrollbar);
            }
            else
            {
                GUIUtility.GetControlID(s_SliderHash, FocusType.Passive);
                GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                GUIUtility.GetControlID(s_RepeatButtonHash, FocusType.Passive);
                scrollPosition.y = 0;
            }
            break;
        }
        GUIClip.Push(clipRect, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x),
                                           Mathf.Round(-scrollPosition.y - viewRect.y)));
        return scrollPosition;
    }

    public static void EndScrollView()
    {
        ScrollViewState state = s_ScrollViewStates.Peek();
        GUIUtility.CheckOnGUI();
        GUIClip.Pop(Event.s_Current, Event.s_Current.type);
        s_ScrollViewStates.Pop();
        if (Event.s_Current.type == EventType.ScrollWheel && state.position.Contains(Event.s_Current.mousePosition))
        {
            state.scrollPosition.x += Event.s_Current.delta.x * 20;
            state.scrollPosition.y += Event.s_Current.delta.y * 20;
            state.apply = true;
            Event.s_Current.Use();
        }
    }
}
}
