using System.Collections;
using QueltEngine;

namespace QueltGameTest
{
// The layout tour (QUELT_TEST_LEVEL=layout): every level scene of the test copy in turn, each measured
// in its first frame with the view the level camera eases towards for the craft's spawn, then the next
// one; after the last the player quits. One line per level:
//   layout L bounds X,Y,W,H view W,H inside S launch T pad T padx X padclear B spawn X,Y feet F
//   craft X0,Y0,X1,Y1 weapons B goal G required R
// inside: the share of the view that lies inside the bounds; launch, pad: the surfaces' top heights;
// padclear: no crash terrain in the column above the pad (twice the craft's height) and the bounds leave
// that much room; feet: the craft's centre above its collider's lowest point; craft: its drawn hull in
// screen pixels (x from the left, y from the top, as the display's panels are placed); weapons: whether
// the level shows the weapon panel (the bottom-left one); goal and required: the level's goal and how
// many targets, victims or gates it counts. Then three lines per level:
//   padview L above H pad X0,Y0,X1,Y1 craft X0,Y0,X1,Y1
// the pad's drawn box and the craft's hull in screen pixels with the view the camera eases towards
// for the craft on the pad's centre, resting (H 0) and H units above that. Then one line per display
// element the level draws (placed as the in-level display, the panels and any label display place
// them, for the widest two-digit counts) and per goal object in sight at the start:
//   display L NAME X0,Y0,X1,Y1
//   startview L victim|zone X0,Y0,X1,Y1
// and per text message the level can show (its goal's refusal at the pad, the titles of its
// achievements), as the display draws it: the plate (the label's background), the box of its lettering
// and its lines (spaces as '_'), read back from the style's own layout:
//   plate L X0,Y0,X1,Y1 text X0,Y0,X1,Y1 lines LINE|LINE...
// The pad's drawn box as the camera stands in the level's first frame (where the scene placed it):
//   firstview L pad X0,Y0,X1,Y1
// and, per race gate, each part of its sign (the number and the direction arrow) against the level's
// solid geometry (crash terrain, the launch platform, the pad), the first object it runs into or none:
//   badge L ORDER Number|Way hits NAME|none
// The first level scene also logs how many levels the level table holds: "levels N".
public class LayoutProbe : MonoBehaviour
{
    public static bool touring = false;
    public const int kFirstLevelScene = 10;

    bool measured = false;

    static string F(float v)
    {
        return v.ToString("0.00");
    }

    // A box's screen rectangle in pixels (x from the left, y from the top): its eight corners seen.
    static string ScreenBox(Camera view, Bounds box)
    {
        float x0 = float.MaxValue, y0 = float.MaxValue, x1 = float.MinValue, y1 = float.MinValue;
        for (int i = 0; i < 8; i++)
        {
            Vector3 corner = new Vector3((i & 1) == 0 ? box.min.x : box.max.x, (i & 2) == 0 ? box.min.y : box.max.y,
                                         (i & 4) == 0 ? box.min.z : box.max.z);
            Vector3 seen = view.WorldToScreenPoint(corner);
            x0 = Mathf.Min(x0, seen.x);
            x1 = Mathf.Max(x1, seen.x);
            y0 = Mathf.Min(y0, Screen.height - seen.y);
            y1 = Mathf.Max(y1, Screen.height - seen.y);
        }
        return F(x0) + "," + F(y0) + "," + F(x1) + "," + F(y1);
    }

    static string Box(float x0, float y0, float x1, float y1)
    {
        return F(x0) + "," + F(y0) + "," + F(x1) + "," + F(y1);
    }

    static void LogElement(int level, string name, float x, float y, float w, float h)
    {
        Debug.Log("display " + level + " " + name + " " + Box(x, y, x + w, y + h));
    }

    // What the level's display draws at this screen size. The counters take their widest, two digits on
    // each side of the slash (four half-glyph advances); each text message the level can show takes its
    // plate (LogMessages); a message picture's plate keeps to its middle 400 of 512 pixels (the
    // picture's margins are clear).
    static void LogDisplay(LevelAttributes2D level)
    {
        int n = level.sceneLevel;
        float W = Screen.width, H = Screen.height, s = level.iconSize;
        bool high = Settings.IsHighRes();
        float r = high ? 64 : 32, m = high ? 512 : 256, p = high ? 300 : 150, g = high ? 120 : 60;
        LogElement(n, "stars", 20, 20, 4 * s, s);
        LogElement(n, "pause", W / 2 - s / 2, 15, 1.5f * s, 1.5f * s);
        if (level.goalType != GoalTypes.Land)
            LogElement(n, "counter", W - 20 - 3.5f * s, 20, 3.5f * s, s);
        if (level.goalType == GoalTypes.Race || level.goalType == GoalTypes.FinalLevel)
            LogElement(n, "clock", W / 2 - 2.4f * s, H - 2 * r, 4.2f * s + s, s);
        LogMessages(level);
        LogElement(n, "picture", W / 2 - m / 2 + m * 56 / 512, H - r, m * 400 / 512, r);
        LogElement(n, "gauge", W - 0.85f * p, H - 0.8f * g, g, g);
        if (level.gameController.showWeaponPanel)
            LogElement(n, "ammo", 0.45f * p, H - 0.8f * g, g, g);
        foreach (GUIHud labels in Object.FindObjectsOfType(typeof(GUIHud)))
        {
            LogElement(n, "labelfuel", 20, 20, 200, labels.labelHeight);
            LogElement(n, "labelstars", W - 210, 20, 200, labels.labelHeight);
        }
    }

