using System;
using QueltEngine;

// Script classes for the instantiation, don't-destroy-on-load and find tests.
namespace QueltLifecycleTest
{
// Fields of each reference kind a copy treats differently: `inside` (a child of the original) and
// `self` must point into the copy, `outside` must stay where it points.
public class Spawnable : MonoBehaviour
{
    public int count;
    public string label;
    public GameObject inside;
    public Spawnable self;
    public GameObject outside;
    [SerializeField] private int hidden;

    void Awake() { Trace.Add("Awake " + name + " " + count); }
    void OnEnable() { Trace.Add("OnEnable " + name); }
    void Start() { Trace.Add("Start " + name); }

    public void SetHidden(int value) { hidden = value; }
    public int GetHidden() { return hidden; }
}

// Destroys the Victim beside it in Awake once armed; the flag is a field, so in a copy of an armed
// original the copied Victim is gone before Instantiate returns.
public class DestroysVictimInAwake : MonoBehaviour
{
    public bool armed;
    void Awake()
    {
        if (!armed)
            return;
        Trace.Add("destroying the victim of " + name);
        DestroyImmediate(GetComponent<Victim>());
    }
}

public class Victim : MonoBehaviour
{
}

public class Findable : MonoBehaviour
{
}

public class NeverAdded : MonoBehaviour
{
}

public static class Spawner
{
    public static void Fill(Spawnable s, GameObject inside, GameObject outside, int count, string label)
    {
        s.inside = inside;
        s.self = s;
        s.outside = outside;
        s.count = count;
        s.label = label;
        s.SetHidden(count * 10);
    }

    public static string Describe(Spawnable s)
    {
        return s.count + " " + s.label + " " + s.GetHidden() + " inside=" + IDOf(s.inside) + " self=" + IDOf(s.self) +
               " outside=" + IDOf(s.outside);
    }

    static string IDOf(QueltEngine.Object o) { return o == null ? "null" : o.GetInstanceID().ToString(); }

    public static GameObject Clone(GameObject original)
    {
        GameObject copy = (GameObject)QueltEngine.Object.Instantiate(original);
        Trace.Add("returned");
        return copy;
    }

    public static GameObject Place(GameObject original, Vector3 position, Quaternion rotation)
    {
        GameObject copy = (GameObject)QueltEngine.Object.Instantiate(original, position, rotation);
        Trace.Add("returned");
        return copy;
    }

    public static Spawnable CloneComponent(Spawnable original)
    {
        return (Spawnable)QueltEngine.Object.Instantiate(original);
    }

    public static string CloneIsNull(QueltEngine.Object original, bool placed)
    {
        QueltEngine.Object copy = placed ? QueltEngine.Object.Instantiate(original, new Vector3(0, 0, 0), new Quaternion(0, 0, 0, 1))
                                         : QueltEngine.Object.Instantiate(original);
        return (object)copy == null ? "null reference" : copy == null ? "equal to null" : "live";
    }

    static string TryInstantiate(QueltEngine.Object original, bool placed)
    {
        try
        {
            if (placed)
                QueltEngine.Object.Instantiate(original, new Vector3(1, 2, 3), new Quaternion(0, 0, 0, 1));
            else
                QueltEngine.Object.Instantiate(original);
            return "no exception";
        }
        catch (ArgumentException e) { return "ArgumentException:" + e.Message; }
        catch (NullReferenceException e) { return "NullReferenceException:" + e.Message; }
    }

    public static string InstantiateNull(bool placed)
    {
        return TryInstantiate(null, placed);
    }

    // A reference that compares equal to null but is not a null reference.
    public static string InstantiateDestroyed(bool placed)
    {
        GameObject gone = new GameObject("Doomed");
        QueltEngine.Object.DestroyImmediate(gone);
        string state = (gone == null && (object)gone != null) ? "gone;" : "still there;";
        return state + TryInstantiate(gone, placed);
    }

    public static void Keep(QueltEngine.Object o) { QueltEngine.Object.DontDestroyOnLoad(o); }

    public static string KeepNullAndDestroyed()
    {
        GameObject gone = new GameObject("Doomed");
        QueltEngine.Object.DestroyImmediate(gone);
        try
        {
            QueltEngine.Object.DontDestroyOnLoad(null);
            QueltEngine.Object.DontDestroyOnLoad(gone);
            return "ignored";
        }
        catch (Exception e) { return e.GetType().Name; }
    }

    public static Type FindableType() { return typeof(Findable); }
    public static Type NeverAddedType() { return typeof(NeverAdded); }

    public static string FindCounts(Type type)
    {
        QueltEngine.Object first = QueltEngine.Object.FindObjectOfType(type);
        return "scene=" + QueltEngine.Object.FindObjectsOfType(type).Length +
               " all=" + QueltEngine.Object.FindObjectsOfTypeAll(type).Length +
               " first=" + (first == null ? "null" : first.GetInstanceID().ToString());
    }
}
}
