using System;
using System.Collections.Generic;

namespace QueltEngine
{
// A column (isVertical) or row of layout entries. CalcWidth measures bottom-up, SetHorizontal places
// top-down, then the same for heights, so that entries whose height depends on their width know it.
// A group without a style passes its children's outer margins on as its own margin; neighbouring
// margins along the row or column collapse to the larger of the two. In event passes GetNext walks
// the children in declaration order.
internal class GUILayoutGroup : GUILayoutEntry
{
    public List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
    public bool isVertical = true;
    public bool resetCoords;
    public bool isWindow;
    public int windowID = -1;
    public int cursor;
    protected int stretchableCountX = 100;
    protected int stretchableCountY = 100;
    protected bool horizontalPaddingKept;
    protected bool verticalPaddingKept;
    protected float childMinWidth = 100;
    protected float childMaxWidth = 100;
    protected float childMinHeight = 100;
    protected float childMaxHeight = 100;
    readonly RectOffset m_Margin = new RectOffset();

    public GUILayoutGroup() : base(0, 0, 0, 0, GUIStyle.none) { }

    public GUILayoutGroup(GUIStyle style, GUILayoutOption[] options) : base(0, 0, 0, 0, style)
    {
        if (options != null)
            ApplyOptions(options);
        CopyMargin(style);
    }

    public override RectOffset margin { get { return m_Margin; } }

    // Back to the state of `new GUILayoutGroup()`, keeping the entry list's storage: a layout pass
    // reuses its tree's root instead of allocating one per pass.
    internal void ResetToNew()
    {
        entries.Clear();
        isVertical = true;
        resetCoords = false;
        isWindow = false;
        windowID = -1;
        cursor = 0;
        stretchableCountX = 100;
        stretchableCountY = 100;
        horizontalPaddingKept = false;
        verticalPaddingKept = false;
        childMinWidth = 100;
        childMaxWidth = 100;
        childMinHeight = 100;
        childMaxHeight = 100;
        minWidth = 0;
        maxWidth = 0;
        minHeight = 0;
        maxHeight = 0;
        rect = new Rect(0, 0, 0, 0);
        m_Margin.left = m_Margin.right = m_Margin.top = m_Margin.bottom = 0;
        style = GUIStyle.none;
    }

    void CopyMargin(GUIStyle style)
    {
        m_Margin.left = style.margin.left;
        m_Margin.right = style.margin.right;
        m_Margin.top = style.margin.top;
        m_Margin.bottom = style.margin.bottom;
    }

    protected override void ApplyStyleSettings(GUIStyle style)
    {
        base.ApplyStyleSettings(style);
        // The base constructor runs this before the own margin exists.
        if (m_Margin != null)
            CopyMargin(style);
    }

    public override void ApplyOptions(GUILayoutOption[] options)
    {
        if (options == null)
            return;
        base.ApplyOptions(options);
        foreach (GUILayoutOption option in options)
        {
            switch (option.type)
            {
            case GUILayoutOption.Type.fixedWidth:
            case GUILayoutOption.Type.minWidth:
            case GUILayoutOption.Type.maxWidth:
                verticalPaddingKept = true;
                break;
            case GUILayoutOption.Type.fixedHeight:
            case GUILayoutOption.Type.minHeight:
            case GUILayoutOption.Type.maxHeight:
                horizontalPaddingKept = true;
                break;
            }
        }
    }

    public void ResetCursor() { cursor = 0; }

    public void Add(GUILayoutEntry e) { entries.Add(e); }

    public GUILayoutEntry GetNext()
    {
        if (cursor < entries.Count)
            return entries[cursor++];
        throw new ArgumentException("The layout was asked for entry " + cursor + " of a group holding " +
                                    entries.Count + " entries in a " + Event.s_Current.type +
                                    " event; OnGUI must declare the same controls in every event");
    }

