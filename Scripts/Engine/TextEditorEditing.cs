using System;
using System.Collections;

namespace QueltEngine
{
// Deleting, inserting, copying, cutting, pasting and dropping the selection (TextEditor.cs holds the
// state).
public partial class TextEditor
{
    // ---- editing: the result says whether the text changed ----
    public bool DeleteSelection()
    {
        LowerIndicesToText();
        if (cursorIndex == selectIndex)
            return false;
        int lower = LowerEnd, upper = UpperEnd;
        string t = text;
        text = t.Substring(0, lower) + t.Substring(upper);
        SetBoth(lower);
        ClearCursorPos();
        return true;
    }

    public void ReplaceSelection(string replace)
    {
        DeleteSelection();
        if (replace == null)
            replace = "";
        text = text.Insert(cursorIndex, replace);
        SetBoth(cursorIndex + replace.Length);
        ClearCursorPos();
    }

    public void Insert(char c)
    {
        ReplaceSelection(c.ToString());
    }

    public bool Delete()
    {
        if (hasSelection)
        {
            DeleteSelection();
            return true;
        }
        string t = text;
        if (cursorIndex >= t.Length)
            return false;
        text = t.Remove(cursorIndex, 1);
        return true;
    }

    public bool Backspace()
    {
        if (hasSelection)
        {
            DeleteSelection();
            return true;
        }
        if (cursorIndex <= 0)
            return false;
        string t = text;
        if (cursorIndex > t.Length)
            return false;
        text = t.Remove(cursorIndex - 1, 1);
        SetBoth(cursorIndex - 1);
        ClearCursorPos();
        return true;
    }

    public bool DeleteWordBack()
    {
        if (hasSelection)
        {
            DeleteSelection();
            return true;
        }
        string t = text;
        if (cursorIndex > t.Length)
            return false;
        int p = FindEndOfPreviousWord(cursorIndex);
        if (p == cursorIndex)
            return false;
        text = t.Remove(p, cursorIndex - p);
        SetBoth(p);
        return true;
    }

    public bool DeleteWordForward()
    {
        if (hasSelection)
        {
            DeleteSelection();
            return true;
        }
        string t = text;
        if (cursorIndex >= t.Length)
            return false;
        int p = FindStartOfNextWord(cursorIndex);
        if (p <= cursorIndex)
            return false;
        text = t.Remove(cursorIndex, p - cursorIndex);
        return true;
    }

    // A password field never gives its text to the copy buffer.
    public void Copy()
    {
        if (!hasSelection || passwordField)
            return;
        GUIUtility.systemCopyBuffer = SelectedText;
    }

    public bool Cut()
    {
        if (passwordField)
            return false;
        Copy();
        return DeleteSelection();
    }

    public bool Paste()
    {
        string buffer = GUIUtility.systemCopyBuffer;
        if (string.IsNullOrEmpty(buffer))
            return false;
        ReplaceSelection(buffer);
        return true;
    }

    // Moves the selected text to the drop position. A drop strictly inside the selection would insert
    // the text into itself and then delete the wrong range: it moves nothing and only clears the drop
    // position.
    public void MoveSelectionToAltCursor()
    {
        if (altCursorIndex == -1)
            return;
        string moved = SelectedText;
        int drop = Math.Min(Math.Max(altCursorIndex, 0), text.Length);
        int lower = LowerEnd, upper = UpperEnd;
        if (drop > lower && drop < upper)
        {
            ClearCursorPos();
            return;
        }
        text = text.Insert(drop, moved);
        if (drop < cursorIndex)
        {
            cursorIndex += moved.Length;
            selectIndex += moved.Length;
        }
        DeleteSelection();
        SetBoth(drop);
        ClearCursorPos();
    }
}
}
