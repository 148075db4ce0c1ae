namespace QueltEngine
{
// The laid-out text fields. A field being edited is measured with the input method's composition after
// its text, so that its rect has room for what is being composed; a password field is always measured
// as its mask with the skin's text-field style, whatever style draws it.
public partial class GUILayout
{
    // ---- TextField (the form with a max length and a style is multi-line) ----
    public static string TextField(string text, params GUILayoutOption[] options)
    {
        return DoTextField(text, -1, false, GUI.skin.textField, options);
    }

    public static string TextField(string text, int maxLength, params GUILayoutOption[] options)
    {
        return DoTextField(text, maxLength, false, GUI.skin.textField, options);
    }

    public static string TextField(string text, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoTextField(text, -1, false, style, options);
    }

    public static string TextField(string text, int maxLength, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoTextField(text, maxLength, true, style, options);
    }

    // ---- TextArea (every form multi-line) ----
    public static string TextArea(string text, params GUILayoutOption[] options)
    {
        return DoTextField(text, -1, true, GUI.skin.textArea, options);
    }

    public static string TextArea(string text, int maxLength, params GUILayoutOption[] options)
    {
        return DoTextField(text, maxLength, true, GUI.skin.textArea, options);
    }

    public static string TextArea(string text, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoTextField(text, -1, true, style, options);
    }

    public static string TextArea(string text, int maxLength, GUIStyle style, params GUILayoutOption[] options)
    {
        return DoTextField(text, maxLength, true, style, options);
    }

    // ---- PasswordField ----
    public static string PasswordField(string password, char maskChar, params GUILayoutOption[] options)
    {
        return PasswordField(password, maskChar, -1, GUI.skin.textField, options);
    }

    public static string PasswordField(string password, char maskChar, int maxLength,
                                       params GUILayoutOption[] options)
    {
        return PasswordField(password, maskChar, maxLength, GUI.skin.textField, options);
    }

    public static string PasswordField(string password, char maskChar, GUIStyle style,
                                       params GUILayoutOption[] options)
    {
        return PasswordField(password, maskChar, -1, style, options);
    }

    public static string PasswordField(string password, char maskChar, int maxLength, GUIStyle style,
                                       params GUILayoutOption[] options)
    {
        GUIContent shown = GUIContent.Temp(GUI.PasswordFieldGetStrToShow(password, maskChar));
        Rect position = GUILayoutUtility.GetRect(shown, GUI.skin.textField, options);
        return GUI.PasswordField(position, password, maskChar, maxLength, style);
    }

    static string DoTextField(string text, int maxLength, bool multiline, GUIStyle style,
                              GUILayoutOption[] options)
    {
        int id = GUIUtility.GetControlID(FocusType.Keyboard);
        bool editing = GUIUtility.keyboardControl == id;
        GUIContent content = GUIContent.Temp(editing ? text + GUIUtility.compositionString : text);
        Rect position = GUILayoutUtility.GetRect(content, style, options);
        if (editing)
            content = GUIContent.Temp(text);
        GUI.DoTextField(position, id, content, multiline, maxLength, style, null);
        return content.text;
    }
}
}