    public Rect GetLast()
    {
        if (cursor == 0)
        {
            Debug.LogError("The last layout rectangle was asked for before any control was laid out");
            return dummyRect;
        }
        if (cursor <= entries.Count)
            return entries[cursor - 1].rect;
        Debug.LogError("The last layout rectangle was asked for at entry " + cursor + " of a group holding " +
                       entries.Count + " entries in a " + Event.s_Current.type + " event");
        return dummyRect;
    }

    // ---- widths ----
    public override void CalcWidth()
    {
        if (entries.Count == 0)
        {
            maxWidth = minWidth = style.padding.horizontal;
            return;
        }
        childMinWidth = 0;
        childMaxWidth = 0;
        stretchableCountX = 0;
        int left = 0, right = 0;
        bool first = true;
        GUIStyle spaceStyle = GUILayoutUtility.spaceStyle;
        if (isVertical)
        {
            for (int i = 0; i < entries.Count; i++)
            {
                GUILayoutEntry child = entries[i];
                child.CalcWidth();
                RectOffset m = child.margin;
                if (child.style != spaceStyle)
                {
                    if (first)
                    {
                        left = m.left;
                        right = m.right;
                        first = false;
                    }
                    else
                    {
                        left = Mathf.Min(m.left, left);
                        right = Mathf.Min(m.right, right);
                    }
                    childMinWidth = Mathf.Max(child.minWidth + m.left + m.right, childMinWidth);
                    childMaxWidth = Mathf.Max(child.maxWidth + m.left + m.right, childMaxWidth);
                }
                stretchableCountX += child.stretchWidth;
            }
            childMinWidth -= left + right;
            childMaxWidth -= left + right;
        }
        else
        {
            int last = 0;
            for (int i = 0; i < entries.Count; i++)
            {
                GUILayoutEntry child = entries[i];
                child.CalcWidth();
                RectOffset m = child.margin;
                if (child.style != spaceStyle)
                {
                    int gap;
                    if (first)
                    {
                        gap = 0;
                        first = false;
                    }
                    else
                        gap = Mathf.Max(last, m.left);
                    childMinWidth += child.minWidth + gap;
                    childMaxWidth += child.maxWidth + gap;
                    last = m.right;
                }
                else
                {
                    childMinWidth += child.minWidth;
                    childMaxWidth += child.maxWidth;
                }
                stretchableCountX += child.stretchWidth;
            }
            left = entries[0].margin.left;
            right = last;
        }

        float padLeft = 0, padRight = 0;
        if (style != GUIStyle.none || horizontalPaddingKept)
        {
            padLeft = Mathf.Max(style.padding.left, left);
            padRight = Mathf.Max(style.padding.right, right);
        }
        else
        {
            m_Margin.left = left;
            m_Margin.right = right;
        }
        minWidth = Mathf.Max(minWidth, childMinWidth + padLeft + padRight);
        if (maxWidth == 0)
        {
            stretchWidth += stretchableCountX + (style.stretchWidth ? 1 : 0);
            maxWidth = childMaxWidth + padLeft + padRight;
        }
        else
            stretchWidth = 0;
        maxWidth = Mathf.Max(maxWidth, minWidth);
        if (style.fixedWidth != 0)
        {
            maxWidth = minWidth = style.fixedWidth;
            stretchWidth = 0;
        }
    }

