using System;
using System.Collections;

namespace QueltEngine
{
// The mouse's cursor moves and drag selections, and the key map with the operations keys perform
// (TextEditor.cs holds the state).
public partial class TextEditor
{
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
}
}