    // The texts the level's display can show: the pad's refusal for the level's goal and the message of
    // each achievement trigger of the scene.
    static ArrayList MessageTexts(LevelAttributes2D level)
    {
        ArrayList texts = new ArrayList();
        if (level.goalType == GoalTypes.DestroyTargets)
            texts.Add(LandingPad.kTargetsLeftText);
        else if (level.goalType == GoalTypes.Race)
            texts.Add(LandingPad.kGatesLeftText);
        else if (level.goalType == GoalTypes.RescueVictims)
            texts.Add(LandingPad.kVictimsLeftText);
        foreach (Achievement trigger in Object.FindObjectsOfType(typeof(Achievement)))
            if (trigger.counterKey == Achievement.kAwardKey)
                texts.Add(Achievement.kMessagePrefix + Settings.achievements[trigger.achievementId].title);
        return texts;
    }

    // Each text as the display draws it with its skin's label, aligned as the display aligns its text
    // messages: the plate is the label's rectangle widened by the style's overflow (where its background
    // is drawn); the lettering's lines and box come from the cursor's place before each character in
    // the style's own layout, so they are where the GUI puts them, breaks included. A plate is also one
    // of the display's elements ("text").
    static void LogMessages(LevelAttributes2D level)
    {
        GUIStyle style = level.GetSkin(0).label;
        style.alignment = TextAnchor.UpperCentre;
        float lineHeight = style.lineHeight;
        foreach (string text in MessageTexts(level))
        {
            string shown;
            Rect rect = level.MessagePlate(style, text, out shown);
            Rect plate = style.overflow.Add(rect);
            GUIContent content = new GUIContent(shown);
            float x0 = float.MaxValue, x1 = float.MinValue, y0 = 0, lineY = 0;
            string lines = "", line = "";
            for (int i = 0; i <= shown.Length; i++)
            {
                Vector2 at = style.GetCursorPixelPosition(rect, content, i);
                if (i == 0)
                    y0 = lineY = at.y;
                else if (at.y > lineY + 0.5f)
                {
                    lines += line.Trim() + "|";
                    line = "";
                    lineY = at.y;
                }
                x0 = Mathf.Min(x0, at.x);
                x1 = Mathf.Max(x1, at.x);
                if (i < shown.Length && shown[i] != '\n')
                    line += shown[i];
            }
            lines += line.Trim();
            LogElement(level.sceneLevel, "text", plate.x, plate.y, plate.width, plate.height);
            Debug.Log("plate " + level.sceneLevel + " " + Box(plate.x, plate.y, plate.xMax, plate.yMax) + " text " +
                      Box(x0, y0, x1, lineY + lineHeight) + " lines " + lines.Replace(' ', '_'));
        }
    }

    static void LogStartView(int level, Camera view, string name, System.Type type)
    {
        foreach (Component piece in Object.FindObjectsOfType(type))
            foreach (Renderer drawn in piece.GetComponentsInChildren(typeof(MeshRenderer)))
                Debug.Log("startview " + level + " " + name + " " + ScreenBox(view, drawn.bounds));
    }

    static float Top(Component c)
    {
        return c.collider.bounds.max.y;
    }

    // What a gate's sign is drawn into, if anything: the first piece of solid level geometry whose box
    // its drawn box meets.
    static void LogBadges(int level)
    {
        ArrayList solid = new ArrayList();
        foreach (string tag in new string[] { Tags.Crash, Tags.Launch })
            foreach (GameObject piece in GameObject.FindGameObjectsWithTag(tag))
                if (piece.collider != null && !piece.collider.isTrigger)
                    solid.Add(piece.collider);
        foreach (LandingPad pad in Object.FindObjectsOfType(typeof(LandingPad)))
            solid.Add(pad.collider);
        foreach (RaceGate gate in Object.FindObjectsOfType(typeof(RaceGate)))
            foreach (Renderer part in gate.GetComponentsInChildren(typeof(MeshRenderer)))
            {
                string name = part.gameObject.name;
                if (name != "Number" && name != "Way")
                    continue;
                string hit = "none";
                foreach (Collider piece in solid)
                    if (piece.bounds.Intersects(part.bounds))
                    {
                        hit = piece.gameObject.name.Replace(' ', '_');
                        break;
                    }
                Debug.Log("badge " + level + " " + gate.order + " " + name + " hits " + hit);
            }
    }

