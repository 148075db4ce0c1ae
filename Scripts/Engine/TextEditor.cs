using System;
using System.Collections;

namespace QueltEngine
{
// The editing state of one text field: its text (in `content`), cursor and anchor, scroll offset,
// one-level undo backup and the operations that move, select, delete, insert, copy and paste. A text
// field keeps one per control ID as its state object. The indices are not kept inside the text by the
// operations themselves: ClampPos does, and the text field calls it whenever it hands over a new text.
// Every search clamps its starting index into the text, so no operation reads outside it. Here: the
// state, its housekeeping and the searches over screen lines and words; beside it the movement and
// selection (TextEditorMovement.cs), editing and the copy buffer (TextEditorEditing.cs), the mouse and
// keys (TextEditorInput.cs) and drawing (TextEditorDrawing.cs).
public partial class TextEditor
{
    public enum DblClickSnapping : byte
    {
        Words = 0,
        Paragraphs = 1
    }

    // The operations keys map to; the values 8, 9, 24 and 25 are unassigned.
    public enum TextEditOp
    {
        MoveLeft = 0,
        MoveRight = 1,
        MoveUp = 2,
        MoveDown = 3,
        MoveLineStart = 4,
        MoveLineEnd = 5,
        MoveTextStart = 6,
        MoveTextEnd = 7,
        MoveGraphicalLineStart = 10,
        MoveGraphicalLineEnd = 11,
        MoveWordLeft = 12,
        MoveWordRight = 13,
        MoveParagraphForward = 14,
        MoveParagraphBackward = 15,
        MoveToStartOfNextWord = 16,
        MoveToEndOfPreviousWord = 17,
        SelectLeft = 18,
        SelectRight = 19,
        SelectUp = 20,
        SelectDown = 21,
        SelectTextStart = 22,
        SelectTextEnd = 23,
        ExpandSelectGraphicalLineStart = 26,
        ExpandSelectGraphicalLineEnd = 27,
        SelectGraphicalLineStart = 28,
        SelectGraphicalLineEnd = 29,
        SelectWordLeft = 30,
        SelectWordRight = 31,
        SelectToEndOfPreviousWord = 32,
        SelectToStartOfNextWord = 33,
        SelectParagraphBackward = 34,
        SelectParagraphForward = 35,
        Delete = 36,
        Backspace = 37,
        DeleteWordBack = 38,
        DeleteWordForward = 39,
        Cut = 40,
        Copy = 41,
        Paste = 42,
        SelectAll = 43,
        SelectNone = 44
    }

    public iPhoneKeyboard onScreenKeyboard;
    public GUIContent content = new GUIContent();
    public GUIStyle style = GUIStyle.none;
    public string backupText;
    public int cursorIndex;
    public int selectIndex;
    public int controlID;
    public Rect position;
    public bool multiline;
    public bool passwordField;
    public Vector2 scrollOffset;
    public Vector2 graphicalCursorPos;
    public Vector2 graphicalSelectCursorPos;
    public bool dragSelectsWholeWords;
    public int dblClickInitIndex;
    public DblClickSnapping dblClickSnap = DblClickSnapping.Words;
    public bool wordJustSelected;
    public int altCursorIndex = -1;
    public int backupCursorIndex;
    public int backupSelectIndex;

    // The key map of the whole process, built on first use.
    static Hashtable s_KeyMap;

    const char kLineFeed = '\n';

    // The edited text; a null text reads as empty.
    string text
    {
        get { return content.text ?? ""; }
        set { content.text = value; }
    }

    // ---- state and housekeeping ----
    public void OnFocus()
    {
        if (multiline)
            cursorIndex = selectIndex = 0;
        else
            SelectAll();
    }

    public void OnLostFocus()
    {
        scrollOffset = Vector2.zero;
    }

    public void ClearCursorPos()
    {
        altCursorIndex = -1;
    }

    public void ClampPos()
    {
        int n = text.Length;
        cursorIndex = Mathf.Clamp(cursorIndex, 0, n);
        selectIndex = Mathf.Clamp(selectIndex, 0, n);
        if (altCursorIndex > n)
            altCursorIndex = n;
    }

    public void SaveBackup()
    {
        backupText = content.text;
        backupCursorIndex = cursorIndex;
        backupSelectIndex = selectIndex;
    }

    public void Undo()
    {
        content.text = backupText;
        cursorIndex = backupCursorIndex;
        selectIndex = backupSelectIndex;
    }

    public bool hasSelection { get { return cursorIndex != selectIndex; } }

    public string SelectedText
    {
        get
        {
            LowerIndicesToText();
            if (cursorIndex == selectIndex)
                return "";
            int lower = Math.Min(cursorIndex, selectIndex);
            return text.Substring(lower, Math.Abs(cursorIndex - selectIndex));
        }
    }

