using System;
using QueltEngine;
using Object = QueltEngine.Object;

namespace QueltGameTest
{
// Drives the bomb targets, cannons, achievement triggers and hint balloons on the real runtime: each
// method builds the few objects it needs (the engine sends their Awake as they are added), calls the
// steps directly and answers what it saw as one line. Everything it made is destroyed at the end.
public static class BombProbes
{
    static System.Collections.Generic.List<GameObject> s_Made = new System.Collections.Generic.List<GameObject>();

    static GameObject Make(string name, Vector3 position)
    {
        GameObject made = new GameObject(name);
        made.transform.position = position;
        s_Made.Add(made);
        return made;
    }

    static string Finish(string text)
    {
        foreach (GameObject made in s_Made)
            if (made != null)
                Object.DestroyImmediate(made);
        s_Made.Clear();
        BombTarget.levelAttributes = null;
        Achievement.cachedLevelAttributes = null;
        LevelAttributes2D.instance = null;
        Settings.currentScene = 8;
        return text;
    }

    // A level object for the table's level `number`, with the display controller its goal may need.
    static LevelAttributes2D MakeLevel(int number)
    {
        Settings.currentScene = number + Scenes.Offset();
        Make("controller", Vector3.zero).AddComponent(typeof(GameController));
        LevelAttributes2D level = (LevelAttributes2D)Make("level", Vector3.zero).AddComponent(typeof(LevelAttributes2D));
        level.bounds = new Rect(-20, -5, 90, 50.7f);
        LevelAttributes2D.instance = level;
        return level;
    }

    static BombTarget MakeTarget(float x)
    {
        GameObject holder = Make("target", new Vector3(x, 0, 0));
        holder.AddComponent(typeof(BoxCollider));
        return (BombTarget)holder.AddComponent(typeof(BombTarget));
    }

    static string Bit(bool value)
    {
        return value ? "1" : "0";
    }

    // Each hit's points/message/streak/achievement 7/achievement 4, in one run of hits: the radii are
    // exclusive upper bounds, and a hit off the centre restarts the streak.
    public static string Accuracy()
    {
        LevelAttributes2D level = MakeLevel(5);
        BombTarget target = MakeTarget(0.0f);
        string text = "centre " + target.trigger.center.y + " radii " + BombTarget.centreRadius + " " +
                      BombTarget.middleRadius + ";";
        BombTarget.centreStreak = 0;
        foreach (float dx in new float[] { 0.1f, 0.2f, -0.19f, 0.0f, 0.199f, 0.1f, 0.59f, -0.6f, 5.0f })
        {
            int points = target.GetAccuracy(dx);
            text += " " + dx + ":" + points + "/" + level.messageText + "/" + BombTarget.centreStreak + "/" +
                    Bit(Settings.GetAchievement(7)) + Bit(Settings.GetAchievement(4));
        }
        return Finish(text);
    }

    // Targets sorted by x for the balloon; the comparer's three answers.
    public static string SortByX()
    {
        MakeLevel(5);
        BombTarget a = MakeTarget(5.0f), b = MakeTarget(-3.0f), c = MakeTarget(0.0f);
        System.Collections.ArrayList list = new System.Collections.ArrayList(new object[] { a, b, c });
        list.Sort(BombTarget.SortByX());
        string text = "";
        foreach (BombTarget t in list)
            text += t.transform.position.x + " ";
        System.Collections.IComparer compare = BombTarget.SortByX();
        return Finish(text + "; " + compare.Compare(a, b) + " " + compare.Compare(b, a) + " " + compare.Compare(a, a));
    }

