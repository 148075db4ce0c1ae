using System.Collections;
using QueltEngine;

// Damaged data can leave a scene without a component, a scene object, a prefab, a sound or a skin that
// the game's scripts use (the player drops what it could not read). Each such part is checked once,
// where a script first takes it, reported in one line naming it and what needed it first, and the
// scripts play on without it. A level cannot be played without its level object, its craft, the
// craft's body or the camera's view: such a loss is named the same way, and the game goes back to the
// level selection.
public static class MissingParts
{
    static readonly Hashtable s_Reported = new Hashtable();

    // Whether `part` of the scene is met for the first time (one line for each, however often and by
    // whatever it is met).
    static bool FirstMet(string part)
    {
        string key = Application.loadedLevel + ":" + part;
        if (s_Reported.ContainsKey(key))
            return false;
        s_Reported[key] = true;
        return true;
    }

    public static void Report(string part, string neededBy)
    {
        if (FirstMet(part))
            Debug.LogError("Missing " + part + " (its data could not be read): " + neededBy + " plays on without it");
    }

    // A component of the object `owner` is on.
    public static void ReportComponent(Component owner, string component)
    {
        Report(owner.name + "'s " + component, owner.name);
    }

    // Whoever meets it first names it, once in each visit of the level; the level is left once, however
    // many such parts it lost. The marker object goes with the level, so that the next visit leaves too.
    public static void LevelCannotBePlayed(string part)
    {
        if (GameObject.Find(kLeaving) == null)
        {
            new GameObject(kLeaving);
            s_LeavingFor = new Hashtable();
            Application.LoadLevel(Scenes.LevelSelection);
        }
        if (s_LeavingFor.ContainsKey(part))
            return;
        s_LeavingFor[part] = true;
        Debug.LogError("Missing " + part + " (its data could not be read): " + kCannotBePlayed);
    }

    const string kLeaving = "Leaving for the level selection";
    const string kCannotBePlayed = "the level cannot be played without it, back to the level selection";
    static Hashtable s_LeavingFor = new Hashtable(); // the parts the level being left lost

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
