using System.Collections;
using QueltEngine;

// Damaged data can leave a scene without a component, a scene object or a skin that the game's scripts
// use (the player drops what it could not read). Each such part is reported once, in one line naming
// it and what needed it first, and the scripts play on without it.
public static class MissingParts
{
    static readonly Hashtable s_Reported = new Hashtable();

    // One line for each missing part of a scene, however often and by whatever it is met.
    public static void Report(string part, string neededBy)
    {
        string key = Application.loadedLevel + ":" + part;
        if (s_Reported.ContainsKey(key))
            return;
        s_Reported[key] = true;
        Debug.LogError("Missing " + part + " (its data could not be read): " + neededBy + " plays on without it");
    }

    // A component of the object `owner` is on.
    public static void ReportComponent(Component owner, string component)
    {
        Report(owner.name + "'s " + component, owner.name);
    }

    // The skin to draw with: `skin`, or, when it could not be read (reported once as `part`), the GUI's
    // built-in skin. When that could not be read either (its script asset is the skins' one), nothing
    // can be drawn: the script's GUI pass ends here, quietly, and the next pass tries again.
    public static GUISkin SkinOrBuiltIn(GUISkin skin, string part, string neededBy)
    {
        if (skin != null)
            return skin;
        Report(part, neededBy);
        GUI.skin = null;
        if (GUI.skin != null)
            return GUI.skin;
        Report("built-in GUI skin", neededBy);
        GUIUtility.ExitGUI();
        return null;
    }
}
