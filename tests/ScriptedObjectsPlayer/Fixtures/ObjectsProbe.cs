using System;
using System.Collections.Generic;
using QueltEngine;

// The scripts of the object-model check (tests/ScriptedObjectsPlayer/objects.json). ObjectsProbe runs the
// checks and logs one line per result, marked "objects: "; the other classes are what it finds, adds,
// messages and clones.
namespace QueltScriptedObjectsTest
{
public interface IGreeter
{
    string Label { get; }
}

public class Greeter : MonoBehaviour, IGreeter
{
    public string label = "unset";

    public string Label { get { return label; } }

    void Hear(string word) { ObjectsProbe.Log("hear " + label + " " + word); }

    void Boom() { throw new InvalidOperationException("boom from " + label); }
}

// A second script beside Root's Greeter: it still hears a message after the Greeter threw.
public class Listener : MonoBehaviour
{
    void Boom() { ObjectsProbe.Log("listener heard Boom"); }

    void Never() { ObjectsProbe.Log("listener Never ran"); }
}

public class Partner : MonoBehaviour
{
}

[RequireComponent(typeof(Partner))]
public class NeedsPartner : MonoBehaviour
{
}

// The prefab's script: its references point into the prefab, at its own game object and at an asset.
public class Linked : MonoBehaviour
{
    public Transform partner;
    public GameObject self;
    public Mesh note;
}

public class ObjectsProbe : MonoBehaviour
{
    public GameObject prefab;

    int m_Frame;
    int m_Ticks;
    GameObject m_Doomed;
    bool m_DoomedSeenGone;

    public static void Log(string text) { Debug.Log("objects: " + text); }

    static string F(float value) { return value.ToString("R"); }

    static string V(Vector3 v) { return F(v.x) + "," + F(v.y) + "," + F(v.z); }

    static string Q(Quaternion q) { return F(q.x) + "," + F(q.y) + "," + F(q.z) + "," + F(q.w); }

    static string Names(GameObject[] objects)
    {
        string text = "";
        foreach (GameObject o in objects)
            text += o.name + ";";
        return text;
    }

    static string Raised(Action action)
    {
        try
        {
            action();
            return "nothing";
        }
        catch (Exception e)
        {
            return e.GetType().Name + ": " + e.Message;
        }
    }

    void Start()
    {
        CreateAndFind();
        Tags();
        Components();
        AddingComponents();
        Messages();
        Invokes();
        Destroying();
        Instantiating();
        Transforms();
        TransformEdges();
    }

    void CreateAndFind()
    {
        GameObject made = new GameObject("Made");
        Log("made found=" + (GameObject.Find("Made") == made) + " transform=" + (made.transform != null));
        Log("unnamed name=" + new GameObject().name);
        Log("path Root/Child=" + GameObject.Find("Root/Child").name);
        Log("missing is null=" + (GameObject.Find("Nowhere") == null));
        Log("inactive is null=" + (GameObject.Find("Sleeper") == null));
        Transform root = GameObject.Find("Root").transform;
        Log("relative Child/Grand=" + root.Find("Child/Grand").name + " childCount=" + root.childCount);
        Log("child out of bounds=" + Raised(() => root.GetChild(root.childCount)));
        Log("camera text=" + GameObject.Find("Main Camera").camera.ToString());
    }

    void Tags()
    {
        Log("hero by tag=" + GameObject.FindWithTag("Player").name);
        Log("enemies=" + Names(GameObject.FindGameObjectsWithTag("Enemy")));
        Log("finish count=" + GameObject.FindGameObjectsWithTag("Finish").Length);
        Log("undefined tag=" + Raised(() => GameObject.FindGameObjectsWithTag("Nope")));
        GameObject made = GameObject.Find("Made");
        made.tag = "Enemy";
        Log("retagged tag=" + made.tag + " compare=" + made.CompareTag("Enemy") + " transform compare=" +
            made.transform.CompareTag("Enemy") + " enemies=" + GameObject.FindGameObjectsWithTag("Enemy").Length);
        Log("odd tag=" + Raised(() => { string t = GameObject.Find("Odd").tag; }));
        made.layer = 40;
        made.layer = -1;
        made.layer = 9;
        Log("layer=" + made.layer);
        made.isStatic = true;
        Log("isStatic=" + made.isStatic);
        made.StopAnimation();
        made.PlayAnimation(null);
        Log("old animation calls raise=nothing");
    }

