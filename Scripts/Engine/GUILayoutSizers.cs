using System;

namespace QueltEngine
{
// The vertical group behind GUILayout.BeginScrollView: it may be smaller than its content, decides
// whether scrollbars take room, and records the content's size (the client size) that the scroll view
// scrolls over. Its own minimum size never exceeds 32 pixels unless an option sets it.
internal sealed class GUIScrollGroup : GUILayoutGroup
{
    public float calcMinWidth;
    public float calcMaxWidth;
    public float calcMinHeight;
    public float calcMaxHeight;
    public float clientWidth;
    public float clientHeight;
    public bool allowHorizontalScroll = true;
    public bool needsHorizontalScrollbar;
    public bool needsVerticalScrollbar;
    public GUIStyle horizontalScrollbar;
    public GUIStyle verticalScrollbar;

    public GUIScrollGroup() { }

    public override void CalcWidth()
    {
        float rememberedMin = minWidth, rememberedMax = maxWidth;
        if (allowHorizontalScroll)
        {
            minWidth = 0;
            maxWidth = 0;
        }
        base.CalcWidth();
        calcMinWidth = minWidth;
        calcMaxWidth = maxWidth;
        if (minWidth > 32)
            minWidth = 32;
        if (allowHorizontalScroll)
        {
            if (rememberedMin != 0)
                minWidth = rememberedMin;
            if (rememberedMax != 0)
            {
                maxWidth = rememberedMax;
                stretchWidth = 0;
            }
        }
    }

    float VerticalScrollbarRoom { get { return verticalScrollbar.fixedWidth + verticalScrollbar.margin.left; } }
    float HorizontalScrollbarRoom { get { return horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top; } }

    public override void SetHorizontal(float x, float width)
    {
        float w = needsVerticalScrollbar ? width - VerticalScrollbarRoom : width;
        if (allowHorizontalScroll && w < calcMinWidth)
        {
            needsHorizontalScrollbar = true;
            minWidth = calcMinWidth;
            maxWidth = calcMaxWidth;
            base.SetHorizontal(x, calcMinWidth);
            rect.width = width;
            clientWidth = calcMinWidth;
        }
        else
        {
            needsHorizontalScrollbar = false;
            if (allowHorizontalScroll)
            {
                minWidth = calcMinWidth;
                maxWidth = calcMaxWidth;
            }
            base.SetHorizontal(x, w);
            rect.width = width;
            clientWidth = w;
        }
    }

    public override void CalcHeight()
    {
        float rememberedMin = minHeight, rememberedMax = maxHeight;
        minHeight = 0;
        maxHeight = 0;
        base.CalcHeight();
        calcMinHeight = minHeight;
        calcMaxHeight = maxHeight;
        if (needsHorizontalScrollbar)
        {
            float room = HorizontalScrollbarRoom;
            minHeight += room;
            maxHeight += room;
        }
        if (minHeight > 32)
            minHeight = 32;
        if (rememberedMin != 0)
            minHeight = rememberedMin;
        if (rememberedMax != 0)
        {
            maxHeight = rememberedMax;
            stretchHeight = 0;
        }
    }

    public override void SetVertical(float y, float height)
    {
        float h = needsHorizontalScrollbar ? height - HorizontalScrollbarRoom : height;
        if (h < calcMinHeight)
        {
            // A vertical scrollbar appears that the widths did not plan for: lay the content out again
            // beside it (word-wrapped children grow taller when narrower).
            if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
            {
                clientWidth = Mathf.Max(rect.width - VerticalScrollbarRoom, calcMinWidth);
                float rememberedWidth = rect.width;
                SetHorizontal(rect.x, clientWidth);
                CalcHeight();
                rect.width = rememberedWidth;
            }
            float rememberedMin = minHeight, rememberedMax = maxHeight;
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
            base.SetVertical(y, calcMinHeight);
            minHeight = rememberedMin;
            maxHeight = rememberedMax;
            rect.height = height;
            clientHeight = calcMinHeight;
        }
        else
        {
            minHeight = calcMinHeight;
            maxHeight = calcMaxHeight;
            base.SetVertical(y, h);
            rect.height = height;
            clientHeight = h;
        }
    }
}

// The entry of word-wrapped content: its height follows the width the layout gives it, unless an
// option forced it.
internal sealed class GUIWordWrapSizer : GUILayoutEntry
{
    readonly GUIContent content;
    readonly float forcedMinHeight;
    readonly float forcedMaxHeight;

    public GUIWordWrapSizer(GUIStyle style, GUIContent content, GUILayoutOption[] options)
        : base(0, 0, 0, 0, style)
    {
        this.content = new GUIContent(content);
        ApplyOptions(options);
        forcedMinHeight = minHeight;
        forcedMaxHeight = maxHeight;
    }

