using System;
using System.Collections;

namespace QueltEngine
{
// Moving the cursor and growing or shrinking the selection (TextEditor.cs holds the state).
public partial class TextEditor
{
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
}
}
