using System;

namespace QueltEngine
{
// One event of one slider-like control: pressing and dragging the thumb, jumping to a pressed point
// (sliders) or paging toward it with key-repeat timing (scrollbars, whose thumb has a size), and
// drawing track and thumb. Made anew for every call.
internal struct SliderHandler
{
    readonly Rect position;
    readonly float currentValue;
    readonly float size;
    readonly float start;
    readonly float end;
    readonly GUIStyle slider;
    readonly GUIStyle thumb;
    readonly bool horizontal;
    readonly int id;
    Rect m_ThumbRect;
    bool m_HasThumbRect;

    public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                         GUIStyle thumb, bool horizontal, int id)
    {
        this.position = position;
        this.currentValue = currentValue;
        this.size = size;
        this.start = start;
        this.end = end;
        this.slider = slider;
        this.thumb = thumb;
        this.horizontal = horizontal;
        this.id = id;
        m_ThumbRect = new Rect();
        m_HasThumbRect = false;
    }

    public float Handle()
    {
        if (slider == null || thumb == null)
            return currentValue;
        switch (CurrentEventType())
        {
        case EventType.MouseDown:
            return OnMouseDown();
        case EventType.MouseDrag:
            return OnMouseDrag();
        case EventType.MouseUp:
            return OnMouseUp();
        case EventType.Repaint:
            return OnRepaint();
        }
        return currentValue;
    }

