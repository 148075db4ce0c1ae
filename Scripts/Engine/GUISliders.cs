using System;

namespace QueltEngine
{
// Sliders and scrollbars. A scrollbar is a slider whose thumb has a size, with a stepping button at
// each end; a press on its trough pages toward the finger at once, after 250 ms and then every 30 ms.
public partial class GUI
{
    internal static DateTime nextScrollStepTime = DateTime.Now;
    internal static int scrollTroughSide;
    static int s_ScrollControlId;
    const float kScrollStepSize = 10f;
    const string kThumbSuffix = "thumb";
    const string kLeftButtonSuffix = "leftbutton";
    const string kRightButtonSuffix = "rightbutton";
    const string kUpButtonSuffix = "upbutton";
    const string kDownButtonSuffix = "downbutton";


    public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
    {
        return HorizontalSlider(position, value, leftValue, rightValue, skin.horizontalSlider, skin.horizontalSliderThumb);
    }

    public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider,
                                         GUIStyle thumb)
    {
        int id = GUIUtility.GetControlID(s_SliderHash, FocusType.Native, position);
        return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true, id);
    }

    public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
    {
        return VerticalSlider(position, value, topValue, bottomValue, skin.verticalSlider, skin.verticalSliderThumb);
    }

    public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider,
                                       GUIStyle thumb)
    {
        int id = GUIUtility.GetControlID(s_SliderHash, FocusType.Native, position);
        return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false, id);
    }

    public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                               GUIStyle thumb, bool horiz, int id)
    {
        GUIUtility.CheckOnGUI();
        return new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id).Handle();
    }

    public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
    {
        return Scroller(position, value, size, leftValue, rightValue, skin.horizontalScrollbar,
                        skin.horizontalScrollbarThumb, skin.horizontalScrollbarLeftButton,
                        skin.horizontalScrollbarRightButton, true);
    }

    public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                            GUIStyle style)
    {
        GUIStyle thumb, leftButton, rightButton;
        FindScrollbarStyles(style, kLeftButtonSuffix, kRightButtonSuffix, out thumb, out leftButton, out rightButton);
        return Scroller(position, value, size, leftValue, rightValue, style, thumb, leftButton, rightButton, true);
    }

    public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
    {
        return Scroller(position, value, size, topValue, bottomValue, skin.verticalScrollbar,
                        skin.verticalScrollbarThumb, skin.verticalScrollbarUpButton,
                        skin.verticalScrollbarDownButton, false);
    }

    public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                          GUIStyle style)
    {
        GUIStyle thumb, upButton, downButton;
        FindScrollbarStyles(style, kUpButtonSuffix, kDownButtonSuffix, out thumb, out upButton, out downButton);
        return Scroller(position, value, size, topValue, bottomValue, style, thumb, upButton, downButton, false);
    }

    // The skin's thumb and button styles named after a scrollbar's style, as GetStyle gives them: a
    // name the skin lacks is warned about and drawn with the error style.
    static void FindScrollbarStyles(GUIStyle style, string firstButtonSuffix, string secondButtonSuffix,
                                    out GUIStyle thumb, out GUIStyle firstButton, out GUIStyle secondButton)
    {
        GUISkin current = skin;
        thumb = firstButton = secondButton = null;
        if (current != null) // a destroyed skin says so at each lookup
            current.FindSuffixedStyles(style, kThumbSuffix, firstButtonSuffix, secondButtonSuffix, out thumb,
                                       out firstButton, out secondButton);
        if (thumb == null)
            thumb = current.GetStyle(style.name + kThumbSuffix);
        if (firstButton == null)
            firstButton = current.GetStyle(style.name + firstButtonSuffix);
        if (secondButton == null)
            secondButton = current.GetStyle(style.name + secondButtonSuffix);
    }

    internal static bool ScrollerRepeatButton(int scrollerID, Rect rect, GUIStyle style)
    {
        if (!DoRepeatButton(rect, GUIContent.none, style, FocusType.Passive))
            return false;
        bool hasChanged = false;
        bool firstClick = s_ScrollControlId != scrollerID;
        s_ScrollControlId = scrollerID;
        if (firstClick)
        {
            hasChanged = true;
            nextScrollStepTime = SystemClock.now.AddMilliseconds(250);
        }
        else if (SystemClock.now >= nextScrollStepTime)
        {
            hasChanged = true;
            nextScrollStepTime = SystemClock.now.AddMilliseconds(30);
        }
        if (hasChanged)
            changed = true;
        if (Event.s_Current.type == EventType.Repaint)
            InternalRepaintEditorWindow();
        return hasChanged;
    }

    internal static float Scroller(Rect position, float value, float size, float leftValue, float rightValue,
                                   GUIStyle slider, GUIStyle thumb, GUIStyle leftButton, GUIStyle rightButton, bool horiz)
    {
        GUIUtility.CheckOnGUI();
        int id = GUIUtility.GetControlID(s_SliderHash, FocusType.Passive, position);
        Rect sliderRect, minRect, maxRect;
        if (horiz)
        {
            sliderRect = new Rect(position.x + leftButton.fixedWidth, position.y,
                                  position.width - leftButton.fixedWidth - rightButton.fixedWidth, position.height);
            minRect = new Rect(position.x, position.y, leftButton.fixedWidth, position.height);
            maxRect = new Rect(position.xMax - rightButton.fixedWidth, position.y, rightButton.fixedWidth, position.height);
        }
        else
        {
            sliderRect = new Rect(position.x, position.y + leftButton.fixedHeight, position.width,
                                  position.height - leftButton.fixedHeight - rightButton.fixedHeight);
            minRect = new Rect(position.x, position.y, position.width, leftButton.fixedHeight);
            maxRect = new Rect(position.x, position.yMax - rightButton.fixedHeight, position.width, rightButton.fixedHeight);
        }
        value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horiz, id);
        bool wasMouseUp = Event.s_Current.type == EventType.MouseUp;
        float sign = leftValue < rightValue ? 1 : -1;
        if (ScrollerRepeatButton(id, minRect, leftButton))
            value -= kScrollStepSize * sign;
        if (ScrollerRepeatButton(id, maxRect, rightButton))
            value += kScrollStepSize * sign;
        if (wasMouseUp && Event.s_Current.type == EventType.Used)
            s_ScrollControlId = 0;
        if (leftValue < rightValue)
            value = Mathf.Clamp(value, leftValue, rightValue - size);
        else
            value = Mathf.Clamp(value, rightValue, leftValue - size);
        return value;
    }
}
}
