using System;
using System.Collections;

namespace QueltEngine
{
// The editing state of one text field: its text (in `content`), cursor and anchor, scroll offset,
// one-level undo backup and the operations that move, select, delete, insert, copy and paste. A text
// field keeps one per control ID as its state object. The indices are not kept inside the text by the
// operations themselves: ClampPos does, and the text field calls it whenever it hands over a new text.
// Every search clamps its starting index into the text, so no operation reads outside it.
public class TextEditor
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

    // ---- movement: each leaves cursor and anchor equal ----
    public void MoveLeft()
    {
        if (hasSelection)
            SetBoth(LowerEnd);
        else
            SetBoth(Math.Max(cursorIndex - 1, 0));
        ClearCursorPos();
    }

    public void MoveRight()
    {
        if (hasSelection)
            SetBoth(UpperEnd);
        else
        {
            SetBoth(cursorIndex + 1);
            ClampPos();
        }
        ClearCursorPos();
    }

    public void MoveUp()
    {
        SetBoth(UpperEnd);
        GrabGraphicalCursorPos();
        graphicalCursorPos.y -= 1;
        SetBoth(style.GetCursorStringIndex(position, content, graphicalCursorPos));
        if (cursorIndex <= 0)
            ClearCursorPos();
    }

    public void MoveDown()
    {
        SetBoth(LowerEnd);
        GrabGraphicalCursorPos();
        graphicalCursorPos.y += style.lineHeight + 5;
        SetBoth(style.GetCursorStringIndex(position, content, graphicalCursorPos));
        if (cursorIndex == text.Length)
            ClearCursorPos();
    }

    public void MoveLineStart()
    {
        SetBoth(LastLineFeedAtOrBefore(LowerEnd - 1) + 1);
    }

    public void MoveLineEnd()
    {
        int lineFeed = FirstLineFeedAtOrAfter(UpperEnd);
        SetBoth(lineFeed != -1 ? lineFeed : text.Length);
    }

    public void MoveTextStart()
    {
        SetBoth(0);
    }

    public void MoveTextEnd()
    {
        SetBoth(text.Length);
    }

    public void MoveGraphicalLineStart()
    {
        SetBoth(GetGraphicalLineStart(LowerEnd));
    }

    public void MoveGraphicalLineEnd()
    {
        SetBoth(GetGraphicalLineEnd(UpperEnd));
    }

    public void MoveWordLeft()
    {
        SetBoth(FindPrevSeperator(LowerEnd));
    }

    public void MoveWordRight()
    {
        SetBoth(FindNextSeperator(UpperEnd));
        ClearCursorPos();
    }

    public void MoveToStartOfNextWord()
    {
        ClearCursorPos();
        if (hasSelection)
            MoveRight();
        else
            SetBoth(FindStartOfNextWord(cursorIndex));
    }

    public void MoveToEndOfPreviousWord()
    {
        ClearCursorPos();
        if (hasSelection)
            MoveLeft();
        else
            SetBoth(FindEndOfPreviousWord(cursorIndex));
    }

    // At the end of the text only the cursor moves, so a selection up to the end stays.
    public void MoveParagraphForward()
    {
        cursorIndex = UpperEnd;
        if (cursorIndex < text.Length)
        {
            int lineFeed = FirstLineFeedAtOrAfter(cursorIndex + 1);
            SetBoth(lineFeed != -1 ? lineFeed : text.Length);
        }
    }

    public void MoveParagraphBackward()
    {
        int p = LowerEnd;
        SetBoth(p < 2 ? 0 : LastLineFeedAtOrBefore(p - 2) + 1);
    }

    // ---- selection: the cursor moves, the anchor stays unless stated ----
    public void SelectLeft()
    {
        if (wordJustSelected && selectIndex < cursorIndex)
            SwapCursorAndAnchor();
        wordJustSelected = false;
        cursorIndex = Math.Max(cursorIndex - 1, 0);
    }

    public void SelectRight()
    {
        if (wordJustSelected && cursorIndex < selectIndex)
            SwapCursorAndAnchor();
        wordJustSelected = false;
        cursorIndex = Math.Min(cursorIndex + 1, text.Length);
    }