    public override void SetHorizontal(float x, float width)
    {
        base.SetHorizontal(x, width);
        if (resetCoords)
            x = 0;
        RectOffset padding = style.padding;
        if (isVertical)
        {
            if (style != GUIStyle.none)
            {
                for (int i = 0; i < entries.Count; i++)
                {
                    GUILayoutEntry child = entries[i];
                    float offLeft = Mathf.Max(child.margin.left, padding.left);
                    float childX = x + offLeft;
                    float childWidth = width - Mathf.Max(child.margin.right, padding.right) - offLeft;
                    PlaceAcross(child, childX, childWidth, true);
                }
            }
            else
            {
                float x0 = x - margin.left;
                float w0 = width + margin.horizontal;
                for (int i = 0; i < entries.Count; i++)
                {
                    GUILayoutEntry child = entries[i];
                    PlaceAcross(child, x0 + child.margin.left, w0 - child.margin.horizontal, true);
                }
            }
            return;
        }

        if (style != GUIStyle.none)
        {
            float padLeft = padding.left, padRight = padding.right;
            if (entries.Count != 0)
            {
                padLeft = Mathf.Max(padLeft, entries[0].margin.left);
                padRight = Mathf.Max(padRight, entries[entries.Count - 1].margin.right);
            }
            x += padLeft;
            width -= padLeft + padRight;
        }
        float t = 0;
        if (childMinWidth != childMaxWidth)
            t = Mathf.Clamp((width - childMinWidth) / (childMaxWidth - childMinWidth), 0, 1);
        float perStretch = 0;
        if (width > childMaxWidth && stretchableCountX > 0)
            perStretch = (width - childMaxWidth) / stretchableCountX;
        int last = 0;
        bool first = true;
        GUIStyle spaceStyle = GUILayoutUtility.spaceStyle;
        for (int i = 0; i < entries.Count; i++)
        {
            GUILayoutEntry child = entries[i];
            float w = Mathf.Lerp(child.minWidth, child.maxWidth, t) + perStretch * child.stretchWidth;
            if (child.style != spaceStyle)
            {
                int m = child.margin.left;
                if (first)
                {
                    m = 0;
                    first = false;
                }
                x += Mathf.Max(last, m);
                last = child.margin.right;
            }
            child.SetHorizontal(Mathf.Round(x), Mathf.Round(w));
            x += w;
        }
    }

    // Across the stacking direction: a stretching child takes the whole size, any other is held
    // within its own minimum and maximum.
    static void PlaceAcross(GUILayoutEntry child, float position, float size, bool horizontal)
    {
        if (horizontal)
        {
            if (child.stretchWidth != 0)
                child.SetHorizontal(position, size);
            else
                child.SetHorizontal(position, Mathf.Clamp(size, child.minWidth, child.maxWidth));
        }
        else
        {
            if (child.stretchHeight != 0)
                child.SetVertical(position, size);
            else
                child.SetVertical(position, Mathf.Clamp(size, child.minHeight, child.maxHeight));
        }
    }

    // ---- heights ----
    public override void CalcHeight()
    {
        if (entries.Count == 0)
        {
            maxHeight = minHeight = style.padding.vertical;
            return;
        }
        childMinHeight = 0;
        childMaxHeight = 0;
        stretchableCountY = 0;
        int top = 0, bottom = 0;
        bool first = true;
        GUIStyle spaceStyle = GUILayoutUtility.spaceStyle;
        if (isVertical)
        {
            int last = 0;
            for (int i = 0; i < entries.Count; i++)
            {
                GUILayoutEntry child = entries[i];
                child.CalcHeight();
                RectOffset m = child.margin;
                if (child.style != spaceStyle)
                {
                    int gap;
                    if (first)
                    {
                        gap = 0;
                        first = false;
                    }
                    else
                        gap = Mathf.Max(last, m.top);
                    childMinHeight += child.minHeight + gap;
                    childMaxHeight += child.maxHeight + gap;
                    last = m.bottom;
                }
                else
                {
                    childMinHeight += child.minHeight;
                    childMaxHeight += child.maxHeight;
                }
                stretchableCountY += child.stretchHeight;
            }
            top = entries[0].margin.top;
            bottom = last;
        }
        else
        {
            for (int i = 0; i < entries.Count; i++)
            {
                GUILayoutEntry child = entries[i];
                child.CalcHeight();
                RectOffset m = child.margin;
                if (child.style != spaceStyle)
                {
                    if (first)
                    {
                        top = m.top;
                        bottom = m.bottom;
                        first = false;
                    }
                    else
                    {
                        top = Mathf.Min(m.top, top);
                        bottom = Mathf.Min(m.bottom, bottom);
                    }
                    childMinHeight = Mathf.Max(child.minHeight, childMinHeight);
                    childMaxHeight = Mathf.Max(child.maxHeight, childMaxHeight);
                }
                stretchableCountY += child.stretchHeight;
            }
        }

        float padTop = 0, padBottom = 0;
        if (style != GUIStyle.none || verticalPaddingKept)
        {
            padTop = Mathf.Max(style.padding.top, top);
            padBottom = Mathf.Max(style.padding.bottom, bottom);
        }
        else
        {
            m_Margin.top = top;
            m_Margin.bottom = bottom;
        }
        minHeight = Mathf.Max(minHeight, childMinHeight + padTop + padBottom);
        if (maxHeight == 0)
        {
            stretchHeight += stretchableCountY + (style.stretchHeight ? 1 : 0);
            maxHeight = childMaxHeight + padTop + padBottom;
        }
        else
            stretchHeight = 0;
        maxHeight = Mathf.Max(maxHeight, minHeight);
        if (style.fixedHeight != 0)
        {
            maxHeight = minHeight = style.fixedHeight;
            stretchHeight = 0;
        }
    }

