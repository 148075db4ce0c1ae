using System.Collections;
using System.Reflection;
using QueltEngine;

namespace QueltGUIPlayerTest
{
// The text editor's cases as tables, played once inside a repaint (drawing and the style's measuring
// need a GUI pass). An editor state is written "text|cursor|anchor" with line feeds as \n. Each failed
// case logs its line; the end logs how many passed and failed.
public static class TextEditorCases
{
    static int s_Passed, s_Failed;
    static GUIStyle s_Style;

    static void Log(string text) { Debug.Log("edit: " + text); }

    static void Check(string name, string got, string want)
    {
        if (got == want)
            ++s_Passed;
        else
        {
            ++s_Failed;
            Log("FAIL " + name + ": expected [" + want + "] got [" + got + "]");
        }
    }

    static TextEditor Editor(string text, int cursor, int anchor)
    {
        TextEditor e = new TextEditor();
        e.content.text = text;
        e.cursorIndex = cursor;
        e.selectIndex = anchor;
        e.style = s_Style;
        e.position = new Rect(0, 0, 300, 100);
        e.multiline = true;
        return e;
    }

    static string State(TextEditor e)
    {
        return (e.content.text ?? "null").Replace("\n", "\\n") + "|" + e.cursorIndex + "|" + e.selectIndex;
    }

    static string Name(string text, int cursor, int anchor)
    {
        return text.Replace("\n", "\\n") + "|" + cursor + "|" + anchor;
    }

    // One operation through PerformOperation: the state after it and its result.
    static void Op(string text, int cursor, int anchor, TextEditor.TextEditOp op, string want, bool result)
    {
        TextEditor e = Editor(text, cursor, anchor);
        bool got = e.PerformOperation(op);
        Check(op + " from " + Name(text, cursor, anchor), State(e) + " " + got, want + " " + result);
    }

    public static void Run()
    {
        s_Style = new GUIStyle();
        Operations();
        Searches();
        Selections();
        Clipboard();
        UndoAndClamping();
        Keys();
        Drops();
        Drawing();
        Log("passed=" + s_Passed + " failed=" + s_Failed);
    }