    // A cannon beside a craft-shaped target with a rigid body: its times randomized, the range, the
    // projectile's lead and speed, the modifier, and the barrel's last turn once the target is gone.
    public static string Cannon()
    {
        GameObject craft = Make("craft", new Vector3(10, 0, 0));
        craft.AddComponent(typeof(Rigidbody));
        craft.AddComponent(typeof(PlovexPlayer)); // its Awake fails without a level; the cannon finds it
        GameObject projectile = Make("projectile", new Vector3(0, -100, 0));
        projectile.AddComponent(typeof(Rigidbody));
        GameObject cannon = Make("cannon", Vector3.zero);
        GameObject barrel = Make(BoatCannon.kBarrelName, Vector3.zero);
        barrel.transform.parent = cannon.transform;
        GameObject muzzle = Make(BoatCannon.kMuzzleName, new Vector3(1, 0, 0));
        muzzle.transform.parent = barrel.transform;
        BoatCannon gun = (BoatCannon)cannon.AddComponent(typeof(BoatCannon));
        gun.projectilePrefab = projectile;
        string text = "found " + (gun.target == craft.transform) + " " + (gun.barrel == barrel.transform) + " " +
                      (gun.muzzle == muzzle.transform) + ";";

        string times = "";
        foreach (float[] r in new float[][] { new float[] { 0.1f, 0.5f }, new float[] { 0.75f, 1.0f },
                                              new float[] { 0.0f, 0.0f } })
        {
            gun.interval = 4.0f;
            gun.firstDelay = 5.0f;
            gun.RandomizeTimes(r[0], r[1]);
            times += " " + gun.interval + "/" + gun.firstDelay;
        }
        text += " times" + times + ";";

        // The distance is the muzzle's (at x 1) to the target's.
        string ranges = "";
        foreach (float x in new float[] { 20.9f, 21.0f, 30.0f })
        {
            craft.transform.position = new Vector3(x, 0, 0);
            ranges += " " + x + ":" + Bit(gun.IsInRange(gun.target));
        }
        text += " range" + ranges + " null:" + Bit(gun.IsInRange(null)) + ";";

        craft.transform.position = new Vector3(10, 0, 0);
        craft.rigidbody.velocity = new Vector3(0, 5, 0);
        int before = Object.FindObjectsOfType(typeof(Rigidbody)).Length;
        gun.Shoot();
        Object[] bodies = Object.FindObjectsOfType(typeof(Rigidbody));
        text += " shots " + (bodies.Length - before);
        foreach (Rigidbody body in bodies)
            if (body.gameObject.name.StartsWith("projectile") && body.gameObject != projectile)
            {
                s_Made.Add(body.gameObject);
                Vector3 v = body.velocity;
                text += " at " + body.transform.position.x + " velocity " + v.x.ToString("0.000") + "," +
                        v.y.ToString("0.000");
            }
        craft.transform.position = new Vector3(40, 0, 0);
        int far = Object.FindObjectsOfType(typeof(Rigidbody)).Length;
        gun.Shoot();
        text += "; out of range shots " + (Object.FindObjectsOfType(typeof(Rigidbody)).Length - far) + ";";

        bool modifiersKnown = true;
        for (int i = 0; i < 20; i++)
        {
            Vector3 m = gun.GetRandomModifier();
            modifiersKnown &= m == new Vector3(2, 2, 0) || m == new Vector3(-2, -2, 0);
        }
        text += " modifiers " + modifiersKnown + ";";

        gun.target = null;
        barrel.transform.rotation = Quaternion.identity;
        gun.Move();
        text += " lost target turn " + barrel.transform.eulerAngles.y.ToString("0") + " moving " + gun.IsInvoking("Move");
        return Finish(text);
    }

    static Collider MakeCraftCollider()
    {
        GameObject craft = Make("craftBox", Vector3.zero);
        craft.tag = Tags.Craft;
        return (Collider)craft.AddComponent(typeof(BoxCollider));
    }

    static Achievement MakeTrigger(string key, int id)
    {
        GameObject holder = Make("trigger", Vector3.zero);
        holder.AddComponent(typeof(AudioSource));
        Achievement trigger = (Achievement)holder.AddComponent(typeof(Achievement));
        trigger.counterKey = key;
        trigger.achievementId = id;
        return trigger;
    }

