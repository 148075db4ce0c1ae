using System.Collections;
using QueltEngine;

// Damaged data can leave a scene without a component, a scene object, a prefab, a sound or a skin that
// the game's scripts use (the player drops what it could not read). Each such part is checked once,
// where a script first takes it, reported in one line naming it and what needed it first, and the
// scripts play on without it: the level's controller; the craft's sound, collider, pilot, pilot's
// animation clips, a child object, and its bomb, bullet and explosion prefabs; a star's sounds; the
// prefabs of the clouds, the fireworks, the bombs' and targets' explosions, a race's finish and a
// rescue's effect; a cannon's barrel, muzzle or projectile; a balloon's pointer, a race indicator's
// spinner, a gate's box, a rescue zone's renderer, a victim's script, a victim's or floater's rigid
// body; the menus' sound, skins and background. The craft flies with the level's default fuel; a
// target or a bomb goes without its explosion (a target left standing would count twice); the pad
// without its velocity checker judges the touch-down by the craft's velocity at the start of the
// physics step that brought the contact; a screen without its skin draws with the GUI's built-in one,
// and without its background draws none. When no skin can be read (the skins' script asset is lost,
// or the built-in skin and the screen's own), or a screen lost its shared assets, nothing can be
// drawn: each screen's GUI pass ends quietly, so the menus show no buttons.
//
// A level cannot be played without its level object (no goal, display or end), its craft or the
// craft's body (nothing flies), the camera's view (nothing is shown), the launch platform's collider
// (the craft falls through it at every start), the pad's script or collider (no landing is judged),
// or, in a race or a rescue, what its goal counts: a gate's script or trigger, a whole gate (a gap in
// the gates' numbers), or a zone's trigger when the zones left are fewer than the victims. Such a loss
// is named the same way, ending "the level cannot be played without it, back to the level selection",
// once at each visit, and the level selection follows. A lost script cannot name itself: the objects
// that stay notice (the craft its platform and pad, the race indicator the gates, a zone its own
// trigger, the menus' shared assets the scene's screen).
//
// A menu screen whose script was lost shows nothing and takes no touch: it is named, and the game goes
// where the screen leads, the main menu, the intro and the result screen on to the level selection
// (the result screen's stores made first, so the finished level and its achievement are kept), the
// others back to the main menu.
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
    // many such parts it lost.
    public static void LevelCannotBePlayed(string part)
    {
        Leave(part, Scenes.LevelSelection, kCannotBePlayed);
    }

    // A menu scene without its screen `screen`: named once at each visit, and the game goes to `scene`.
    public static void ScreenCannotBeShown(string screen, int scene)
    {
        Leave(screen, scene,
              kCannotBeShown + (scene == Scenes.LevelSelection ? "on to the level selection" : "back to the main menu"));
    }

    // The marker object goes with the scene, so that the next visit leaves too. Two lost screens that
    // lead to each other (the main menu and the level selection) would send the game back and forth
    // every frame: the second stays, named.
    static void Leave(string part, int scene, string consequence)
    {
        if (GameObject.Find(kLeaving) == null)
        {
            new GameObject(kLeaving);
            s_LeavingFor = new Hashtable();
            int here = Application.loadedLevel;
            if (here != s_LeftFor || scene != s_LeftFrom)
            {
                s_LeftFrom = here;
                s_LeftFor = scene;
                Application.LoadLevel(scene);
            }
        }
        if (s_LeavingFor.ContainsKey(part))
            return;
        s_LeavingFor[part] = true;
        Debug.LogError("Missing " + part + " (its data could not be read): " + consequence);
    }

    const string kLeaving = "Leaving a scene that lost a part";
    const string kCannotBePlayed = "the level cannot be played without it, back to the level selection";
    const string kCannotBeShown = "the screen cannot be shown without it, ";
    static Hashtable s_LeavingFor = new Hashtable(); // the parts the scene being left lost
    static int s_LeftFrom = -1, s_LeftFor = -1;      // the scenes of the last leave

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