    static void Operations()
    {
        Op("abcdefgh", 5, 2, TextEditor.TextEditOp.MoveLeft, "abcdefgh|2|2", false);
        Op("abcdefgh", 5, 2, TextEditor.TextEditOp.MoveRight, "abcdefgh|5|5", false);
        Op("abc", 0, 0, TextEditor.TextEditOp.MoveLeft, "abc|0|0", false);
        Op("abc", 3, 3, TextEditor.TextEditOp.MoveRight, "abc|3|3", false);
        // Up from the upper end, down from the lower end (three equal lines).
        Op("abc\nabc\nabc", 1, 9, TextEditor.TextEditOp.MoveUp, "abc\\nabc\\nabc|5|5", false);
        Op("abc\nabc\nabc", 1, 9, TextEditor.TextEditOp.MoveDown, "abc\\nabc\\nabc|5|5", false);
        Op("ab\ncd\nef", 4, 4, TextEditor.TextEditOp.MoveLineStart, "ab\\ncd\\nef|3|3", false);
        Op("ab\ncd\nef", 3, 3, TextEditor.TextEditOp.MoveLineStart, "ab\\ncd\\nef|3|3", false);
        Op("ab\ncd\nef", 4, 4, TextEditor.TextEditOp.MoveLineEnd, "ab\\ncd\\nef|5|5", false);
        Op("ab\ncd\nef", 7, 7, TextEditor.TextEditOp.MoveParagraphBackward, "ab\\ncd\\nef|6|6", false);
        Op("ab\ncd\nef", 1, 1, TextEditor.TextEditOp.MoveParagraphForward, "ab\\ncd\\nef|2|2", false);
        // At the end of the text only the cursor moves: the selection stays.
        Op("abcdef", 6, 3, TextEditor.TextEditOp.MoveParagraphForward, "abcdef|6|3", false);
        Op("abcdef", 3, 6, TextEditor.TextEditOp.MoveParagraphForward, "abcdef|6|6", false);
        Op("abc\nabc", 6, 6, TextEditor.TextEditOp.MoveGraphicalLineStart, "abc\\nabc|4|4", false);
        Op("abc\nabc", 5, 5, TextEditor.TextEditOp.MoveGraphicalLineEnd, "abc\\nabc|7|7", false);
        Op("hello world", 0, 0, TextEditor.TextEditOp.MoveWordRight, "hello world|5|5", false);
        Op("hello world", 8, 8, TextEditor.TextEditOp.MoveWordLeft, "hello world|6|6", false);
        Op("abc   def", 0, 0, TextEditor.TextEditOp.MoveToStartOfNextWord, "abc   def|6|6", false);
        Op("abc   def", 9, 9, TextEditor.TextEditOp.MoveToEndOfPreviousWord, "abc   def|6|6", false);
        Op("0123456789ab", 1, 10, TextEditor.TextEditOp.SelectParagraphBackward, "0123456789ab|0|0", false);
        Op("ab\ncd\nef", 1, 4, TextEditor.TextEditOp.SelectParagraphForward, "ab\\ncd\\nef|2|4", false);
        // A selection that shrinks towards the anchor stops there.
        Op("abcd\nef", 1, 2, TextEditor.TextEditOp.SelectParagraphForward, "abcd\\nef|2|2", false);
        Op("ab\ncd\nef", 8, 1, TextEditor.TextEditOp.SelectParagraphBackward, "ab\\ncd\\nef|6|1", false);
        Op("abcd\nef", 7, 6, TextEditor.TextEditOp.SelectParagraphBackward, "abcd\\nef|6|6", false);
        Op("hello", 1, 1, TextEditor.TextEditOp.SelectAll, "hello|0|5", false);
        Op("hello", 1, 4, TextEditor.TextEditOp.SelectNone, "hello|1|1", false);
        Op("abc", 0, 0, TextEditor.TextEditOp.SelectTextEnd, "abc|3|0", false);
        Op("abc", 2, 0, TextEditor.TextEditOp.SelectTextStart, "abc|0|0", false);
        Op("abc", 1, 1, TextEditor.TextEditOp.SelectRight, "abc|2|1", false);
        Op("abc", 0, 1, TextEditor.TextEditOp.SelectLeft, "abc|0|1", false);
        // A word selection that shrinks stops at the anchor.
        Op("one two three", 2, 6, TextEditor.TextEditOp.SelectWordRight, "one two three|3|6", false);
        Op("one two three", 5, 6, TextEditor.TextEditOp.SelectWordRight, "one two three|6|6", false);
        Op("one two three", 9, 6, TextEditor.TextEditOp.SelectWordLeft, "one two three|8|6", false);
        Op("one two three", 7, 6, TextEditor.TextEditOp.SelectWordLeft, "one two three|6|6", false);
        Op("hello", 1, 3, TextEditor.TextEditOp.ExpandSelectGraphicalLineEnd, "hello|5|1", false);
        Op("hello", 3, 1, TextEditor.TextEditOp.ExpandSelectGraphicalLineStart, "hello|0|3", false);
        // Deletions report whether the text changed.
        Op("abc   def", 9, 9, TextEditor.TextEditOp.DeleteWordBack, "abc   |6|6", true);
        Op("abc", 0, 0, TextEditor.TextEditOp.DeleteWordBack, "abc|0|0", false);
        Op("abc def", 0, 0, TextEditor.TextEditOp.DeleteWordForward, "def|0|0", true);
        Op("abc", 3, 3, TextEditor.TextEditOp.DeleteWordForward, "abc|3|3", false);
        Op("abc", 0, 0, TextEditor.TextEditOp.Backspace, "abc|0|0", false);
        Op("abc", 3, 3, TextEditor.TextEditOp.Delete, "abc|3|3", false);
        Op("abcdef", 4, 1, TextEditor.TextEditOp.Backspace, "aef|1|1", true);
        Op("abcdef", 1, 4, TextEditor.TextEditOp.Delete, "aef|1|1", true);
        Op("abc", 2, 2, TextEditor.TextEditOp.Backspace, "ac|1|1", true);
        Op("abc", 1, 1, TextEditor.TextEditOp.Delete, "ac|1|1", true);
        // An unassigned operation changes nothing (and logs its number).
        Op("abc", 1, 1, (TextEditor.TextEditOp)8, "abc|1|1", false);
    }

    static void Searches()
    {
        TextEditor spaced = Editor("abc   def", 0, 0);
        TextEditor tabbed = Editor("abc\tdef", 0, 0);
        TextEditor quoted = Editor("ab'c dddd", 0, 0);
        TextEditor fed = Editor("a\nb", 0, 0);
        TextEditor words = Editor("abc def", 0, 0);
        string got = spaced.FindStartOfNextWord(0) + " " + spaced.FindStartOfNextWord(3) + " " +
                     tabbed.FindStartOfNextWord(3) + " " + spaced.FindStartOfNextWord(9) + " " +
                     fed.FindStartOfNextWord(1) + " / " + spaced.FindEndOfPreviousWord(6) + " " +
                     spaced.FindEndOfPreviousWord(9) + " " + spaced.FindEndOfPreviousWord(0) + " / " +
                     quoted.FindNextSeperator(0) + " " + quoted.FindPrevSeperator(9) + " / " +
                     words.FindEndOfClassification(1, 1) + " " + words.FindEndOfClassification(5, -1) + " " +
                     words.FindEndOfClassification(1, 0) + " " + words.FindEndOfClassification(7, 1);
        Check("word searches", got, "6 6 4 9 2 / 0 6 0 / 4 5 / 3 4 3 7");
        Check("character classes",
              TextEditor.ClassifyChar(' ') + " " + TextEditor.ClassifyChar('a') + " " + TextEditor.ClassifyChar('\'') +
                  " " + TextEditor.ClassifyChar(',') + " " + TextEditor.ClassifyChar('7'),
              "3 0 0 1 0");
    }