    void SwapCursorAndAnchor()
    {
        int swap = cursorIndex;
        cursorIndex = selectIndex;
        selectIndex = swap;
    }

    public void SelectUp()
    {
        GrabGraphicalCursorPos();
        graphicalCursorPos.y -= 1;
        cursorIndex = style.GetCursorStringIndex(position, content, graphicalCursorPos);
    }

    public void SelectDown()
    {
        GrabGraphicalCursorPos();
        graphicalCursorPos.y += style.lineHeight + 5;
        cursorIndex = style.GetCursorStringIndex(position, content, graphicalCursorPos);
    }

    public void SelectTextStart()
    {
        cursorIndex = 0;
    }

    public void SelectTextEnd()
    {
        cursorIndex = text.Length;
    }

    public void SelectGraphicalLineStart()
    {
        ClearCursorPos();
        cursorIndex = GetGraphicalLineStart(cursorIndex);
    }

    public void SelectGraphicalLineEnd()
    {
        ClearCursorPos();
        cursorIndex = GetGraphicalLineEnd(cursorIndex);
    }

    public void ExpandSelectGraphicalLineStart()
    {
        ClearCursorPos();
        if (cursorIndex < selectIndex)
            cursorIndex = GetGraphicalLineStart(cursorIndex);
        else
        {
            int old = cursorIndex;
            cursorIndex = GetGraphicalLineStart(selectIndex);
            selectIndex = old;
        }
    }

    public void ExpandSelectGraphicalLineEnd()
    {
        ClearCursorPos();
        if (selectIndex < cursorIndex)
            cursorIndex = GetGraphicalLineEnd(cursorIndex);
        else
        {
            int old = cursorIndex;
            cursorIndex = GetGraphicalLineEnd(selectIndex);
            selectIndex = old;
        }
    }

    // Grows or shrinks the selection by a word; a shrinking selection stops at the anchor.
    public void SelectWordRight()
    {
        ClearCursorPos();
        int anchor = selectIndex;
        bool behind = cursorIndex < anchor;
        selectIndex = cursorIndex;
        MoveWordRight();
        selectIndex = anchor;
        if (behind && cursorIndex > anchor)
            cursorIndex = anchor;
    }

    public void SelectWordLeft()
    {
        ClearCursorPos();
        int anchor = selectIndex;
        bool ahead = anchor < cursorIndex;
        selectIndex = cursorIndex;
        MoveWordLeft();
        selectIndex = anchor;
        if (ahead && cursorIndex < anchor)
            cursorIndex = anchor;
    }

    public void SelectToEndOfPreviousWord()
    {
        ClearCursorPos();
        cursorIndex = FindEndOfPreviousWord(cursorIndex);
    }

    public void SelectToStartOfNextWord()
    {
        ClearCursorPos();
        cursorIndex = FindStartOfNextWord(cursorIndex);
    }

    public void SelectParagraphForward()
    {
        ClearCursorPos();
        bool behind = cursorIndex < selectIndex;
        if (cursorIndex < text.Length)
        {
            int lineFeed = FirstLineFeedAtOrAfter(cursorIndex + 1);
            int next = lineFeed != -1 ? lineFeed : text.Length;
            if (behind && next > selectIndex)
                next = selectIndex;
            cursorIndex = next;
        }
    }

    public void SelectParagraphBackward()
    {
        ClearCursorPos();
        bool ahead = cursorIndex > selectIndex;
        if (cursorIndex > 1)
        {
            int previous = LastLineFeedAtOrBefore(cursorIndex - 2) + 1;
            if (ahead && previous < selectIndex)
                previous = selectIndex;
            cursorIndex = previous;
        }
        else
            SetBoth(0);
    }

    public void SelectAll()
    {
        ClearCursorPos();
        cursorIndex = 0;
        selectIndex = text.Length;
    }

    public void SelectNone()
    {
        ClearCursorPos();
        selectIndex = cursorIndex;
    }

    // The run of one character class around the cursor, the cursor at its end.
    public void SelectCurrentWord()
    {
        ClearCursorPos();
        selectIndex = cursorIndex;
        int n = text.Length;
        if (n == 0)
            return;
        if (cursorIndex >= n)
            SetBoth(n - 1);
        cursorIndex = FindEndOfClassification(cursorIndex, 1);
        selectIndex = FindEndOfClassification(selectIndex, -1);
        wordJustSelected = true;
    }