    public override void SetVertical(float y, float height)
    {
        base.SetVertical(y, height);
        if (entries.Count == 0)
            return;
        if (resetCoords)
            y = 0;
        RectOffset padding = style.padding;
        if (!isVertical)
        {
            if (style != GUIStyle.none)
            {
                for (int i = 0; i < entries.Count; i++)
                {
                    GUILayoutEntry child = entries[i];
                    float offTop = Mathf.Max(child.margin.top, padding.top);
                    float childY = y + offTop;
                    float childHeight = height - Mathf.Max(child.margin.bottom, padding.bottom) - offTop;
                    PlaceAcross(child, childY, childHeight, false);
                }
            }
            else
            {
                float y0 = y - margin.top;
                float h0 = height + margin.vertical;
                for (int i = 0; i < entries.Count; i++)
                {
                    GUILayoutEntry child = entries[i];
                    PlaceAcross(child, y0 + child.margin.top, h0 - child.margin.vertical, false);
                }
            }
            return;
        }

        if (style != GUIStyle.none)
        {
            float padTop = padding.top, padBottom = padding.bottom;
            padTop = Mathf.Max(padTop, entries[0].margin.top);
            padBottom = Mathf.Max(padBottom, entries[entries.Count - 1].margin.bottom);
            y += padTop;
            height -= padTop + padBottom;
        }
        float t = 0;
        if (childMinHeight != childMaxHeight)
            t = Mathf.Clamp((height - childMinHeight) / (childMaxHeight - childMinHeight), 0, 1);
        float perStretch = 0;
        if (height > childMaxHeight && stretchableCountY > 0)
            perStretch = (height - childMaxHeight) / stretchableCountY;
        int last = 0;
        bool first = true;
        GUIStyle spaceStyle = GUILayoutUtility.spaceStyle;
        for (int i = 0; i < entries.Count; i++)
        {
            GUILayoutEntry child = entries[i];
            float h = Mathf.Lerp(child.minHeight, child.maxHeight, t) + perStretch * child.stretchHeight;
            if (child.style != spaceStyle)
            {
                int m = child.margin.top;
                if (first)
                {
                    m = 0;
                    first = false;
                }
                y += Mathf.Max(last, m);
                last = child.margin.bottom;
            }
            child.SetVertical(Mathf.Round(y), Mathf.Round(h));
            y += h;
        }
    }

    public override string ToString()
    {
        string space = "";
        for (int i = 0; i < indent; i++)
            space += " ";
        string text = base.ToString() + " child min height " + childMinHeight + " {\n";
        indent += 4;
        foreach (GUILayoutEntry child in entries)
            text += child.ToString() + "\n";
        text += space + "}";
        indent -= 4;
        return text;
    }
}
}