    static void Selections()
    {
        TextEditor fresh = new TextEditor();
        Check("new editor",
              State(fresh) + " alt=" + fresh.altCursorIndex + " backup=" + (fresh.backupText == null) + " none=" +
                  (fresh.style == GUIStyle.none) + " keyboard=" + (fresh.onScreenKeyboard == null),
              "|0|0 alt=-1 backup=True none=True keyboard=True");

        TextEditor single = Editor("hello", 2, 2);
        single.multiline = false;
        single.OnFocus();
        TextEditor multi = Editor("hello", 2, 3);
        multi.OnFocus();
        Check("focus", State(single) + " " + State(multi), "hello|0|5 hello|0|0");

        // The run of one class around the cursor; then SelectLeft starts from the word's other end.
        TextEditor word = Editor("hello world", 2, 2);
        word.SelectCurrentWord();
        string selected = State(word);
        word.SelectLeft();
        string left = State(word);
        word.SelectRight();
        TextEditor mark = Editor("ab,cd", 2, 2);
        mark.SelectCurrentWord();
        TextEditor end = Editor("ab cd", 5, 5);
        end.SelectCurrentWord();
        Check("current word", selected + " " + left + " " + State(word) + " " + State(mark) + " " + State(end),
              "hello world|5|0 hello world|0|5 hello world|1|5 ab,cd|3|2 ab cd|5|3");

        TextEditor paragraph = Editor("ab\ncd\nef", 4, 4);
        paragraph.SelectCurrentParagraph();
        Check("current paragraph", State(paragraph), "ab\\ncd\\nef|6|3");

        // Mouse selection where the search would start outside the text ends inside it.
        TextEditor emptyWords = Editor("", 0, 0);
        emptyWords.dragSelectsWholeWords = true;
        emptyWords.SelectToPosition(new Vector2(50, 5));
        TextEditor emptyParagraphs = Editor("", 0, 0);
        emptyParagraphs.dragSelectsWholeWords = true;
        emptyParagraphs.DblClickSnap(TextEditor.DblClickSnapping.Paragraphs);
        emptyParagraphs.SelectToPosition(new Vector2(50, 5));
        TextEditor plain = Editor("ab cd", 1, 1);
        plain.SelectToPosition(new Vector2(5000, 5));
        TextEditor back = Editor("ab cd", 0, 0);
        back.MouseDragSelectsWholeWords(true);
        back.dblClickInitIndex = 1;
        back.SelectToPosition(new Vector2(0, 5));
        Check("mouse selection",
              State(emptyWords) + " " + State(emptyParagraphs) + " " + State(plain) + " " + State(back),
              "|0|0 |0|0 ab cd|5|1 ab cd|0|2");
    }

    static void Clipboard()
    {
        GUIUtility.systemCopyBuffer = "orig";
        TextEditor secret = Editor("secret", 0, 6);
        secret.passwordField = true;
        secret.Copy();
        bool cut = secret.Cut();
        Check("password copy and cut", GUIUtility.systemCopyBuffer + " " + cut + " " + State(secret),
              "orig False secret|0|6");

        TextEditor copy = Editor("abcdef", 1, 3);
        copy.Copy();
        string copied = GUIUtility.systemCopyBuffer;
        TextEditor cutting = Editor("abcdef", 3, 1);
        GUIUtility.systemCopyBuffer = "";
        bool didCut = cutting.Cut();
        Check("copy and cut", copied + " " + GUIUtility.systemCopyBuffer + " " + didCut + " " + State(cutting),
              "bc bc True adef|1|1");

        GUIUtility.systemCopyBuffer = "";
        TextEditor paste = Editor("abc", 1, 2);
        bool emptyPaste = paste.Paste();
        bool couldPaste = paste.CanPaste();
        GUIUtility.systemCopyBuffer = "XY";
        bool pasted = paste.Paste();
        Check("paste", emptyPaste + " " + couldPaste + " " + pasted + " " + State(paste), "False False True aXYc|3|3");

        TextEditor insert = Editor("ac", 1, 1);
        insert.multiline = false;
        insert.Insert('b');
        insert.Insert('\n');
        Check("insert", State(insert), "ab\\nc|3|3");
    }