    void Components()
    {
        GameObject root = GameObject.Find("Root");
        Log("by type=" + root.GetComponent<Greeter>().label);
        IGreeter greeter = root.GetComponent(typeof(IGreeter)) as IGreeter;
        Log("by interface=" + (greeter != null ? greeter.Label : "null"));
        Greeter byName = root.GetComponent("Greeter") as Greeter;
        Log("by name=" + (byName != null ? byName.label : "null"));
        Log("transform shortcut=" + (root.transform == root.GetComponent<Transform>()) + " rigidbody null=" +
            (root.rigidbody == null));
        Log("in children=" + root.transform.Find("Child").GetComponentInChildren<Greeter>().label);
        string labels = "";
        foreach (Greeter g in root.GetComponentsInChildren<Greeter>())
            labels += g.label + ";";
        string all = "";
        foreach (Greeter g in root.GetComponentsInChildren<Greeter>(true))
            all += g.label + ";";
        Log("all in children active=" + labels + " with inactive=" + all);
    }

    static string ComponentNames(GameObject o)
    {
        string text = "";
        foreach (Component c in o.GetComponents<Component>())
            text += c.GetType().Name + ";";
        return text;
    }

    void AddingComponents()
    {
        GameObject needy = new GameObject("Needy");
        NeedsPartner added = needy.AddComponent<NeedsPartner>();
        Log("required added=" + (added != null) + " components=" + ComponentNames(needy));
        GameObject body = new GameObject("Body", typeof(Rigidbody));
        Log("rigidbody shortcut=" + (body.rigidbody != null) + " components=" + ComponentNames(body));
        Component byName = needy.AddComponent("Listener");
        Log("added by name=" + (byName is Listener));
    }

    void Messages()
    {
        GameObject root = GameObject.Find("Root");
        root.SendMessage("Hear", "send");
        root.BroadcastMessage("Hear", "broadcast");
        GameObject.Find("Root/Child/Grand").SendMessageUpwards("Hear", "upwards");
        root.SendMessage("Nobody", SendMessageOptions.ReceiverRequired);
        root.SendMessage("Boom");
        GameObject gone = new GameObject("Gone");
        DestroyImmediate(gone);
        Log("send to destroyed=" + Raised(() => gone.SendMessage("Hear", "gone")));
        Log("messages done");
    }

    void Invokes()
    {
        Invoke("Later", 0.25f);
        InvokeRepeating("Tick", 0.0f, 0.05f);
        Log("invoking Later=" + IsInvoking("Later") + " any=" + IsInvoking());
        Log("bad rate=" + Raised(() => InvokeRepeating("Tick", 1.0f, 0.00001f)));
        Listener listener = GameObject.Find("Root").GetComponent<Listener>();
        listener.Invoke("Never", 0.1f);
        listener.CancelInvoke();
        Log("listener invoking after cancel=" + listener.IsInvoking());
    }

    void Later() { Log("Later at frame " + m_Frame + " ticks=" + m_Ticks); }

    void Tick()
    {
        ++m_Ticks;
        Log("Tick " + m_Ticks + " at frame " + m_Frame);
        if (m_Ticks == 3)
        {
            CancelInvoke("Tick");
            Log("after cancel Tick=" + IsInvoking("Tick") + " Later=" + IsInvoking("Later"));
        }
    }

    void Destroying()
    {
        m_Doomed = new GameObject("Doomed");
        Destroy(m_Doomed, 0.2f);
        GameObject quick = new GameObject("Quick");
        Destroy(quick);
        Log("destroyed quick still there this frame=" + (quick != null));
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 1)
            Log("quick gone by frame 1=" + (GameObject.Find("Quick") == null));
        if (!m_DoomedSeenGone && m_Doomed == null)
        {
            m_DoomedSeenGone = true;
            Log("Doomed gone at frame " + m_Frame);
        }
    }

    void Instantiating()
    {
        GameObject clone = Instantiate(prefab) as GameObject;
        Linked linked = clone.GetComponent<Linked>();
        Linked original = prefab.GetComponent<Linked>();
        Transform cloneChild = clone.transform.Find("PrefabChild");
        Log("clone name=" + clone.name + " child=" + (cloneChild != null ? cloneChild.name : "null"));
        Log("clone partner is clone child=" + (linked.partner == cloneChild) + " is prefab child=" +
            (linked.partner == original.partner));
        Log("clone self is clone=" + (linked.self == clone) + " note kept=" + (linked.note == original.note) +
            " note=" + (linked.note != null ? linked.note.name : "null"));
        Log("prefab untouched=" + (original.self == prefab) + " prefab name=" + prefab.name);
        GameObject placed = Instantiate(prefab, new Vector3(4, 5, 6), Quaternion.Euler(0, 90, 0)) as GameObject;
        Log("placed at=" + V(placed.transform.position) + " child at=" + V(placed.transform.Find("PrefabChild").position));
        Log("instantiate null=" + Raised(() => Instantiate(null)));
    }

