using System;
using System.Collections;
using System.Reflection;
using System.Text;
using QueltEngine;

namespace QueltGameTest
{
// In every scene of the game's play copy. Logs the level table's number of levels once ("probe levels
// N") and the scene when it loads ("probe scene S frame F view WxH"), then
// at the end of each frame either the menu screen's state, when it changed ("screen F S Class
// field=value ... audio=A sensitivity=S"), or, in a level, the craft ("craft F S pos X,Y vel VX,VY
// qz Z roll R fuel U paused B page P message M cause C dead B gravity G landed B points N timer T"), and
// what the craft runs into ("hit F name X,Y").
// Classes that are not always there are reached by name, so the probe builds with any set of them.
public class GameProbe : MonoBehaviour
{
    string lastScreen;

    static string F(float v)
    {
        return v.ToString("0.000");
    }

    static Type GameType(string name)
    {
        return typeof(Settings).Assembly.GetType(name);
    }

    static object Field(object target, string name)
    {
        if (target == null)
            return null;
        FieldInfo field = target.GetType().GetField(name, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic);
        return field == null ? null : field.GetValue(target);
    }

    static string Value(object v)
    {
        if (v == null)
            return "null";
        if (v is float)
            return F((float)v);
        return v.ToString();
    }

    static bool seeded = false;

    void Start()
    {
        // The scripts' generator starts from the clock; the runs' pictures (clouds, fireworks) need the
        // same sequence every time. The main menu's probe starts after its scene woke, which draws none.
        if (!seeded)
        {
            QueltEngine.Random.seed = 1;
            seeded = true;
            // How many levels the level table holds, for the checks that go through all of them.
            Debug.Log("probe levels " + Settings.LevelCount());
        }
        // QUELT_TEST_SEED_MENUS: every menu scene starts the generator afresh, so that a level loaded from
        // one draws the same numbers as the test copy's level, started from a fresh generator (no menu
        // draws any): the two show the same scene.
        if (System.Environment.GetEnvironmentVariable("QUELT_TEST_SEED_MENUS") == "1" &&
            FindObjectOfType(typeof(LevelAttributes2D)) == null)
            QueltEngine.Random.seed = 1;
        Debug.Log("probe scene " + Application.loadedLevel + " frame " + Time.frameCount + " view " + Screen.width + "x" + Screen.height);
        PlovexPlayer craft = (PlovexPlayer)FindObjectOfType(typeof(PlovexPlayer));
        if (craft != null)
            craft.gameObject.AddComponent(typeof(CraftContactProbe));
    }

    void LateUpdate()
    {
        LevelAttributes2D level = LevelAttributes2D.instance;
        if (level != null && level.player != null)
            LogCraft(level);
        else
            LogScreen();
    }

    // The screen's own fields of simple types, from its class up to BaseScreen; lists by their ids.
    void LogScreen()
    {
        BaseScreen screen = (BaseScreen)FindObjectOfType(typeof(BaseScreen));
        StringBuilder text = new StringBuilder();
        text.Append(screen == null ? "none" : screen.GetType().Name);
        for (Type type = screen == null ? null : screen.GetType(); type != null && type != typeof(MonoBehaviour);
             type = type.BaseType)
        {
            foreach (FieldInfo field in type.GetFields(BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic |
                                                       BindingFlags.DeclaredOnly))
            {
                object v = field.GetValue(screen);
                if (v is int || v is bool || v is float)
                    text.Append(" " + field.Name + "=" + Value(v));
                else if (v is IList && !(v is Array))
                {
                    text.Append(" " + field.Name + "=");
                    foreach (object item in (IList)v)
                        text.Append(Value(Field(item, "id")) + ",");
                }
            }
        }
        if (screen != null && screen.GetType().Name == "LoseScreen")
            text.Append(" cause=" + PlovexPlayer.causeOfDeath + " message=\"" +
                        LoseScreen.DeathMessage(PlovexPlayer.causeOfDeath, LevelAttributes2D.goalTypeStatic) + "\"");
        text.Append(" audio=" + Settings.GetAudio() + " sensitivity=" + Settings.GetSenstivivity());
        string state = text.ToString();
        if (state == lastScreen)
            return;
        lastScreen = state;
        Debug.Log("screen " + Time.frameCount + " " + Application.loadedLevel + " " + state);
    }

    void LogCraft(LevelAttributes2D level)
    {
        PlovexPlayer craft = level.player;
        Vector3 p = craft.transform.position;
        Vector3 v = craft.rigidbody != null ? craft.rigidbody.velocity : Vector3.zero;
        Quaternion q = craft.transform.rotation;
        float roll = craft.transform.eulerAngles.z;
        if (roll > 180)
            roll -= 360;
        Type padType = GameType("LandingPad");
        QueltEngine.Object padObject = padType == null ? null : FindObjectOfType(padType);
        object pad = padObject == null ? null : (object)padObject;
        Debug.Log("craft " + Time.frameCount + " " + Application.loadedLevel + " pos " + F(p.x) + "," + F(p.y) + " vel " +
                  F(v.x) + "," + F(v.y) + " qz " + F(q.z) + " roll " + F(roll) + " fuel " + F(PlovexPlayer.fuel) +
                  " paused " + level.IsPaused() + " page " + level.menuPage + " message " +
                  (level.messageVisible ? level.messageIndex.ToString() : "-") + " cause " + PlovexPlayer.causeOfDeath +
                  " dead " + Settings.playerDead + " gravity " + F(Physics.gravity.y) + " landed " +
                  Value(Field(pad, "landed")) + " points " + Value(Field(pad, "landingPoints")) +
                  " timer " + F(level.elapsedTime) + " stopped " + level.timerStopped + " scale " + Time.timeScale);
    }
}

// On the craft: logs what it runs into ("hit F name x,y").
public class CraftContactProbe : MonoBehaviour
{
    void OnCollisionEnter(Collision collision)
    {
        Vector3 p = transform.position;
        Debug.Log("hit " + Time.frameCount + " " + collision.gameObject.name + " " + p.x.ToString("0.000") + "," +
                  p.y.ToString("0.000"));
    }
}
}
