using System;
using QueltEngine;
using Object = QueltEngine.Object;

namespace QueltGameTest
{
// Level objects whose data lost a part they take from their scene: each case builds the objects
// without that part (an object is made inactive, filled and then woken, as a scene's object wakes with
// its saved fields), runs the steps that reach the part, and answers what it saw as one line. A step
// called directly that raises is answered as "raised" with the exception's type; the engine logs what
// a message or Awake raised. Everything it made is destroyed at the end.
public static class LostPartProbes
{
    static System.Collections.Generic.List<GameObject> s_Made = new System.Collections.Generic.List<GameObject>();

    static GameObject Make(string name, Vector3 position)
    {
        GameObject made = new GameObject(name);
        made.transform.position = position;
        s_Made.Add(made);
        return made;
    }

    // An inactive object, so that its scripts wake only once their fields are filled.
    static GameObject MakeAsleep(string name, Vector3 position)
    {
        GameObject made = Make(name, position);
        made.active = false;
        return made;
    }

    static Collider MakeTagged(string name, string tag, Vector3 position)
    {
        GameObject made = Make(name, position);
        made.tag = tag;
        return (Collider)made.AddComponent(typeof(BoxCollider));
    }

    static string Run(Action step)
    {
        try
        {
            step();
            return "ok";
        }
        catch (Exception e)
        {
            return "raised " + e.GetType().Name;
        }
    }

    static string Finish(string text)
    {
        foreach (GameObject made in s_Made)
            if (made != null)
                Object.DestroyImmediate(made);
        s_Made.Clear();
        BombTarget.levelAttributes = null;
        LevelAttributes2D.instance = null;
        RaceGate.gatesPassed = 0;
        Settings.currentScene = 8;
        return text;
    }

    static LevelAttributes2D MakeLevel(int number)
    {
        Settings.currentScene = number + Scenes.Offset();
        GameObject holder = Make("level", Vector3.zero);
        LevelAttributes2D level = (LevelAttributes2D)holder.AddComponent(typeof(LevelAttributes2D));
        level.bounds = new Rect(-20, -5, 90, 50.7f);
        LevelAttributes2D.instance = level;
        return level;
    }

    // A bomb target without its trigger box or its explosion, hit once: counted, and gone.
    public static string Target()
    {
        LevelAttributes2D level = MakeLevel(5);
        BombTarget target = (BombTarget)Make("lostTarget", Vector3.zero).AddComponent(typeof(BombTarget));
        Collider bomb = MakeTagged("bomb", Tags.Bomb, new Vector3(0.1f, 0, 0));
        string hit = Run(delegate { target.SendMessage("OnTriggerEnter", bomb); });
        string gone = Run(delegate { target.OnDeath(); });
        return Finish("target trigger " + (target.trigger == null ? "none" : "kept") + " hit " + hit + " counted " +
                      level.achievedCount + " death " + gone);
    }

    // A bomb without its explosion bursts on the ground all the same.
    public static string Bomb()
    {
        GameObject holder = Make("lostBomb", new Vector3(0, 3, 0));
        BasicBomb bomb = (BasicBomb)holder.AddComponent(typeof(BasicBomb));
        Collider ground = MakeTagged("ground", "Untagged", Vector3.zero);
        return Finish("bomb burst " + Run(delegate { bomb.SendMessage("OnTriggerEnter", ground); }));
    }

    static BoatCannon MakeCannon(string name, bool barrel, bool muzzle, GameObject projectile, Transform target)
    {
        GameObject cannon = MakeAsleep(name, Vector3.zero);
        if (barrel)
        {
            GameObject turning = Make(BoatCannon.kBarrelName, Vector3.zero);
            turning.transform.parent = cannon.transform;
            if (muzzle)
            {
                GameObject mouth = Make(BoatCannon.kMuzzleName, new Vector3(1, 0, 0));
                mouth.transform.parent = turning.transform;
            }
        }
        BoatCannon gun = (BoatCannon)cannon.AddComponent(typeof(BoatCannon));
        gun.target = target;
        gun.projectilePrefab = projectile;
        cannon.active = true;
        return gun;
    }

    // Cannons without their barrel or their muzzle stand (their Awake starts nothing); those without a
    // projectile, or with one without a body, never shoot; the whole one shoots.
    public static string Cannons()
    {
        Transform target = Make("cannonTarget", new Vector3(10, 0, 0)).transform;
        GameObject bodiless = Make("bodilessProjectile", new Vector3(0, -100, 0));
        GameObject projectile = Make("projectile", new Vector3(0, -100, 0));
        projectile.AddComponent(typeof(Rigidbody));
        MakeCannon("cannonWithoutBarrel", false, false, projectile, target);
        MakeCannon("cannonWithoutMuzzle", true, false, projectile, target);
        string text = "shots";
        BoatCannon[] guns = { MakeCannon("cannonWithoutProjectile", true, true, null, target),
                              MakeCannon("cannonWithBodilessProjectile", true, true, bodiless, target),
                              MakeCannon("cannonWhole", true, true, projectile, target) };
        foreach (BoatCannon gun in guns)
        {
            int before = Object.FindObjectsOfType(typeof(Rigidbody)).Length;
            string shot = Run(delegate { gun.Shoot(); });
            int shots = Object.FindObjectsOfType(typeof(Rigidbody)).Length - before;
            foreach (Rigidbody body in Object.FindObjectsOfType(typeof(Rigidbody)))
                if (!s_Made.Contains(body.gameObject))
                    s_Made.Add(body.gameObject);
            text += " " + gun.name + " " + shot + "/" + shots;
        }
        return Finish(text);
    }

