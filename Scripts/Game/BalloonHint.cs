using System.Collections;
using QueltEngine;
using Object = QueltEngine.Object;

// A hint balloon: it rises slowly from where it was placed, starts over at height 1 once it reaches
// the level's top, and turns its pointer toward the player's current target: the landing pad, or on
// bomb and rescue levels the targets or victims one after another from left to right.
public class BalloonHint : MonoBehaviour
{
    public Transform pointer;
    public Transform target;
    public LevelAttributes2D levelAttributes;
    public ArrayList targets = new ArrayList();
    public float riseSpeed = 0.5f;
    public float tickInterval = 0.02f;
    public int ceiling = 20;
    public bool pointAtBombTargets = false;
    public bool pointAtVictims = false;
    public int targetIndex = 0;

    public const string kPointerName = "Pointer";
    const float kRestartHeight = 1.0f;

    void Awake()
    {
        SetUp();
        InvokeRepeating("PointAtTarget", 0.0f, tickInterval);
    }

    // A bomb or rescue level without targets or victims fails here (the index is out of the list), and
    // the balloon then stays where it is.
    public void SetUp()
    {
        if (pointer == null)
            pointer = transform.Find(kPointerName);
        // Without its pointer the balloon only rises.
        if (pointer == null)
            MissingParts.Report(name + "'s " + kPointerName, name);
        if (levelAttributes == null)
        {
            levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
            if (levelAttributes == null)
            {
                MissingParts.LevelCannotBePlayed("LevelAttributes2D");
                return;
            }
            ceiling = (int)(levelAttributes.bounds.y + levelAttributes.bounds.height);
        }
        if (target == null)
        {
            if (levelAttributes.goalType == GoalTypes.DestroyTargets)
                pointAtBombTargets = true;
            else if (levelAttributes.goalType == GoalTypes.RescueVictims)
                pointAtVictims = true;
            else
                target = LandingPadTransform();
        }
        if (pointAtBombTargets)
        {
            targets = new ArrayList(Object.FindObjectsOfType(typeof(BombTarget)));
            targets.Sort(BombTarget.SortByX());
            target = ((Component)targets[targetIndex]).transform;
        }
        else if (pointAtVictims)
        {
            targets = new ArrayList(Object.FindObjectsOfType(typeof(Victim)));
            targets.Sort(new ComponentsByX());
            target = ((Component)targets[targetIndex]).transform;
        }
    }

    static Transform LandingPadTransform()
    {
        LandingPad pad = (LandingPad)Object.FindObjectOfType(typeof(LandingPad));
        return pad == null ? null : pad.transform;
    }

    public void PointAtTarget()
    {
        if (target == null)
        {
            if (pointAtBombTargets || pointAtVictims)
            {
                targetIndex += 1;
                if (targetIndex < targets.Count)
                {
                    Component next = (Component)targets[targetIndex];
                    target = next == null ? null : next.transform;
                }
                else
                    target = LandingPadTransform();
            }
            else
                Destroy(gameObject);
            return;
        }
        if (transform.position.y < ceiling)
        {
            transform.position += new Vector3(0.0f, riseSpeed * tickInterval, 0.0f);
            Vector3 d = target.position - transform.position;
            float a = Vector3.Angle(d, Vector3.up);
            if (d.x > 0.0f)
                a = -a;
            if (pointer != null)
                pointer.rotation = Quaternion.Euler(0.0f, 0.0f, a);
        }
        else
            OnDeath();
    }

    void OnCollisionEnter(Collision collision)
    {
        OnDeath();
    }

    public void OnDeath()
    {
        Debug.Log("Balloon starts over");
        Vector3 p = transform.position;
        transform.position = new Vector3(p.x, kRestartHeight, p.z);
    }

    // Components by ascending x of their objects (the victims' order).
    class ComponentsByX : IComparer
    {
        public int Compare(object a, object b)
        {
            float ax = ((Component)a).transform.position.x;
            float bx = ((Component)b).transform.position.x;
            return ax > bx ? 1 : (ax < bx ? -1 : 0);
        }
    }
}