    public void SelectCurrentParagraph()
    {
        ClearCursorPos();
        int n = text.Length;
        if (cursorIndex < n)
        {
            int lineFeed = FirstLineFeedAtOrAfter(cursorIndex);
            cursorIndex = lineFeed != -1 ? lineFeed + 1 : n;
        }
        if (selectIndex != 0)
            selectIndex = LastLineFeedAtOrBefore(selectIndex - 1) + 1;
    }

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

    // ---- mouse ----
    public void MoveCursorToPosition(Vector2 cursorPosition)
    {
        selectIndex = IndexAt(cursorPosition);
        Event current = Event.s_Current;
        if (current == null || !current.shift)
            cursorIndex = selectIndex;
        ClampPos();
    }

    public void MoveAltCursorToPosition(Vector2 cursorPosition)
    {
        altCursorIndex = IndexAt(cursorPosition);
        ClampPos();
    }

    public bool IsOverSelection(Vector2 cursorPosition)
    {
        int index = IndexAt(cursorPosition);
        return index > LowerEnd && index < UpperEnd;
    }

    // Dragging from a double or triple click: whole runs of one class, or whole paragraphs, from the
    // index where the drag began (dblClickInitIndex).
    public void SelectToPosition(Vector2 cursorPosition)
    {
        int i = IndexAt(cursorPosition);
        int n = text.Length;
        if (!dragSelectsWholeWords)
        {
            cursorIndex = i;
            return;
        }
        int d = dblClickInitIndex;
        if (dblClickSnap == DblClickSnapping.Words)
        {
            if (i < d)
            {
                cursorIndex = FindEndOfClassification(ClampIntoText(i), -1);
                selectIndex = FindEndOfClassification(ClampIntoText(d), 1);
            }
            else
            {
                if (i >= n)
                    i = n - 1;
                cursorIndex = FindEndOfClassification(ClampIntoText(i), 1);
                selectIndex = FindEndOfClassification(ClampIntoText(d - 1), -1);
            }
        }
        else if (i < d)
        {
            cursorIndex = i <= 0 ? 0 : LastLineFeedAtOrBefore(i - 2) + 1;
            selectIndex = LastLineFeedAtOrBefore(d);
        }
        else
        {
            int lineFeed = i >= n ? -1 : FirstLineFeedAtOrAfter(i + 1);
            cursorIndex = lineFeed != -1 ? lineFeed + 1 : n;
            selectIndex = LastLineFeedAtOrBefore(d - 2) + 1;
        }
        cursorIndex = Mathf.Clamp(cursorIndex, 0, n);
        selectIndex = Mathf.Clamp(selectIndex, 0, n);
    }

    // The nearest index of a character (0 for an empty text).
    int ClampIntoText(int index)
    {
        return Math.Max(Math.Min(index, text.Length - 1), 0);
    }

    public void MouseDragSelectsWholeWords(bool on)
    {
        dragSelectsWholeWords = on;
        dblClickInitIndex = cursorIndex;
    }

    public void DblClickSnap(DblClickSnapping snapping)
    {
        dblClickSnap = snapping;
    }

    // ---- keys ----
    // True when the key map holds the event (whatever the operation did); Caps Lock does not matter.
    public bool HandleKeyEvent(Event e)
    {
        InitKeyActions();
        EventModifiers modifiers = e.modifiers;
        e.modifiers &= ~EventModifiers.CapsLock;
        bool mapped = s_KeyMap.ContainsKey(e);
        if (mapped)
            PerformOperation((TextEditOp)s_KeyMap[e]);
        e.modifiers = modifiers;
        return mapped;
    }

