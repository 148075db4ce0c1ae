using System.Collections;
using QueltEngine;

namespace QueltGameTest
{
// Loads every level scene in turn (scene 0's driver starts it when QUELT_TEST_LEVEL is "scenes") and
// logs, per level, what the game's scripts need of it: the level object's configured level and goal
// against the level table, gravity, the display's picture arrays, stars, and per goal the gates
// (numbered 1..n, trigger boxes, renderers with a material) with the race arrow, the targets (fewer
// than the bombs) or the victims (floating, tagged) with as many rescue zones and the sea that crashes
// the craft. Each line ends "ok" or
// lists what is wrong.
public class LevelSceneCheck : MonoBehaviour
{
    public static void Begin()
    {
        GameObject holder = new GameObject("scene check");
        Object.DontDestroyOnLoad(holder);
        holder.AddComponent(typeof(LevelSceneCheck));
    }

    void Start()
    {
        StartCoroutine(Walk());
    }

    IEnumerator Walk()
    {
        for (int n = 1; n < Settings.levels.Length; n++)
        {
            Settings.currentScene = n + 9;
            Application.LoadLevel(n + 9);
            yield return null;
            yield return null;
            Debug.Log("scene check level " + n + ": " + Check(n));
        }
        Debug.Log("scene check done");
        Application.Quit();
    }

    static string Check(int n)
    {
        string wrong = "";
        LevelData data = Settings.levels[n];
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        if (level == null)
            return "no level object";
        if (level.sceneLevel != n)
            wrong += " sceneLevel " + level.sceneLevel;
        if (LevelAttributes2D.goalTypeStatic != data.goalType)
            wrong += " goal " + LevelAttributes2D.goalTypeStatic + " not " + data.goalType;
        float gravity = data.goalType == GoalTypes.FinalLevel ? -3 : -9.81f;
        if (Physics.gravity != new Vector3(0, gravity, 0))
            wrong += " gravity " + Physics.gravity.y;
        if (level.menuTextures.Length != 8 || level.messageTextures.Length != 12 || level.hudIcons.Length != 5 ||
            level.digits.Length != 12)
            wrong += " picture arrays";
        int stars = LevelAttributes2D.starTotal;
        if (stars < 1 || stars > 99)
            wrong += " stars " + stars;
        switch (data.goalType)
        {
        case GoalTypes.Race:
        case GoalTypes.FinalLevel:
            wrong += Gates();
            break;
        case GoalTypes.DestroyTargets:
            int targets = Object.FindObjectsOfType(typeof(BombTarget)).Length;
            if (targets < 1 || targets >= data.ammo)
                wrong += " targets " + targets + " bombs " + data.ammo;
            break;
        case GoalTypes.RescueVictims:
            wrong += Victims();
            break;
        }
        return wrong == "" ? "goal " + data.goalType + " required " + level.requiredCount + " stars " + stars + " ok"
                           : "wrong:" + wrong;
    }

    static bool Shown(Component owner)
    {
        Component[] renderers = owner.GetComponentsInChildren(typeof(MeshRenderer));
        foreach (Component r in renderers)
            if (((MeshRenderer)r).sharedMaterial == null)
                return false;
        return renderers.Length > 0;
    }

    static string Gates()
    {
        string wrong = "";
        Object[] found = Object.FindObjectsOfType(typeof(RaceGate));
        ArrayList gates = new ArrayList(found);
        gates.Sort(RaceGate.SortByOrder());
        for (int i = 0; i < gates.Count; i++)
        {
            RaceGate gate = (RaceGate)gates[i];
            if (gate.order != i + 1)
                wrong += " gate number " + gate.order + " at " + (i + 1);
            BoxCollider box = gate.GetColliderPos();
            if (box == null || !box.isTrigger || !gate.CompareTag(Tags.Gate) || !Shown(gate))
                wrong += " gate " + gate.order + " parts";
            if (gate.direction != RaceDirection.Up && gate.direction != RaceDirection.Down &&
                gate.direction != RaceDirection.Left && gate.direction != RaceDirection.Right)
                wrong += " gate " + gate.order + " direction " + gate.direction;
        }
        if (gates.Count < 1)
            wrong += " no gates";
        RaceIndicator arrow = (RaceIndicator)Object.FindObjectOfType(typeof(RaceIndicator));
        if (arrow == null || arrow.spinner == null || !(arrow.finishPrefab is GameObject))
            wrong += " indicator";
        return wrong;
    }

    static string Victims()
    {
        string wrong = "";
        Object[] victims = Object.FindObjectsOfType(typeof(Victim));
        foreach (Object o in victims)
        {
            Victim victim = (Victim)o;
            if (victim.rigidbody == null || !victim.CompareTag(Tags.Victim) || !(victim.floatHeight > 0) ||
                victim.collider == null || victim.collider.isTrigger)
                wrong += " victim " + victim.name;
        }
        Object[] zones = Object.FindObjectsOfType(typeof(RescueZone));
        foreach (Object o in zones)
        {
            RescueZone zone = (RescueZone)o;
            if (zone.collider == null || !zone.collider.isTrigger || !Shown(zone) || zone.rescueEffect == null)
                wrong += " zone " + zone.name;
        }
        if (victims.Length < 1 || zones.Length < victims.Length)
            wrong += " victims " + victims.Length + " zones " + zones.Length;
        // The sea the victims float in: a solid collider that crashes the craft, its top their water.
        bool sea = false;
        foreach (GameObject crash in GameObject.FindGameObjectsWithTag(Tags.Crash))
            if (crash.collider != null && !crash.collider.isTrigger &&
                Mathf.Abs(crash.collider.bounds.max.y - Victim.SeaLevel) < 0.01f)
                sea = true;
        if (!sea)
            wrong += " no sea";
        return wrong;
    }
}
}