    void LateUpdate()
    {
        if (!touring || measured)
            return;
        measured = true;
        if (Application.loadedLevel == kFirstLevelScene)
            Debug.Log("levels " + Settings.LevelCount());
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        PlovexPlayer craft = level.player;
        Camera view = Camera.main;
        CameraFollow follow = (CameraFollow)view.GetComponent(typeof(CameraFollow));
        Transform spawn = craft.spawnPoint;

        Vector3 saved = view.transform.position;
        Vector3 craftAt = craft.transform.position;
        LandingPad pad = (LandingPad)Object.FindObjectOfType(typeof(LandingPad));
        Debug.Log("firstview " + level.sceneLevel + " pad " + ScreenBox(view, pad.renderer.bounds));
        LogBadges(level.sceneLevel);
        craft.transform.position = spawn.position;
        view.transform.position = follow.GetGoalPosition();
        float depth = view.WorldToViewportPoint(spawn.position).z;
        Vector3 low = view.ViewportToWorldPoint(new Vector3(0, 0, depth));
        Vector3 high = view.ViewportToWorldPoint(new Vector3(1, 1, depth));
        Rect b = level.bounds;
        float overlapW = Mathf.Max(0, Mathf.Min(high.x, b.x + b.width) - Mathf.Max(low.x, b.x));
        float overlapH = Mathf.Max(0, Mathf.Min(high.y, b.y + b.height) - Mathf.Max(low.y, b.y));
        float inside = overlapW * overlapH / ((high.x - low.x) * (high.y - low.y));
        LogStartView(level.sceneLevel, view, "victim", typeof(Victim));
        LogStartView(level.sceneLevel, view, "zone", typeof(RescueZone));
        LogDisplay(level);

        Renderer hull = (Renderer)craft.GetComponentInChildren(typeof(MeshRenderer));
        Bounds drawn = hull.bounds;
        float feet = craft.transform.position.y - craft.collider.bounds.min.y;
        float height = drawn.size.y;

        GameObject launch = GameObject.FindWithTag(Tags.Launch);
        Bounds padBox = pad.collider.bounds;
        Vector3 columnCentre = new Vector3(padBox.center.x, padBox.max.y + height, 0);
        Bounds column = new Bounds(columnCentre, new Vector3(padBox.size.x, 2 * height, 1));
        bool clear = padBox.max.y + 2 * height <= b.y + b.height && padBox.min.x >= b.x &&
                     padBox.max.x <= b.x + b.width;
        foreach (GameObject terrain in GameObject.FindGameObjectsWithTag(Tags.Crash))
            if (terrain.collider != null && terrain.collider.bounds.Intersects(column))
                clear = false;

        Debug.Log("layout " + level.sceneLevel + " bounds " + F(b.x) + "," + F(b.y) + "," + F(b.width) + "," +
                  F(b.height) + " view " + F(high.x - low.x) + "," + F(high.y - low.y) + " inside " + F(inside) +
                  " launch " + F(Top(launch.transform)) + " pad " + F(Top(pad)) + " padx " + F(padBox.center.x) +
                  " padclear " + clear + " spawn " + F(spawn.position.x) + "," + F(spawn.position.y) + " feet " +
                  F(feet) + " craft " + ScreenBox(view, drawn) + " weapons " + level.gameController.showWeaponPanel + " goal " +
                  level.goalType + " required " + level.requiredCount);
        // The pad and the craft on it, seen with the view the camera eases towards while the craft
        // rests on the pad's centre and while it comes down to it from 4 and 10 units higher.
        Renderer padDrawn = pad.renderer;
        float rest = padBox.max.y + feet;
        foreach (float above in new float[] { 0, 4, 10 })
        {
            craft.transform.position = new Vector3(padBox.center.x, rest + above, 0);
            view.transform.position = follow.GetGoalPosition();
            Debug.Log("padview " + level.sceneLevel + " above " + F(above) + " pad " + ScreenBox(view, padDrawn.bounds) +
                      " craft " + ScreenBox(view, hull.bounds));
        }
        craft.transform.position = craftAt;
        view.transform.position = saved;

        int next = Application.loadedLevel + 1;
        if (next > Settings.LevelCount() + Scenes.Offset())
            Application.Quit();
        else
        {
            Settings.currentScene = next;
            Application.LoadLevel(next);
        }
    }
}
}
