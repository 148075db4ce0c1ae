using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// The set of styles the controls draw with when none is given: one per kind of control, any number of
// named extra styles, the GUI's font and the text-field settings. Styles are found by name through a
// cache that every change rebuilds.
[Serializable]
public sealed partial class GUISkin : ScriptableObject
{
    [SerializeField] Font m_Font;
    [SerializeField] GUIStyle m_box;
    [SerializeField] GUIStyle m_button;
    [SerializeField] GUIStyle m_toggle;
    [SerializeField] GUIStyle m_label;
    [SerializeField] GUIStyle m_textField;
    [SerializeField] GUIStyle m_textArea;
    [SerializeField] GUIStyle m_window;
    [SerializeField] GUIStyle m_horizontalSlider;
    [SerializeField] GUIStyle m_horizontalSliderThumb;
    [SerializeField] GUIStyle m_verticalSlider;
    [SerializeField] GUIStyle m_verticalSliderThumb;
    [SerializeField] GUIStyle m_horizontalScrollbar;
    [SerializeField] GUIStyle m_horizontalScrollbarThumb;
    [SerializeField] GUIStyle m_horizontalScrollbarLeftButton;
    [SerializeField] GUIStyle m_horizontalScrollbarRightButton;
    [SerializeField] GUIStyle m_verticalScrollbar;
    [SerializeField] GUIStyle m_verticalScrollbarThumb;
    [SerializeField] GUIStyle m_verticalScrollbarUpButton;
    [SerializeField] GUIStyle m_verticalScrollbarDownButton;
    [SerializeField] GUIStyle m_ScrollView;
    [SerializeField] internal GUIStyle[] m_CustomStyles;
    [SerializeField] GUISettings m_Settings = new GUISettings();

    [NonSerialized] Hashtable m_Styles;

    internal static GUISkin current;
    static GUIStyle ms_Error;

    public GUISkin()
    {
        m_CustomStyles = new GUIStyle[1];
    }

    // The style drawn for names no style has: red text, stretching in height.
    public static GUIStyle error
    {
        get
        {
            if (ms_Error == null)
                ms_Error = new GUIStyle();
            return ms_Error;
        }
    }

    public Font font
    {
        get { return m_Font; }
        set
        {
            m_Font = value;
            if (current == this)
                GUIStyle.SetDefaultFont(m_Font);
            Apply();
        }
    }

