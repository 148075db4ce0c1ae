namespace QueltEngine
{
// Text fields over the on-screen keyboard. Nothing is typed into the control itself: a touch on the
// field opens the keyboard with the field's text, every repaint while it is open copies the keyboard's
// text into the field, and the repaint that sees the keyboard done sets `changed` once, closes the
// field's hold on the keyboard and gives the hot control back (as does a repaint of its script that no
// longer declares the field, or its script painting no more). The per-control state is a TextEditor
// (its keyboard, content, rectangle, style and line mode; key events are not fed to it). Focus changes
// are not passed to the editor: OnFocus and OnLostFocus are the script's to call.
public partial class GUI
{
    // The mask of a secure text given to DoTextField without one.
    internal const char kDefaultPasswordMask = '*';

    static readonly GUIContent s_MaskedContent = new GUIContent();

    // ---- the field that holds the hot control while its keyboard is open ----
    // A field no longer declared in its script's repaint pass, or whose script no longer paints at all,
    // gives the hot control back: otherwise it would stay on a dead ID, and no window could be dragged.
    static int s_HeldFieldID;        // 0: no field holds it
    static int s_HeldFieldScript;    // the script whose pass declares the field
    static bool s_HeldFieldDeclared; // declared in the holder's current pass
    static int s_RepaintSerial;      // repaint passes begun
    static int s_HolderLastRepaint;  // the serial of the holder's last repaint pass
    // While a field holds it: the serial of each other script's last repaint pass.
    static readonly System.Collections.Generic.Dictionary<int, int> s_LastRepaintOfScript =
        new System.Collections.Generic.Dictionary<int, int>();

    static void HoldHotControl(int id)
    {
        GUIUtility.hotControl = id;
        s_HeldFieldID = id;
        s_HeldFieldScript = GUIUtility.s_ScriptInstanceID;
        s_HeldFieldDeclared = true;
        s_HolderLastRepaint = s_RepaintSerial;
        s_LastRepaintOfScript.Clear();
    }

    static void ReleaseHotControl(int id)
    {
        if (GUIUtility.hotControl == id)
            GUIUtility.hotControl = 0;
        if (s_HeldFieldID == id)
        {
            s_HeldFieldID = 0;
            s_LastRepaintOfScript.Clear();
        }
    }

    // GUIUtility.BeginGUI: a repaint pass of a script begins. When another script paints a second time
    // while the holder did not paint in between, the holder's script is gone.
    internal static void BeginTextFieldPass(int scriptInstanceID, EventType type)
    {
        if (type != EventType.Repaint)
            return;
        ++s_RepaintSerial;
        if (s_HeldFieldID == 0)
            return;
        if (scriptInstanceID == s_HeldFieldScript)
        {
            s_HolderLastRepaint = s_RepaintSerial;
            s_HeldFieldDeclared = false;
            return;
        }
        int previous;
        if (s_LastRepaintOfScript.TryGetValue(scriptInstanceID, out previous) &&
            s_HolderLastRepaint < previous)
            ReleaseHotControl(s_HeldFieldID);
        else
            s_LastRepaintOfScript[scriptInstanceID] = s_RepaintSerial;
    }

    // GUIUtility.EndGUI, after the pass's windows: the holder's repaint pass ends.
    internal static void EndTextFieldPass(int scriptInstanceID, EventType type)
    {
        if (type == EventType.Repaint && s_HeldFieldID != 0 && scriptInstanceID == s_HeldFieldScript &&
            !s_HeldFieldDeclared)
            ReleaseHotControl(s_HeldFieldID);
    }

    // ---- TextField (the form with a max length and a style is multi-line) ----
    public static string TextField(Rect position, string text)
    {
        return DoPlainTextField(position, text, false, -1, skin.textField);
    }

    public static string TextField(Rect position, string text, int maxLength)
    {
        return DoPlainTextField(position, text, false, maxLength, skin.textField);
    }

    public static string TextField(Rect position, string text, GUIStyle style)
    {
        return DoPlainTextField(position, text, false, -1, style);
    }

    public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
    {
        return DoPlainTextField(position, text, true, maxLength, style);
    }

    // ---- TextArea (the forms with a max length and a style are single-line) ----
    public static string TextArea(Rect position, string text)
    {
        return DoPlainTextField(position, text, true, -1, skin.textArea);
    }

    public static string TextArea(Rect position, string text, int maxLength)
    {
        return DoPlainTextField(position, text, true, maxLength, skin.textArea);
    }

    public static string TextArea(Rect position, string text, GUIStyle style)
    {
        return DoPlainTextField(position, text, true, -1, style);
    }

    public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
    {
        return DoPlainTextField(position, text, false, maxLength, style);
    }

    public static string TextArea(Rect position, GUIContent content, int maxLength, GUIStyle style)
    {
        GUIContent temp = GUIContent.Temp(content.text, content.image);
        int id = GUIUtility.GetControlID(FocusType.Keyboard, position);
        DoTextField(position, id, temp, false, maxLength, style, null);
        return temp.text;
    }

    static string DoPlainTextField(Rect position, string text, bool multiline, int maxLength, GUIStyle style)
    {
        GUIContent content = GUIContent.Temp(text);
        int id = GUIUtility.GetControlID(FocusType.Keyboard, position);
        DoTextField(position, id, content, multiline, maxLength, style, null);
        return content.text;
    }

    // ---- PasswordField: the new password is returned once the keyboard is done ----
    public static string PasswordField(Rect position, string password, char maskChar)
    {
        return PasswordField(position, password, maskChar, -1, skin.textField);
    }

    public static string PasswordField(Rect position, string password, char maskChar, int maxLength)
    {
        return PasswordField(position, password, maskChar, maxLength, skin.textField);
    }

    public static string PasswordField(Rect position, string password, char maskChar, GUIStyle style)
    {
        return PasswordField(position, password, maskChar, -1, style);
    }

    public static string PasswordField(Rect position, string password, char maskChar, int maxLength,
                                       GUIStyle style)
    {
        GUIContent content = GUIContent.Temp(PasswordFieldGetStrToShow(password, maskChar));
        bool wasChanged = changed;
        changed = false;
        int id = GUIUtility.GetControlID(FocusType.Keyboard);
        DoTextField(position, id, content, false, maxLength, style, password ?? "", maskChar);
        if (changed)
            password = content.text;
        changed = changed || wasChanged;
        return password;
    }

    // The mask repeated to the password's length on repaint and mouse-down events, else the password.
    internal static string PasswordFieldGetStrToShow(string password, char maskChar)
    {
        if (password == null)
            password = "";
        EventType type = Event.s_Current.type;
        if (type == EventType.Repaint || type == EventType.MouseDown)
            return new string(maskChar, password.Length);
        return password;
    }

    // ---- the field itself ----
    // A given secure text makes a password field: its keyboard is secure (and opens without
    // autocorrection) and its editor holds only the mask, in its content and its backup.
    public static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                   GUIStyle style, string secureText)
    {
        DoTextField(position, id, content, multiline, maxLength, style, secureText, kDefaultPasswordMask);
    }

    internal static void DoTextField(Rect position, int id, GUIContent content, bool multiline, int maxLength,
                                     GUIStyle style, string secureText, char maskChar)
    {
        content.text = CutToMaxLength(content.text, maxLength);
        GUIUtility.CheckOnGUI();
        TextEditor editor = (TextEditor)GUIUtility.GetStateObject(typeof(TextEditor), id);
        bool secure = secureText != null;
        editor.passwordField = secure;
        editor.content.text = secure ? new string(maskChar, content.text.Length) : content.text;
        editor.SaveBackup();
        editor.position = position;
        editor.style = style;
        editor.multiline = multiline;
        editor.controlID = id;
        editor.ClampPos();
        if (id == s_HeldFieldID && GUIUtility.s_ScriptInstanceID == s_HeldFieldScript)
            s_HeldFieldDeclared = true;

        Event evt = Event.s_Current;
        switch (evt.type)
        {
        case EventType.MouseDown:
            if (position.Contains(evt.mousePosition))
            {
                HoldHotControl(id);
                if (GUIUtility.keyboardControl != id)
                    GUIUtility.keyboardControl = id;
                editor.onScreenKeyboard = iPhoneKeyboard.Open(secure ? secureText : content.text,
                                                              iPhoneKeyboardType.Default, !secure, multiline,
                                                              secure, false, "");
                evt.Use();
            }
            break;
        case EventType.Repaint:
            iPhoneKeyboard keyboard = editor.onScreenKeyboard;
            if (keyboard != null)
            {
                content.text = CutToMaxLength(keyboard.text, maxLength);
                if (keyboard.done)
                {
                    editor.onScreenKeyboard = null;
                    changed = true;
                    // The touch took the hot control; nothing else gives it back.
                    ReleaseHotControl(id);
                }
            }
            if (secure)
            {
                s_MaskedContent.text = new string(maskChar, content.text.Length);
                s_MaskedContent.image = content.image;
                style.Draw(position, s_MaskedContent, id, false);
            }
            else
                style.Draw(position, content, id, false);
            break;
        }
    }

    static string CutToMaxLength(string text, int maxLength)
    {
        if (text == null)
            text = "";
        if (maxLength >= 0 && text.Length > maxLength)
            text = text.Substring(0, maxLength);
        return text;
    }
}
}