    float OnMouseDown()
    {
        if (!position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
            return currentValue;
        GUI.scrollTroughSide = 0;
        GUIUtility.hotControl = id;
        CurrentEvent().Use();
        if (ThumbSelectionRect().Contains(CurrentEvent().mousePosition))
        {
            StartDraggingWithValue(ClampedCurrentValue());
            return currentValue;
        }
        GUI.changed = true;
        if (SupportsPageMovements())
        {
            SliderState().isDragging = false;
            GUI.nextScrollStepTime = SystemClock.now.AddMilliseconds(250);
            GUI.scrollTroughSide = CurrentScrollTroughSide();
            return PageMovementValue();
        }
        float newValue = ValueForCurrentMousePosition();
        StartDraggingWithValue(newValue);
        return Clamp(newValue);
    }

    float OnMouseDrag()
    {
        if (GUIUtility.hotControl != id)
            return currentValue;
        SliderState state = SliderState();
        if (!state.isDragging)
            return currentValue;
        GUI.changed = true;
        CurrentEvent().Use();
        float deltaPixels = MousePosition() - state.dragStartPos;
        return Clamp(state.dragStartValue + deltaPixels / ValuesPerPixel());
    }

    float OnMouseUp()
    {
        if (GUIUtility.hotControl == id)
        {
            CurrentEvent().Use();
            GUIUtility.hotControl = 0;
        }
        return currentValue;
    }

    float OnRepaint()
    {
        slider.Draw(position, GUIContent.none, id);
        thumb.Draw(ThumbRect(), GUIContent.none, id);
        if (GUIUtility.hotControl != id || !position.Contains(CurrentEvent().mousePosition) || IsEmptySlider())
            return currentValue;
        if (ThumbRect().Contains(CurrentEvent().mousePosition))
        {
            // A trough press whose paging brought the thumb under the finger ends there.
            if (GUI.scrollTroughSide != 0)
                GUIUtility.hotControl = 0;
            return currentValue;
        }
        GUI.InternalRepaintEditorWindow();
        if (SystemClock.now < GUI.nextScrollStepTime || CurrentScrollTroughSide() != GUI.scrollTroughSide)
            return currentValue;
        GUI.nextScrollStepTime = SystemClock.now.AddMilliseconds(30);
        if (SupportsPageMovements())
        {
            SliderState().isDragging = false;
            GUI.changed = true;
            return PageMovementValue();
        }
        return ClampedCurrentValue();
    }

    EventType CurrentEventType() { return CurrentEvent().GetTypeForControl(id); }

    int CurrentScrollTroughSide()
    {
        float mouse = horizontal ? CurrentEvent().mousePosition.x : CurrentEvent().mousePosition.y;
        float thumbPosition = horizontal ? ThumbRect().x : ThumbRect().y;
        return mouse > thumbPosition ? 1 : -1;
    }

    bool IsEmptySlider() { return start == end; }

    bool SupportsPageMovements() { return size != 0 && GUI.usePageScrollbars; }

    float PageMovementValue()
    {
        float value = currentValue;
        int sign = start > end ? -1 : 1;
        if (MousePosition() > PageUpMovementBound())
            value += size * sign * .9f;
        else
            value -= size * sign * .9f;
        return Clamp(value);
    }

    float PageUpMovementBound()
    {
        return horizontal ? ThumbRect().xMax - position.x : ThumbRect().yMax - position.y;
    }

    Event CurrentEvent() { return Event.s_Current; }

    float ValueForCurrentMousePosition()
    {
        float along = horizontal ? ThumbRect().width : ThumbRect().height;
        return (MousePosition() - along * .5f) / ValuesPerPixel() + start - size * .5f;
    }

    float Clamp(float value) { return Mathf.Clamp(value, MinValue(), MaxValue()); }

    Rect ThumbSelectionRect()
    {
        Rect selection = ThumbRect();
        const int kMinSize = 12;
        if (selection.width < kMinSize)
        {
            selection.x -= (kMinSize - selection.width) / 2;
            selection.width = kMinSize;
        }
        if (selection.height < kMinSize)
        {
            selection.y -= (kMinSize - selection.height) / 2;
            selection.height = kMinSize;
        }
        return selection;
    }

    void StartDraggingWithValue(float dragStartValue)
    {
        SliderState state = SliderState();
        state.dragStartPos = MousePosition();
        state.dragStartValue = dragStartValue;
        state.isDragging = true;
    }

    SliderState SliderState() { return (SliderState)GUIUtility.GetStateObject(typeof(SliderState), id); }

    Rect ThumbRect()
    {
        if (!m_HasThumbRect)
        {
            m_ThumbRect = horizontal ? HorizontalThumbRect() : VerticalThumbRect();
            m_HasThumbRect = true;
        }
        return m_ThumbRect;
    }

    Rect VerticalThumbRect()
    {
        float valuesPerPixel = ValuesPerPixel();
        RectOffset pad = slider.padding;
        if (start < end)
            return new Rect(position.x + pad.left, (ClampedCurrentValue() - start) * valuesPerPixel + position.y + pad.top,
                            position.width - pad.horizontal, size * valuesPerPixel + ThumbSize());
        return new Rect(position.x + pad.left, (ClampedCurrentValue() + size - start) * valuesPerPixel + position.y + pad.top,
                        position.width - pad.horizontal, size * -valuesPerPixel + ThumbSize());
    }

    Rect HorizontalThumbRect()
    {
        float valuesPerPixel = ValuesPerPixel();
        RectOffset pad = slider.padding;
        if (start < end)
            return new Rect((ClampedCurrentValue() - start) * valuesPerPixel + position.x + pad.left, position.y + pad.top,
                            size * valuesPerPixel + ThumbSize(), position.height - pad.vertical);
        return new Rect((ClampedCurrentValue() + size - start) * valuesPerPixel + position.x + pad.left,
                        position.y + pad.top, size * -valuesPerPixel + ThumbSize(), position.height - pad.vertical);
    }

    float ClampedCurrentValue() { return Clamp(currentValue); }

    float MousePosition()
    {
        return horizontal ? CurrentEvent().mousePosition.x - position.x : CurrentEvent().mousePosition.y - position.y;
    }

    // Pixels per unit of value; negative for a reversed control.
    float ValuesPerPixel()
    {
        if (horizontal)
            return (position.width - slider.padding.horizontal - ThumbSize()) / (end - start);
        return (position.height - slider.padding.vertical - ThumbSize()) / (end - start);
    }

    float ThumbSize()
    {
        if (horizontal)
            return thumb.fixedWidth != 0 ? thumb.fixedWidth : thumb.padding.horizontal;
        return thumb.fixedHeight != 0 ? thumb.fixedHeight : thumb.padding.vertical;
    }

    float MaxValue() { return Mathf.Max(start, end) - size; }
    float MinValue() { return Mathf.Min(start, end); }
}
}