    public bool CanPaste()
    {
        return !string.IsNullOrEmpty(GUIUtility.systemCopyBuffer);
    }

    public void GrabGraphicalCursorPos()
    {
        graphicalCursorPos = style.GetCursorPixelPosition(position, content, cursorIndex);
        graphicalSelectCursorPos = style.GetCursorPixelPosition(position, content, selectIndex);
    }

    void LowerIndicesToText()
    {
        int n = text.Length;
        if (cursorIndex > n)
            cursorIndex = n;
        if (selectIndex > n)
            selectIndex = n;
    }

    int LowerEnd { get { return Math.Min(cursorIndex, selectIndex); } }
    int UpperEnd { get { return Math.Max(cursorIndex, selectIndex); } }

    void SetBoth(int index)
    {
        cursorIndex = selectIndex = index;
    }

    // The index of the last line feed at or before `from`, or -1; `from` is clamped into the text.
    int LastLineFeedAtOrBefore(int from)
    {
        string t = text;
        if (from >= t.Length)
            from = t.Length - 1;
        for (int i = from; i >= 0; --i)
            if (t[i] == kLineFeed)
                return i;
        return -1;
    }

    // The index of the first line feed at or after `from`, or -1.
    int FirstLineFeedAtOrAfter(int from)
    {
        string t = text;
        for (int i = Math.Max(from, 0); i < t.Length; ++i)
            if (t[i] == kLineFeed)
                return i;
        return -1;
    }

    int IndexAt(Vector2 p)
    {
        return style.GetCursorStringIndex(position, content, p + scrollOffset);
    }

    // ---- screen lines and word searches ----
    public int GetGraphicalLineStart(int p)
    {
        Vector2 point = style.GetCursorPixelPosition(position, content, p);
        point.x = 0;
        return style.GetCursorStringIndex(position, content, point);
    }

    public int GetGraphicalLineEnd(int p)
    {
        Vector2 point = style.GetCursorPixelPosition(position, content, p);
        point.x += 5000;
        return style.GetCursorStringIndex(position, content, point);
    }

    public static bool isLetterLikeChar(char c)
    {
        return char.IsLetterOrDigit(c) || c == '\'';
    }

    // 3 white space, 0 letter-like, 1 anything else.
    public static int ClassifyChar(char c)
    {
        if (char.IsWhiteSpace(c))
            return 3;
        if (isLetterLikeChar(c))
            return 0;
        return 1;
    }

    // The end of the next word.
    public int FindNextSeperator(int startPos)
    {
        string t = text;
        int n = t.Length;
        int i = Mathf.Clamp(startPos, 0, n);
        while (i < n && !isLetterLikeChar(t[i]))
            ++i;
        while (i < n && isLetterLikeChar(t[i]))
            ++i;
        return i;
    }

    // The start of the word before (0 when there is none).
    public int FindPrevSeperator(int startPos)
    {
        string t = text;
        int i = Mathf.Clamp(startPos, 0, t.Length) - 1;
        while (i > 0 && !isLetterLikeChar(t[i]))
            --i;
        while (i >= 0 && isLetterLikeChar(t[i]))
            --i;
        return i + 1;
    }

    public int FindStartOfNextWord(int p)
    {
        string t = text;
        int n = t.Length;
        if (p >= n)
            return n;
        if (p < 0)
            p = 0;
        char c = t[p];
        int kind = ClassifyChar(c);
        if (kind == 3)
        {
            if (c == '\t' || c == kLineFeed)
                return p + 1;
        }
        else
        {
            ++p;
            while (p < n && ClassifyChar(t[p]) == kind)
                ++p;
        }
        if (p == n)
            return n;
        if (t[p] == ' ')
            while (p < n && char.IsWhiteSpace(t[p]))
                ++p;
        return p;
    }

    // The start of the previous run of one class, spaces before it skipped.
    public int FindEndOfPreviousWord(int p)
    {
        string t = text;
        if (p <= 0)
            return 0;
        p = Math.Min(p, t.Length) - 1;
        if (p < 0)
            return 0;
        while (p > 0 && t[p] == ' ')
            --p;
        int kind = ClassifyChar(t[p]);
        if (kind == 3)
            return p;
        while (p > 0 && ClassifyChar(t[p - 1]) == kind)
            --p;
        return p;
    }

    // The end (dir 1) or the start (dir -1) of the run of one class holding index p. Any other
    // direction counts by its sign (0 as forward), so that the search always ends.
    public int FindEndOfClassification(int p, int dir)
    {
        dir = dir < 0 ? -1 : 1;
        string t = text;
        int n = t.Length;
        if (p < 0 || p >= n)
            return p;
        int kind = ClassifyChar(t[p]);
        do
        {
            p += dir;
            if (p < 0)
                return 0;
            if (p >= n)
                return n;
        } while (ClassifyChar(t[p]) == kind);
        return dir == 1 ? p : p + 1;
    }
}
}