    static void UndoAndClamping()
    {
        TextEditor e = Editor("abc", 1, 1);
        e.SaveBackup();
        e.Insert('x');
        string edited = State(e);
        e.Undo();
        string once = State(e);
        e.Undo();
        Check("undo", edited + " " + once + " " + State(e), "axbc|2|2 abc|1|1 abc|1|1");

        TextEditor outside = Editor("abc", 10, -3);
        outside.altCursorIndex = 20;
        outside.ClampPos();
        TextEditor beyond = Editor("abc", 10, 1);
        string text = beyond.SelectedText;
        Check("clamping", State(outside) + " alt=" + outside.altCursorIndex + " " + text + " " + State(beyond),
              "abc|3|0 alt=3 bc abc|3|1");
    }

    static void Keys()
    {
        Key("left", false, "abc", 0, 0, "abc|0|0 True caps=False");
        Key("left", true, "abc", 2, 2, "abc|1|1 True caps=True");
        Key("#right", false, "abc", 0, 0, "abc|1|0 True caps=False");
        Key("^backspace", false, "abc def", 7, 7, "abc |4|4 True caps=False");
        Key("^a", false, "ab\ncd", 4, 4, "ab\\ncd|3|3 True caps=False");
        Key("^q", true, "abc", 1, 1, "abc|1|1 False caps=True");
        FieldInfo map = typeof(TextEditor).GetField("s_KeyMap", BindingFlags.NonPublic | BindingFlags.Static);
        Check("key map size", "" + ((Hashtable)map.GetValue(null)).Count, "47");
    }

    static void Key(string description, bool capsLock, string text, int cursor, int anchor, string want)
    {
        TextEditor e = Editor(text, cursor, anchor);
        Event key = Event.KeyboardEvent(description);
        key.capsLock = capsLock;
        bool handled = e.HandleKeyEvent(key);
        Check("key " + description + (capsLock ? " with caps lock" : "") + " from " + Name(text, cursor, anchor),
              State(e) + " " + handled + " caps=" + key.capsLock, want);
    }

    // Moving the selection to the drop position; a drop inside the selection moves nothing.
    static void Drops()
    {
        Drop("abcdefgh", 5, 2, 3, "abcdefgh|5|2 alt=-1");
        Drop("abcdefgh", 2, 5, 3, "abcdefgh|2|5 alt=-1");
        Drop("abcdefgh", 5, 2, 7, "abfgcdeh|7|7 alt=-1");
        Drop("abcdefgh", 6, 4, 1, "aefbcdgh|1|1 alt=-1");
        Drop("abcdefgh", 2, 5, 5, "abcdefgh|5|5 alt=-1");
        Drop("abcdefgh", 2, 2, -1, "abcdefgh|2|2 alt=-1");
    }

    static void Drop(string text, int cursor, int anchor, int drop, string want)
    {
        TextEditor e = Editor(text, cursor, anchor);
        e.altCursorIndex = drop;
        e.MoveSelectionToAltCursor();
        Check("drop at " + drop + " from " + Name(text, cursor, anchor), State(e) + " alt=" + e.altCursorIndex, want);
    }

    static string Round(Vector2 v)
    {
        return Mathf.Round(v.x) + "," + Mathf.Round(v.y);
    }

    static void Drawing()
    {
        // A text narrower than the field: no horizontal scrolling; the style and content are restored.
        TextEditor narrow = Editor("abc", 3, 3);
        narrow.position = new Rect(10, 10, 200, 30);
        narrow.scrollOffset = new Vector2(7, 0);
        narrow.content.text = "before";
        narrow.DrawCursor("abc");
        Check("narrow drawing",
              Round(narrow.scrollOffset) + " " + Round(s_Style.contentOffset) + " " + Round(s_Style.clipOffset) + " " +
                  narrow.content.text,
              "0,0 0,0 0,0 before");

        // The cursor beyond the right edge: scrolled by the cursor's x less the inner width.
        string longText = "abcdefghijklmnopqrstuvwxyz";
        TextEditor wide = Editor(longText, 26, 26);
        wide.position = new Rect(10, 10, 60, 30);
        wide.DrawCursor(longText);
        Vector2 cursor = s_Style.GetCursorPixelPosition(new Rect(0, 0, 60, 30), new GUIContent(longText), 26);
        Vector2 candidate = cursor + new Vector2(10, 10 + s_Style.lineHeight);
        Check("wide drawing",
              Round(wide.scrollOffset) + " " + Round(wide.graphicalCursorPos) + " " +
                  Round(GUIUtility.textFieldCursorPos) + " " + (cursor.x > 60),
              Round(new Vector2(cursor.x - 60, 0)) + " " + Round(cursor) + " " + Round(candidate) + " True");
    }
}
}