    // Award mode stores the achievement and shows its title; counter mode with the default key counts a
    // star; another key counts under that key; something that is not the craft does nothing.
    public static string AchievementTriggers()
    {
        LevelAttributes2D level = MakeLevel(1);
        Collider craft = MakeCraftCollider();
        GameObject other = Make("rock", Vector3.zero);
        Collider rock = (Collider)other.AddComponent(typeof(BoxCollider));
        PlayerPrefs.SetInt(PrefKeys.RunStars, 0);

        Achievement award = MakeTrigger(Achievement.kAwardKey, 5);
        award.SendMessage("OnTriggerEnter", rock);
        string text = "rock " + Bit(Settings.GetAchievement(5)) + " '" + level.messageText + "';";
        award.SendMessage("OnTriggerEnter", craft);
        text += " award " + Bit(Settings.GetAchievement(5)) + Bit(Settings.IsNewAchievement(5)) + " '" +
                level.messageText + "' " + level.messageVisible + ";";

        Achievement star = MakeTrigger(PrefKeys.RunStars, 0);
        star.SendMessage("OnTriggerEnter", craft);
        Achievement counter = MakeTrigger("visits", 0);
        counter.SendMessage("OnTriggerEnter", craft);
        counter.SendMessage("OnTriggerEnter", craft);
        text += " stars " + PlayerPrefs.GetInt(PrefKeys.RunStars) + " visits " + PlayerPrefs.GetInt("visits") +
                " earned " + Bit(Settings.GetAchievement(0)) + ";";

        // One outside the table stores its number, then fails on the title.
        Achievement outside = MakeTrigger(Achievement.kAwardKey, 9);
        bool failed = false;
        try
        {
            outside.SendMessage("OnTriggerEnter", craft);
        }
        catch (Exception)
        {
            failed = true;
        }
        text += " outside " + Bit(Settings.GetAchievement(9)) + " raised " + failed;
        return Finish(text);
    }

    // The balloon on a bomb level: the targets by x, the pointer's angle toward each, the walk past
    // destroyed targets to the landing pad, the rise and the restart at the ceiling.
    public static string Balloon()
    {
        MakeLevel(5);
        BombTarget right = MakeTarget(5.0f), left = MakeTarget(-3.0f), above = MakeTarget(0.0f);
        above.transform.position = new Vector3(0, 10, 0);
        GameObject pad = Make("pad", new Vector3(30, 0, 0));
        pad.AddComponent(typeof(LandingPad));
        GameObject balloon = Make("balloon", Vector3.zero);
        GameObject pointer = Make(BalloonHint.kPointerName, Vector3.zero);
        pointer.transform.parent = balloon.transform;
        BalloonHint hint = (BalloonHint)balloon.AddComponent(typeof(BalloonHint));
        string text = "ceiling " + hint.ceiling + " bombs " + hint.pointAtBombTargets + " targets " +
                      hint.targets.Count + " first " + hint.target.position.x + ";";

        string steps = "";
        for (int i = 0; i < 8; i++)
        {
            hint.PointAtTarget();
            float angle = pointer.transform.eulerAngles.z;
            steps += " " + (hint.target == null ? "none" : hint.target.position.x.ToString()) + "@" +
                     (angle > 180 ? angle - 360 : angle).ToString("0") + "/" + hint.transform.position.y.ToString("0.00");
            if (i == 0)
                Object.DestroyImmediate(left.gameObject);
            if (i == 2)
            {
                Object.DestroyImmediate(above.gameObject);
                Object.DestroyImmediate(right.gameObject);
            }
        }
        text += " steps" + steps + ";";
        balloon.transform.position = new Vector3(2, 45, 0);
        hint.PointAtTarget();
        text += " at ceiling y " + hint.transform.position.y + " x " + hint.transform.position.x;
        return Finish(text);
    }
}
}