    public GUIStyle box { get { return m_box; } set { m_box = value; Apply(); } }
    public GUIStyle button { get { return m_button; } set { m_button = value; Apply(); } }
    public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; Apply(); } }
    public GUIStyle label { get { return m_label; } set { m_label = value; Apply(); } }
    public GUIStyle textField { get { return m_textField; } set { m_textField = value; Apply(); } }
    public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; Apply(); } }
    public GUIStyle window { get { return m_window; } set { m_window = value; Apply(); } }
    public GUIStyle horizontalSlider { get { return m_horizontalSlider; } set { m_horizontalSlider = value; Apply(); } }
    public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } set { m_horizontalSliderThumb = value; Apply(); } }
    public GUIStyle verticalSlider { get { return m_verticalSlider; } set { m_verticalSlider = value; Apply(); } }
    public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } set { m_verticalSliderThumb = value; Apply(); } }
    public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } set { m_horizontalScrollbar = value; Apply(); } }
    public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } set { m_horizontalScrollbarThumb = value; Apply(); } }
    public GUIStyle horizontalScrollbarLeftButton { get { return m_horizontalScrollbarLeftButton; } set { m_horizontalScrollbarLeftButton = value; Apply(); } }
    public GUIStyle horizontalScrollbarRightButton { get { return m_horizontalScrollbarRightButton; } set { m_horizontalScrollbarRightButton = value; Apply(); } }
    public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } set { m_verticalScrollbar = value; Apply(); } }
    public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } set { m_verticalScrollbarThumb = value; Apply(); } }
    public GUIStyle verticalScrollbarUpButton { get { return m_verticalScrollbarUpButton; } set { m_verticalScrollbarUpButton = value; Apply(); } }
    public GUIStyle verticalScrollbarDownButton { get { return m_verticalScrollbarDownButton; } set { m_verticalScrollbarDownButton = value; Apply(); } }
    public GUIStyle scrollView { get { return m_ScrollView; } set { m_ScrollView = value; Apply(); } }
    public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; Apply(); } }
    public GUISettings settings { get { return m_Settings; } }

    internal void Apply()
    {
        BuildStyleCache();
    }

    void BuildStyleCache()
    {
        if (m_box == null) m_box = new GUIStyle();
        if (m_button == null) m_button = new GUIStyle();
        if (m_toggle == null) m_toggle = new GUIStyle();
        if (m_label == null) m_label = new GUIStyle();
        if (m_window == null) m_window = new GUIStyle();
        if (m_textField == null) m_textField = new GUIStyle();
        if (m_textArea == null) m_textArea = new GUIStyle();
        if (m_horizontalSlider == null) m_horizontalSlider = new GUIStyle();
        if (m_horizontalSliderThumb == null) m_horizontalSliderThumb = new GUIStyle();
        if (m_verticalSlider == null) m_verticalSlider = new GUIStyle();
        if (m_verticalSliderThumb == null) m_verticalSliderThumb = new GUIStyle();
        if (m_horizontalScrollbar == null) m_horizontalScrollbar = new GUIStyle();
        if (m_horizontalScrollbarThumb == null) m_horizontalScrollbarThumb = new GUIStyle();
        if (m_horizontalScrollbarLeftButton == null) m_horizontalScrollbarLeftButton = new GUIStyle();
        if (m_horizontalScrollbarRightButton == null) m_horizontalScrollbarRightButton = new GUIStyle();
        if (m_verticalScrollbar == null) m_verticalScrollbar = new GUIStyle();
        if (m_verticalScrollbarThumb == null) m_verticalScrollbarThumb = new GUIStyle();
        if (m_verticalScrollbarUpButton == null) m_verticalScrollbarUpButton = new GUIStyle();
        if (m_verticalScrollbarDownButton == null) m_verticalScrollbarDownButton = new GUIStyle();
        if (m_ScrollView == null) m_ScrollView = new GUIStyle();

        m_Styles = new Hashtable(StringComparer.OrdinalIgnoreCase);
        Enter("box", m_box);
        Enter("button", m_button);
        Enter("toggle", m_toggle);
        Enter("label", m_label);
        Enter("window", m_window);
        Enter("textfield", m_textField);
        Enter("textarea", m_textArea);
        Enter("horizontalslider", m_horizontalSlider);
        Enter("horizontalsliderthumb", m_horizontalSliderThumb);
        Enter("verticalslider", m_verticalSlider);
        Enter("verticalsliderthumb", m_verticalSliderThumb);
        Enter("horizontalscrollbar", m_horizontalScrollbar);
        Enter("horizontalscrollbarthumb", m_horizontalScrollbarThumb);
        Enter("horizontalscrollbarleftbutton", m_horizontalScrollbarLeftButton);
        Enter("horizontalscrollbarrightbutton", m_horizontalScrollbarRightButton);
        Enter("verticalscrollbar", m_verticalScrollbar);
        Enter("verticalscrollbarthumb", m_verticalScrollbarThumb);
        Enter("verticalscrollbarupbutton", m_verticalScrollbarUpButton);
        Enter("verticalscrollbardownbutton", m_verticalScrollbarDownButton);
        Enter("scrollview", m_ScrollView);
        if (m_CustomStyles != null)
        {
            for (int i = 0; i < m_CustomStyles.Length; i++)
            {
                GUIStyle style = m_CustomStyles[i];
                if (style == null)
                    continue;
                // Loaded styles get their native records refilled from the values read.
                style.Apply();
                m_Styles[style.name] = style;
            }
        }
        error.stretchHeight = true;
        error.normal.textColor = Color.red;
    }

    void Enter(string name, GUIStyle style)
    {
        style.name = name;
        // Loaded styles get their native records refilled from the values read.
        style.Apply();
        m_Styles[name] = style;
    }

    public GUIStyle FindStyle(string styleName)
    {
        if (this == null)
        {
            Debug.LogError("GUISkin is NULL");
            return null;
        }
        if (m_Styles == null)
            BuildStyleCache();
        return (GUIStyle)m_Styles[styleName];
    }

    // The styles named after `style` with each of three suffixes, as FindStyle finds them (null where
    // there is none). Toolbars and scrollbars ask for them in every event: the answers are kept for a
    // few base styles, and they hold while this skin's table (every change builds a new one) and the
    // base style's name are the ones they were found under.
    internal void FindSuffixedStyles(GUIStyle style, string suffix1, string suffix2, string suffix3,
                                     out GUIStyle found1, out GUIStyle found2, out GUIStyle found3)
    {
        if (this != null && m_Styles == null)
            BuildStyleCache();
        string baseName = style.name;
        SuffixedStyles kept = null;
        if (this != null)
        {
            for (int i = 0; i < s_SuffixedStyles.Length; i++)
            {
                SuffixedStyles entry = s_SuffixedStyles[i];
                if (entry != null && (object)entry.table == m_Styles && (object)entry.style == style &&
                    (object)entry.baseName == baseName && (object)entry.suffix1 == suffix1 &&
                    (object)entry.suffix2 == suffix2 && (object)entry.suffix3 == suffix3)
                {
                    kept = entry;
                    break;
                }
            }
        }
        if (kept == null)
        {
            found1 = FindStyle(baseName + suffix1);
            found2 = FindStyle(baseName + suffix2);
            found3 = FindStyle(baseName + suffix3);
            if (this == null)
                return;
            kept = s_SuffixedStyles[s_NextSuffixedStyles];
            if (kept == null)
                s_SuffixedStyles[s_NextSuffixedStyles] = kept = new SuffixedStyles();
            s_NextSuffixedStyles = (s_NextSuffixedStyles + 1) % s_SuffixedStyles.Length;
            kept.table = m_Styles;
            kept.style = style;
            kept.baseName = baseName;
            kept.suffix1 = suffix1;
            kept.suffix2 = suffix2;
            kept.suffix3 = suffix3;
            kept.found1 = found1;
            kept.found2 = found2;
            kept.found3 = found3;
            return;
        }
        found1 = kept.found1;
        found2 = kept.found2;
        found3 = kept.found3;
    }

    // One kept answer of FindSuffixedStyles; the table it was found in names the skin and its build.
    sealed class SuffixedStyles
    {
        internal Hashtable table;
        internal GUIStyle style;
        internal string baseName, suffix1, suffix2, suffix3;
        internal GUIStyle found1, found2, found3;
    }

    static readonly SuffixedStyles[] s_SuffixedStyles = new SuffixedStyles[8];
    static int s_NextSuffixedStyles;

    public GUIStyle GetStyle(string styleName)
    {
        GUIStyle style = FindStyle(styleName);
        if (style != null)
            return style;
        Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " + (Event.s_Current != null ? Event.s_Current.type.ToString() : ""));
        return error;
    }

    internal void MakeCurrent()
    {
        current = this;
        // A skin read from a file has its styles' values in their fields only: building the cache
        // pushes them into the styles' native records before any control draws with them.
        if (m_Styles == null)
            BuildStyleCache();
        GUIStyle.SetDefaultFont(m_Font);
    }

    public void OnValidate()
    {
        m_Styles = null;
        BuildStyleCache();
    }

    public IEnumerator GetEnumerator()
    {
        if (m_Styles == null)
            BuildStyleCache();
        return m_Styles.Values.GetEnumerator();
    }
}
}