    public override void CalcWidth()
    {
        if (minWidth == 0 || maxWidth == 0)
        {
            float min, max;
            style.CalcMinMaxWidth(content, out min, out max);
            if (minWidth == 0)
                minWidth = min;
            if (maxWidth == 0)
                maxWidth = max;
        }
    }

    public override void CalcHeight()
    {
        if (forcedMinHeight == 0 || forcedMaxHeight == 0)
        {
            float h = style.CalcHeight(content, rect.width);
            minHeight = forcedMinHeight == 0 ? h : forcedMinHeight;
            maxHeight = forcedMaxHeight == 0 ? h : forcedMaxHeight;
        }
    }
}

// The entry of GetAspectRect: its height is its width divided by the aspect (width over height).
internal sealed class GUIAspectSizer : GUILayoutEntry
{
    readonly float aspect;

    public GUIAspectSizer(float aspect, GUILayoutOption[] options) : base(0, 0, 0, 0, GUIStyle.none)
    {
        this.aspect = aspect;
        ApplyOptions(options);
    }

    public override void CalcHeight()
    {
        minHeight = maxHeight = rect.width / aspect;
    }
}

// The entry of a selection grid: equal buttons in xCount columns, sized from the contents measured
// with the button style unless options or the style's fixed sizes say otherwise.
internal sealed class GUIGridSizer : GUILayoutEntry
{
    readonly int count;
    readonly int xCount;
    readonly float minButtonWidth = -1;
    readonly float maxButtonWidth = -1;
    readonly float minButtonHeight = -1;
    readonly float maxButtonHeight = -1;

    int rows { get { return count / xCount + (count % xCount != 0 ? 1 : 0); } }

    GUIGridSizer(GUIContent[] contents, int xCount, GUIStyle buttonStyle, GUILayoutOption[] options)
        : base(0, 0, 0, 0, GUIStyle.none)
    {
        count = contents.Length;
        this.xCount = xCount;
        ApplyStyleSettings(buttonStyle);
        ApplyOptions(options);
        // No columns (or a negative count, which would give negative rows and sizes): the options' sizes.
        if (xCount <= 0 || contents.Length == 0)
            return;
        int hSpacing = Mathf.Max(buttonStyle.margin.left, buttonStyle.margin.right) * (xCount - 1);
        int vSpacing = Mathf.Max(buttonStyle.margin.top, buttonStyle.margin.bottom) * (rows - 1);
        if (buttonStyle.fixedWidth != 0)
            minButtonWidth = maxButtonWidth = buttonStyle.fixedWidth;
        if (buttonStyle.fixedHeight != 0)
            minButtonHeight = maxButtonHeight = buttonStyle.fixedHeight;
        if (minButtonWidth == -1)
        {
            if (minWidth != 0)
                minButtonWidth = (minWidth - hSpacing) / xCount;
            if (maxWidth != 0)
                maxButtonWidth = (maxWidth - hSpacing) / xCount;
        }
        if (minButtonHeight == -1)
        {
            if (minHeight != 0)
                minButtonHeight = (minHeight - vSpacing) / rows;
            if (maxHeight != 0)
                maxButtonHeight = (maxHeight - vSpacing) / rows;
        }
        if (minButtonWidth == -1 || maxButtonWidth == -1 || minButtonHeight == -1 || maxButtonHeight == -1)
        {
            float widest = 0, tallest = 0;
            foreach (GUIContent content in contents)
            {
                Vector2 size = buttonStyle.CalcSize(content);
                widest = Mathf.Max(widest, size.x);
                tallest = Mathf.Max(tallest, size.y);
            }
            if (minButtonWidth == -1)
                minButtonWidth = maxButtonWidth != -1 ? Mathf.Min(widest, maxButtonWidth) : widest;
            if (maxButtonWidth == -1)
                maxButtonWidth = minButtonWidth != -1 ? Mathf.Max(widest, minButtonWidth) : widest;
            if (minButtonHeight == -1)
                minButtonHeight = maxButtonHeight != -1 ? Mathf.Min(tallest, maxButtonHeight) : tallest;
            if (maxButtonHeight == -1)
                maxButtonHeight = minButtonHeight;
        }
        minWidth = minButtonWidth * xCount + hSpacing;
        maxWidth = maxButtonWidth * xCount + hSpacing;
        minHeight = minButtonHeight * rows + vSpacing;
        maxHeight = maxButtonHeight * rows + vSpacing;
    }

    public static Rect GetRect(GUIContent[] contents, int xCount, GUIStyle style, GUILayoutOption[] options)
    {
        switch (Event.s_Current.type)
        {
        case EventType.Layout:
            GUILayoutUtility.current.topLevel.Add(new GUIGridSizer(contents, xCount, style, options));
            return new Rect(0, 0, 0, 0);
        case EventType.Used:
            return GUILayoutEntry.dummyRect;
        default:
            return GUILayoutUtility.current.topLevel.GetNext().rect;
        }
    }
}
}