    // A balloon without its pointer still rises toward its ceiling.
    public static string Balloon()
    {
        MakeLevel(5);
        Make("balloonTarget", new Vector3(5, 0, 0)).AddComponent(typeof(BombTarget));
        BalloonHint hint = (BalloonHint)Make("lostBalloon", Vector3.zero).AddComponent(typeof(BalloonHint));
        string step = Run(delegate { hint.PointAtTarget(); });
        return Finish("balloon step " + step + " y " + hint.transform.position.y.ToString("0.00"));
    }

    // A race indicator without its spinner and finish at a gate without its marker and box: it stands
    // above the gate, and goes when the race is done.
    public static string Indicator()
    {
        RaceGate gate = (RaceGate)Make("lostGate", new Vector3(4, 2, 0)).AddComponent(typeof(RaceGate));
        gate.order = 1;
        GameObject holder = Make("lostIndicator", Vector3.zero);
        RaceIndicator indicator = (RaceIndicator)holder.AddComponent(typeof(RaceIndicator));
        string step = Run(delegate { indicator.UpdatePos(); });
        string at = indicator.transform.position.x + "," + indicator.transform.position.y;
        RaceGate.gatesPassed = 1;
        string finish = Run(delegate { indicator.UpdatePos(); });
        return Finish("indicator step " + step + " at " + at + " finish " + finish);
    }

    // A rescue zone without its renderer or its effect, met by a victim that lost its script and then by
    // a whole one: the first is let be, the second rescued and counted.
    public static string Zone()
    {
        LevelAttributes2D level = MakeLevel(9);
        GameObject zoneObject = Make("lostZone", Vector3.zero);
        RescueZone zone = (RescueZone)zoneObject.AddComponent(typeof(RescueZone));
        Collider scriptless = MakeTagged("scriptlessVictim", Tags.Victim, Vector3.zero);
        string first = Run(delegate { zone.SendMessage("OnTriggerEnter", scriptless); });
        string takenFirst = "busy " + zone.busy;
        Collider whole = MakeTagged("victim", Tags.Victim, Vector3.zero);
        whole.gameObject.AddComponent(typeof(Victim));
        string second = Run(delegate { zone.SendMessage("OnTriggerEnter", whole); });
        string rescue = Run(delegate { zone.Rescue(); });
        return Finish("zone scriptless " + first + " " + takenFirst + " whole " + second + " busy " + zone.busy +
                      " rescue " + rescue + " counted " + level.achievedCount);
    }

    // A victim and a floater in the water without their bodies end their buoyancy steps.
    public static string Floating()
    {
        Victim victim = (Victim)Make("bodilessVictim", Vector3.zero).AddComponent(typeof(Victim));
        victim.waterLevel = 1.0f;
        victim.floatHeight = 2.0f;
        string step = Run(delegate { victim.AppyBuoyancy(); });
        Floater floater = (Floater)Make("bodilessFloater", Vector3.zero).AddComponent(typeof(Floater));
        floater.waterLevel = 1.0f;
        floater.floatHeight = 2.0f;
        floater.SendMessage("FixedUpdate");
        return Finish("victim step " + step + " floater enabled " + floater.enabled);
    }

    // A menu screen without the shared assets ends its GUI pass quietly; one whose assets lost their
    // audio source plays and stops no sound.
    public static string Menus()
    {
        BaseScreen screen = (BaseScreen)Make("assetlessScreen", Vector3.zero).AddComponent(typeof(BaseScreen));
        string background = Run(delegate { screen.DrawBackground(); });
        string skin = Run(delegate { screen.UseMainSkin(); });
        GameObject holder = MakeAsleep("soundlessAssets", Vector3.zero);
        MenuBaseAssets assets = (MenuBaseAssets)holder.AddComponent(typeof(MenuBaseAssets));
        assets.sounds = new AudioClip[1];
        holder.active = true;
        screen.assets = assets;
        int audio = Settings.GetAudio();
        Settings.SetAudio(1);
        string play = Run(delegate { screen.PlaySound(0); });
        string stop = Run(delegate { screen.StopSound(); });
        Settings.SetAudio(audio);
        return Finish("menu background " + background + " skin " + skin + " sound " + play + " stop " + stop);
    }
}
}