    // Three decimals: for poses whose exact float digits do not matter.
    static string R(Vector3 v)
    {
        return Math.Round(v.x, 3) + "," + Math.Round(v.y, 3) + "," + Math.Round(v.z, 3);
    }

    void TransformEdges()
    {
        Transform looker = new GameObject("Looker").transform;
        looker.LookAt(new Vector3(0, 5, 0));
        Log("look along up forward=" + R(looker.forward));
        Quaternion before = looker.rotation;
        looker.LookAt(looker.position);
        looker.RotateAround(Vector3.zero, 1.0f);
        Log("look at itself and zero axis unchanged=" + (looker.rotation == before));
        looker.localRotation = new Quaternion(0, 0, 0, 2);
        Log("rotation of length 2 stored=" + Q(looker.localRotation));
        looker.Translate(new Vector3(1, 0, 0), (Transform)null);
        Log("translate relative to null=" + R(looker.position));

        Transform holder = new GameObject("Holder").transform;
        holder.position = new Vector3(10, 0, 0);
        holder.localScale = new Vector3(3, 3, 3);
        Transform held = new GameObject("Held").transform;
        held.parent = holder;
        held.localPosition = new Vector3(1, 0, 0);
        held.parent = held;
        Transform grandHeld = new GameObject("GrandHeld").transform;
        grandHeld.parent = held;
        holder.parent = grandHeld;
        Log("parent cycle refused=" + (holder.parent == null) + " self refused=" + (held.parent == holder));
        Log("is child of self=" + held.IsChildOf(held) + " of holder=" + held.IsChildOf(holder) +
            " holder of held=" + holder.IsChildOf(held) + " null=" + Raised(() => held.IsChildOf(null)));
        int visited = 0;
        foreach (Transform child in grandHeld)
            ++visited;
        Log("leaf enumerates=" + visited + " first child=" + Raised(() => grandHeld.GetChild(-1)));
        holder.DetachChildren();
        Log("detached childCount=" + holder.childCount + " held at=" + R(held.position) + " root=" +
            (held.root == held));
        GameObject gone = new GameObject("GoneText");
        DestroyImmediate(gone);
        Log("destroyed text=" + gone.ToString() + " transform=" + Raised(() => { Transform t = gone.transform; }));
    }

    // Each operation on Mover (child of Base) and the world pose after it, for comparison with the
    // engine's own transform math.
    void Pose(string op, Transform t)
    {
        Log("pose " + op + " p=" + V(t.position) + " r=" + Q(t.rotation) + " lp=" + V(t.localPosition) +
            " lr=" + Q(t.localRotation));
    }

    void Transforms()
    {
        Transform mover = GameObject.Find("Base/Mover").transform;
        Pose("start", mover);
        mover.Translate(1, 0, 0);
        Pose("translate local", mover);
        mover.Translate(new Vector3(0, 1, 0), Space.Global);
        Pose("translate global", mover);
        mover.Rotate(0, 90, 0);
        Pose("rotate local", mover);
        mover.Rotate(new Vector3(1, 0, 0), 45, Space.Global);
        Pose("rotate axis global", mover);
        mover.RotateAround(Vector3.zero, Vector3.up, 90);
        Pose("rotate around", mover);
        mover.LookAt(new Vector3(5, 0, 5));
        Pose("look at", mover);
        mover.parent = null;
        Pose("unparented", mover);
        Log("lossy scale after unparent=" + V(mover.lossyScale) + " local scale=" + V(mover.localScale));
        Transform baseTransform = GameObject.Find("Base").transform;
        mover.parent = baseTransform;
        Pose("reparented", mover);
        mover.parent = mover;
        Log("parent to itself kept=" + (mover.parent == baseTransform));
        Log("point=" + V(mover.TransformPoint(1, 2, 3)) + " back=" + V(mover.InverseTransformPoint(mover.TransformPoint(1, 2, 3))));
    }
}
}