    public bool PerformOperation(TextEditOp operation)
    {
        switch (operation)
        {
        case TextEditOp.MoveLeft: MoveLeft(); break;
        case TextEditOp.MoveRight: MoveRight(); break;
        case TextEditOp.MoveUp: MoveUp(); break;
        case TextEditOp.MoveDown: MoveDown(); break;
        case TextEditOp.MoveLineStart: MoveLineStart(); break;
        case TextEditOp.MoveLineEnd: MoveLineEnd(); break;
        case TextEditOp.MoveTextStart: MoveTextStart(); break;
        case TextEditOp.MoveTextEnd: MoveTextEnd(); break;
        case TextEditOp.MoveGraphicalLineStart: MoveGraphicalLineStart(); break;
        case TextEditOp.MoveGraphicalLineEnd: MoveGraphicalLineEnd(); break;
        case TextEditOp.MoveWordLeft: MoveWordLeft(); break;
        case TextEditOp.MoveWordRight: MoveWordRight(); break;
        case TextEditOp.MoveParagraphForward: MoveParagraphForward(); break;
        case TextEditOp.MoveParagraphBackward: MoveParagraphBackward(); break;
        case TextEditOp.MoveToStartOfNextWord: MoveToStartOfNextWord(); break;
        case TextEditOp.MoveToEndOfPreviousWord: MoveToEndOfPreviousWord(); break;
        case TextEditOp.SelectLeft: SelectLeft(); break;
        case TextEditOp.SelectRight: SelectRight(); break;
        case TextEditOp.SelectUp: SelectUp(); break;
        case TextEditOp.SelectDown: SelectDown(); break;
        case TextEditOp.SelectTextStart: SelectTextStart(); break;
        case TextEditOp.SelectTextEnd: SelectTextEnd(); break;
        case TextEditOp.ExpandSelectGraphicalLineStart: ExpandSelectGraphicalLineStart(); break;
        case TextEditOp.ExpandSelectGraphicalLineEnd: ExpandSelectGraphicalLineEnd(); break;
        case TextEditOp.SelectGraphicalLineStart: SelectGraphicalLineStart(); break;
        case TextEditOp.SelectGraphicalLineEnd: SelectGraphicalLineEnd(); break;
        case TextEditOp.SelectWordLeft: SelectWordLeft(); break;
        case TextEditOp.SelectWordRight: SelectWordRight(); break;
        case TextEditOp.SelectToEndOfPreviousWord: SelectToEndOfPreviousWord(); break;
        case TextEditOp.SelectToStartOfNextWord: SelectToStartOfNextWord(); break;
        case TextEditOp.SelectParagraphBackward: SelectParagraphBackward(); break;
        case TextEditOp.SelectParagraphForward: SelectParagraphForward(); break;
        case TextEditOp.Delete: return Delete();
        case TextEditOp.Backspace: return Backspace();
        case TextEditOp.DeleteWordBack: return DeleteWordBack();
        case TextEditOp.DeleteWordForward: return DeleteWordForward();
        case TextEditOp.Cut: return Cut();
        case TextEditOp.Copy: Copy(); break;
        case TextEditOp.Paste: return Paste();
        case TextEditOp.SelectAll: SelectAll(); break;
        case TextEditOp.SelectNone: SelectNone(); break;
        default:
            Debug.Log("The text editor has no operation " + (int)operation);
            break;
        }
        return false;
    }

    public static void MapKey(string key, TextEditOp action)
    {
        s_KeyMap[Event.KeyboardEvent(key)] = action;
    }

