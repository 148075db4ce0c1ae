using System;
using System.Collections;

namespace QueltEngine
{
// Drawing the field with its cursor, selection or composition, scrolled to the cursor (TextEditor.cs
// holds the state).
public partial class TextEditor
{
    // ---- drawing ----
    // Draws the field with its selection (or the input method's composition at the cursor), scrolled so
    // that the cursor stays inside; the style and content are as before afterwards.
    public void DrawCursor(string newText)
    {
        string before = content.text;
        string composition = GUIUtility.compositionString;
        if (newText == null)
            newText = "";
        if (string.IsNullOrEmpty(composition))
            content.text = newText;
        else
        {
            int head = Mathf.Clamp(cursorIndex, 0, newText.Length);
            int tail = Mathf.Clamp(selectIndex, 0, newText.Length);
            content.text = newText.Substring(0, head) + composition + newText.Substring(tail);
        }
        graphicalCursorPos =
            style.GetCursorPixelPosition(new Rect(0, 0, position.width, position.height), content, cursorIndex);
        float lineHeight = style.lineHeight;
        GUIUtility.textFieldCursorPos = graphicalCursorPos + new Vector2(position.x, position.y + lineHeight);
        RectOffset padding = style.padding;
        Rect inner = padding.Remove(position);
        Vector2 size = style.CalcSize(content);

        if (size.x < inner.width)
            scrollOffset.x = 0;
        else
        {
            if (scrollOffset.x + inner.width < graphicalCursorPos.x + 1)
                scrollOffset.x = graphicalCursorPos.x - inner.width;
            if (graphicalCursorPos.x < scrollOffset.x + padding.left)
                scrollOffset.x = graphicalCursorPos.x - padding.left;
        }
        if (size.y < inner.height)
            scrollOffset.y = 0;
        else
        {
            if (scrollOffset.y + inner.height + padding.top < graphicalCursorPos.y + lineHeight)
                scrollOffset.y = graphicalCursorPos.y - inner.height - padding.top + lineHeight;
            if (graphicalCursorPos.y < scrollOffset.y + padding.top)
                scrollOffset.y = graphicalCursorPos.y - padding.top;
        }
        if (scrollOffset.y > 0 && size.y - scrollOffset.y < inner.height)
            scrollOffset.y = size.y - inner.height - padding.top - padding.bottom;
        if (scrollOffset.y < 0)
            scrollOffset.y = 0;

        style.contentOffset = -scrollOffset;
        style.Internal_clipOffset = scrollOffset;
        if (string.IsNullOrEmpty(composition))
            style.DrawWithTextSelection(position, content, controlID, cursorIndex, selectIndex);
        else
            style.DrawWithTextSelection(position, content, controlID, cursorIndex,
                                        cursorIndex + composition.Length, true);
        if (altCursorIndex != -1)
            style.DrawCursor(position, content, controlID, altCursorIndex);
        style.contentOffset = Vector2.zero;
        style.Internal_clipOffset = Vector2.zero;
        content.text = before;
    }
}
}