    // Key descriptions: "#" Shift, "^" Control, "%" Command, "&" Alt before a key name or character. The
    // first platform set is this player's; the second one is for the platform codes 2, 5 and 7.
    public static void InitKeyActions()
    {
        if (s_KeyMap != null)
            return;
        s_KeyMap = new Hashtable();
        MapKey("left", TextEditOp.MoveLeft);
        MapKey("right", TextEditOp.MoveRight);
        MapKey("up", TextEditOp.MoveUp);
        MapKey("down", TextEditOp.MoveDown);
        MapKey("#left", TextEditOp.SelectLeft);
        MapKey("#right", TextEditOp.SelectRight);
        MapKey("#up", TextEditOp.SelectUp);
        MapKey("#down", TextEditOp.SelectDown);
        MapKey("delete", TextEditOp.Delete);
        MapKey("backspace", TextEditOp.Backspace);
        MapKey("#backspace", TextEditOp.Backspace);
        int platform = (int)Application.platform;
        if (platform == 2 || platform == 5 || platform == 7)
        {
            MapKey("&home", TextEditOp.MoveGraphicalLineStart);
            MapKey("&end", TextEditOp.MoveGraphicalLineEnd);
            MapKey("%left", TextEditOp.MoveWordLeft);
            MapKey("%right", TextEditOp.MoveWordRight);
            MapKey("^home", TextEditOp.MoveParagraphBackward);
            MapKey("^end", TextEditOp.MoveParagraphForward);
            MapKey("home", TextEditOp.MoveToEndOfPreviousWord);
            MapKey("end", TextEditOp.MoveToStartOfNextWord);
            MapKey("&up", TextEditOp.MoveParagraphBackward);
            MapKey("&down", TextEditOp.MoveParagraphForward);
            MapKey("#home", TextEditOp.SelectToEndOfPreviousWord);
            MapKey("#end", TextEditOp.SelectToStartOfNextWord);
            MapKey("#^up", TextEditOp.SelectParagraphBackward);
            MapKey("#^down", TextEditOp.SelectParagraphForward);
            MapKey("#^home", TextEditOp.SelectGraphicalLineStart);
            MapKey("#^end", TextEditOp.SelectGraphicalLineEnd);
            MapKey("&delete", TextEditOp.DeleteWordForward);
            MapKey("&backspace", TextEditOp.DeleteWordBack);
            MapKey("^a", TextEditOp.SelectAll);
            MapKey("^x", TextEditOp.Cut);
            MapKey("^c", TextEditOp.Copy);
            MapKey("^v", TextEditOp.Paste);
            MapKey("&x", TextEditOp.Cut);
            MapKey("&c", TextEditOp.Copy);
            MapKey("&v", TextEditOp.Paste);
            return;
        }
        MapKey("home", TextEditOp.MoveGraphicalLineStart);
        MapKey("end", TextEditOp.MoveGraphicalLineEnd);
        MapKey("^left", TextEditOp.MoveWordLeft);
        MapKey("^right", TextEditOp.MoveWordRight);
        MapKey("^up", TextEditOp.MoveParagraphBackward);
        MapKey("^down", TextEditOp.MoveParagraphForward);
        MapKey("%left", TextEditOp.MoveGraphicalLineStart);
        MapKey("%right", TextEditOp.MoveGraphicalLineEnd);
        MapKey("^home", TextEditOp.MoveTextStart);
        MapKey("^end", TextEditOp.MoveTextEnd);
        MapKey("#^home", TextEditOp.SelectTextStart);
        MapKey("#^end", TextEditOp.SelectTextEnd);
        MapKey("#home", TextEditOp.ExpandSelectGraphicalLineStart);
        MapKey("#end", TextEditOp.ExpandSelectGraphicalLineEnd);
        MapKey("#^up", TextEditOp.SelectParagraphBackward);
        MapKey("#^down", TextEditOp.SelectParagraphForward);
        MapKey("#^left", TextEditOp.SelectWordLeft);
        MapKey("#^right", TextEditOp.SelectWordRight);
        MapKey("#&up", TextEditOp.SelectParagraphBackward);
        MapKey("#&down", TextEditOp.SelectParagraphForward);
        MapKey("#%left", TextEditOp.ExpandSelectGraphicalLineStart);
        MapKey("#%right", TextEditOp.ExpandSelectGraphicalLineEnd);
        MapKey("#%up", TextEditOp.SelectTextStart);
        MapKey("#%down", TextEditOp.SelectTextEnd);
        MapKey("%a", TextEditOp.SelectAll);
        MapKey("%x", TextEditOp.Cut);
        MapKey("%c", TextEditOp.Copy);
        MapKey("%v", TextEditOp.Paste);
        MapKey("#delete", TextEditOp.Delete);
        MapKey("^h", TextEditOp.Backspace);
        MapKey("^b", TextEditOp.MoveLeft);
        MapKey("^f", TextEditOp.MoveRight);
        MapKey("^a", TextEditOp.MoveLineStart);
        MapKey("^e", TextEditOp.MoveLineEnd);
        MapKey("^delete", TextEditOp.DeleteWordForward);
        MapKey("^backspace", TextEditOp.DeleteWordBack);
    }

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
