using System.Collections;
using QueltEngine;

namespace QueltGameTest
{
// Scene 0: starts the pieces level as level 1.
public class PiecesDriver : MonoBehaviour
{
    void Start()
    {
        Settings.currentScene = 10;
        Application.LoadLevel(1);
    }
}

// Plays the race, rescue, buoyancy and marker cases on objects it builds at run time, each table's
// result on one line, then quits.
public class PiecesProbe : MonoBehaviour
{
    public Object effectPrefab;

    // A gate of a race case: order, direction, alternate direction.
    struct Gate
    {
        public int order, direction, alternate;
        public Gate(int o, int d, int a)
        {
            order = o;
            direction = d;
            alternate = a;
        }
    }

    // A crossing: the gate's index in the case and the craft's velocity.
    struct Crossing
    {
        public int gate;
        public float vx, vy;
        public Crossing(int g, float x, float y)
        {
            gate = g;
            vx = x;
            vy = y;
        }
    }

    class RaceCase
    {
        public string name;
        public Gate[] gates;
        public Crossing[] crossings;
        public RaceCase(string n, Gate[] g, Crossing[] c)
        {
            name = n;
            gates = g;
            crossings = c;
        }
    }

    static Gate G(int o, int d, int a) { return new Gate(o, d, a); }
    static Crossing C(int g, float x, float y) { return new Crossing(g, x, y); }

    // Each case logs the count after every crossing, then which gates are green.
    static readonly RaceCase[] raceCases = {
        new RaceCase("order", new Gate[] { G(1, 1, 0), G(2, 1, 0) },
                     new Crossing[] { C(1, 5, 0), C(0, 5, 0), C(1, 5, 0), C(1, 5, 0), C(0, 5, 0) }),
        new RaceCase("up at rest", new Gate[] { G(1, 2, 0) }, new Crossing[] { C(0, 3, 0), C(0, 0, 0.1f) }),
        new RaceCase("right at rest", new Gate[] { G(1, 1, 0) }, new Crossing[] { C(0, 0, 4) }),
        new RaceCase("down and left", new Gate[] { G(1, -2, 0), G(2, -1, 0) },
                     new Crossing[] { C(0, 3, 2), C(0, 3, -2), C(1, 3, -2), C(1, -3, 2) }),
        new RaceCase("up or left", new Gate[] { G(1, 2, -1), G(2, 2, -1), G(3, 2, -1) },
                     new Crossing[] { C(0, 2, -1), C(0, -2, -6), C(1, 2, 3), C(2, 1, -0.5f) }),
        new RaceCase("right or down", new Gate[] { G(1, 1, -2) }, new Crossing[] { C(0, -1, 1), C(0, -1, -1) }),
        new RaceCase("alternate on the same axis", new Gate[] { G(1, 1, -1) },
                     new Crossing[] { C(0, -2, 1), C(0, -2, -1) }),
        new RaceCase("direction 5", new Gate[] { G(1, 5, 0) },
                     new Crossing[] { C(0, 1, 1), C(0, -1, -1), C(0, 0, 0) }),
        new RaceCase("repeated number", new Gate[] { G(1, 1, 0), G(1, 1, 0), G(2, 1, 0) },
                     new Crossing[] { C(1, 1, 0), C(0, 1, 0), C(2, 1, 0) }),
    };

    GameObject[] built = new GameObject[0];
    PlovexPlayer craft;

    void Start()
    {
        craft = (PlovexPlayer)Object.FindObjectOfType(typeof(PlovexPlayer));
        StartCoroutine(Play());
    }

    IEnumerator Play()
    {
        yield return null;
        yield return StartCoroutine(Race());
        yield return StartCoroutine(Indicator());
        yield return StartCoroutine(Rescue());
        yield return StartCoroutine(Floating());
        yield return StartCoroutine(Markers());
        Debug.Log("pieces done");
        Application.Quit();
    }

    static string Green(GameObject gate)
    {
        Color c = gate.renderer.material.color;
        return c.r == 0 && c.g == 1 && c.b == 0 && c.a == 1 ? "G" : "-";
    }

    IEnumerator Race()
    {
        foreach (RaceCase race in raceCases)
        {
            GameObject[] gates = new GameObject[race.gates.Length];
            for (int i = 0; i < gates.Length; i++)
            {
                gates[i] = GameObject.CreatePrimitive(PrimitiveType.Cube);
                gates[i].transform.position = new Vector3(-30 - 3 * i, 40, 0);
                gates[i].renderer.material.color = new Color(0.5f, 0.5f, 0.5f, 1);
                RaceGate gate = (RaceGate)gates[i].AddComponent(typeof(RaceGate));
                gate.order = race.gates[i].order;
                gate.direction = race.gates[i].direction;
                gate.alternateDirection = race.gates[i].alternate;
            }
            string text = "race " + race.name + ":";
            foreach (Crossing crossing in race.crossings)
            {
                craft.rigidbody.velocity = new Vector3(crossing.vx, crossing.vy, 0);
                ((RaceGate)gates[crossing.gate].GetComponent(typeof(RaceGate))).Check(craft);
                text += " " + RaceGate.GetGatesPassed();
            }
            craft.rigidbody.velocity = Vector3.zero;
            text += " green ";
            foreach (GameObject gate in gates)
                text += Green(gate);
            text += " complete " + RaceGate.RaceCompleted(gates.Length);
            Debug.Log(text);
            foreach (GameObject gate in gates)
                Destroy(gate);
            yield return null;
        }
        craft.rigidbody.velocity = Vector3.zero;

        RaceGate first = MakeGate(3, new Vector3(-40, 40, 0));
        RaceGate second = MakeGate(7, new Vector3(-44, 40, 0));
        IComparer byOrder = RaceGate.SortByOrder();
        string sorted = "race compare " + byOrder.Compare(first, second) + " " + byOrder.Compare(second, first) +
                        " " + byOrder.Compare(first, first);
        try
        {
            byOrder.Compare(first, craft);
            sorted += " no error";
        }
        catch (System.InvalidCastException)
        {
            sorted += " invalid cast";
        }
        Debug.Log(sorted);
        Destroy(first.gameObject);
        Destroy(second.gameObject);
        yield return null;
    }

    static RaceGate MakeGate(int order, Vector3 position)
    {
        GameObject gate = GameObject.CreatePrimitive(PrimitiveType.Cube);
        gate.transform.position = position;
        RaceGate script = (RaceGate)gate.AddComponent(typeof(RaceGate));
        script.order = order;
        return script;
    }

    static string V(Vector3 v)
    {
        return Mathf.Round(v.x * 100) / 100 + "," + Mathf.Round(v.y * 100) / 100 + "," + Mathf.Round(v.z * 100) / 100;
    }

    RaceIndicator MakeIndicator()
    {
        GameObject arrow = new GameObject("indicator");
        GameObject spinner = new GameObject(RaceIndicator.SpinnerName);
        spinner.transform.parent = arrow.transform;
        RaceIndicator indicator = (RaceIndicator)arrow.AddComponent(typeof(RaceIndicator));
        indicator.finishPrefab = effectPrefab;
        return indicator;
    }

    // The arrow over the next gate (from the box's centre, or at the marker), turned by the gate's
    // direction or angle, then the finish object in its place; a level without gates finishes at once.
    IEnumerator Indicator()
    {
        RaceGate up = MakeGate(2, new Vector3(-50, 30, 0));
        ((BoxCollider)up.collider).center = new Vector3(0, 1, 0);
        up.direction = RaceDirection.Up;
        RaceGate marked = MakeGate(1, new Vector3(-60, 30, 0));
        marked.arrowAngle = 45;
        GameObject marker = new GameObject(RaceIndicator.MarkerName);
        marker.transform.parent = marked.transform;
        marker.transform.position = new Vector3(-61, 36, 0);
        RaceGate left = MakeGate(3, new Vector3(-70, 30, 0));
        left.direction = RaceDirection.Left;
        RaceIndicator indicator = MakeIndicator();
        GameObject arrow = indicator.gameObject;
        yield return new WaitForSeconds(0.1f);
        string text = "indicator gates " + indicator.gates.Count + " first " + ((RaceGate)indicator.gates[0]).order +
                      " at " + V(arrow.transform.position) + " angle " + Mathf.Round(arrow.transform.eulerAngles.z);
        craft.rigidbody.velocity = new Vector3(1, 1, 0);
        marked.Check(craft);
        craft.rigidbody.velocity = Vector3.zero;
        yield return new WaitForSeconds(0.1f);
        text += "; next " + indicator.currentGate + " at " + V(arrow.transform.position) + " angle " +
                Mathf.Round(arrow.transform.eulerAngles.z);
        craft.rigidbody.velocity = new Vector3(1, 1, 0);
        up.Check(craft);
        craft.rigidbody.velocity = Vector3.zero;
        yield return new WaitForSeconds(0.1f);
        text += "; angle " + Mathf.Round(arrow.transform.eulerAngles.z);
        craft.rigidbody.velocity = new Vector3(-1, 1, 0);
        left.Check(craft);
        craft.rigidbody.velocity = Vector3.zero;
        Vector3 last = arrow.transform.position;
        yield return new WaitForSeconds(0.1f);
        GameObject finish = GameObject.Find("Effect(Clone)");
        text += "; done " + (arrow == null) + " finish " + (finish != null);
        if (finish != null)
        {
            text += " at " + (finish.transform.position == last) + " scale " + V(finish.transform.localScale);
            Destroy(finish);
        }
        Destroy(up.gameObject);
        Destroy(marked.gameObject);
        Destroy(left.gameObject);
        craft.rigidbody.velocity = Vector3.zero;
        yield return null;
        // A level without gates, in a fresh run (no earlier level left a count).
        RaceGate.gatesPassed = 0;
        arrow = MakeIndicator().gameObject;
        yield return new WaitForSeconds(0.1f);
        finish = GameObject.Find("Effect(Clone)");
        text += "; no gates: done " + (arrow == null) + " finish " + (finish != null) + " complete " +
                RaceGate.RaceCompleted(0);
        Destroy(finish);
        Debug.Log(text);
        yield return null;
    }

    static Victim MakeVictim(string name, Vector3 position, float floatHeight)
    {
        GameObject body = GameObject.CreatePrimitive(PrimitiveType.Sphere);
        body.name = name;
        body.tag = Tags.Victim;
        body.transform.position = position;
        Rigidbody rigid = (Rigidbody)body.AddComponent(typeof(Rigidbody));
        rigid.useGravity = false;
        Victim victim = (Victim)body.AddComponent(typeof(Victim));
        victim.floatHeight = floatHeight;
        return victim;
    }

    RescueZone MakeZone(string name, Vector3 position)
    {
        GameObject zone = GameObject.CreatePrimitive(PrimitiveType.Cube);
        zone.name = name;
        zone.transform.position = position;
        zone.transform.localScale = new Vector3(4, 4, 4);
        zone.collider.isTrigger = true;
        zone.renderer.material.color = new Color(0, 0, 1, 1);
        RescueZone rescue = (RescueZone)zone.AddComponent(typeof(RescueZone));
        rescue.rescueEffect = effectPrefab;
        return rescue;
    }

    static string ZoneState(RescueZone zone)
    {
        if (zone == null)
            return "gone";
        Color c = zone.renderer.material.color;
        return (zone.busy ? "busy " : "idle ") + (c.g == 1 ? "green" : c.b == 1 ? "blue" : "other");
    }

    static string VictimState(Victim victim)
    {
        return victim == null ? "gone" : victim.taken ? "taken" : "free";
    }

    // The copies of the effect prefab, active or not.
    static GameObject[] Effects()
    {
        ArrayList found = new ArrayList();
        foreach (Object o in Object.FindObjectsOfTypeAll(typeof(GameObject)))
            if (((GameObject)o).name == "Effect(Clone)")
                found.Add(o);
        return (GameObject[])found.ToArray(typeof(GameObject));
    }

    // A victim moved into a zone is taken at once and rescued a second later; one that leaves in time
    // is let go (the zone blue again) and can be rescued by another zone, counted once; of two
    // overlapping zones only one takes it; other objects only pass.
    IEnumerator Rescue()
    {
        LevelAttributes2D level = LevelAttributes2D.GetInstance();
        int before = level.achievedCount;

        RescueZone zone = MakeZone("zone A", new Vector3(-40, 60, 0));
        Victim victim = MakeVictim("victim A", new Vector3(-40, 70, 0), 1);
        GameObject passer = GameObject.CreatePrimitive(PrimitiveType.Sphere);
        passer.name = "passer";
        ((Rigidbody)passer.AddComponent(typeof(Rigidbody))).useGravity = false;
        passer.transform.position = new Vector3(-40, 60, 0);
        yield return new WaitForSeconds(0.2f);
        string text = "rescue passer: " + ZoneState(zone);
        Destroy(passer);
        victim.transform.position = new Vector3(-40, 60, 0);
        yield return new WaitForSeconds(0.3f);
        text += "; entered: " + ZoneState(zone) + " " + VictimState(victim) + " count " + (level.achievedCount - before);
        yield return new WaitForSeconds(1.0f);
        text += "; later: " + ZoneState(zone) + " " + VictimState(victim) + " count " + (level.achievedCount - before) +
                " effects " + Effects().Length;
        Debug.Log(text);

        RescueZone first = MakeZone("zone B", new Vector3(-60, 60, 0));
        RescueZone second = MakeZone("zone C", new Vector3(-80, 60, 0));
        victim = MakeVictim("victim B", new Vector3(-60, 70, 0), 1);
        yield return new WaitForSeconds(0.1f);
        victim.transform.position = new Vector3(-60, 60, 0);
        yield return new WaitForSeconds(0.3f);
        text = "rescue leaving: " + ZoneState(first) + " " + VictimState(victim);
        victim.transform.position = new Vector3(-70, 70, 0);
        yield return new WaitForSeconds(0.2f);
        text += "; left: " + ZoneState(first) + " " + VictimState(victim);
        victim.transform.position = new Vector3(-80, 60, 0);
        yield return new WaitForSeconds(1.5f);
        text += "; other zone: " + ZoneState(first) + " " + ZoneState(second) + " " + VictimState(victim) +
                " count " + (level.achievedCount - before);
        Debug.Log(text);

        RescueZone near = MakeZone("zone D", new Vector3(-100, 60, 0));
        RescueZone far = MakeZone("zone E", new Vector3(-101, 60, 0));
        victim = MakeVictim("victim C", new Vector3(-100, 70, 0), 1);
        yield return new WaitForSeconds(0.1f);
        victim.transform.position = new Vector3(-100.5f, 60, 0);
        yield return new WaitForSeconds(0.3f);
        int busy = (near.busy ? 1 : 0) + (far.busy ? 1 : 0);
        text = "rescue overlapping: busy " + busy;
        yield return new WaitForSeconds(1.0f);
        int gone = (near == null ? 1 : 0) + (far == null ? 1 : 0);
        int idle = (ZoneState(near) == "idle blue" ? 1 : 0) + (ZoneState(far) == "idle blue" ? 1 : 0);
        text += "; later gone " + gone + " idle " + idle + " " + VictimState(victim) + " count " +
                (level.achievedCount - before);
        Debug.Log(text);
        if (first != null)
            Destroy(first.gameObject);
        if (near != null)
            Destroy(near.gameObject);
        if (far != null)
            Destroy(far.gameObject);
        level.achievedCount = before;

        Victim a = MakeVictim("a", new Vector3(5, 90, 0), 1);
        Victim b = MakeVictim("b", new Vector3(-5, 90, 0), 1);
        IComparer byX = Victim.SortByX();
        text = "victims compare " + byX.Compare(a, b) + " " + byX.Compare(b, a) + " " + byX.Compare(a, a);
        try
        {
            byX.Compare(a, this);
            text += " no error";
        }
        catch (System.InvalidCastException)
        {
            text += " invalid cast";
        }
        Debug.Log(text);
        Destroy(a.gameObject);
        Destroy(b.gameObject);
        foreach (GameObject effect in Effects())
            Destroy(effect);
        yield return null;
    }

    // The lift through real bodies: a victim held 2 below the water with floatHeight 1 gains the speed
    // of 3 g a second upwards (gravity off, so the lift alone shows); a floater exactly at the top of its
    // band gains nothing; a floatHeight of 0 applies nothing and says so once.
    IEnumerator Floating()
    {
        Victim victim = MakeVictim("deep", new Vector3(-120, Victim.SeaLevel - 2, 0), 1);
        victim.buoyancyInterval = 1000;
        victim.waterLevel = 0;
        GameObject floating = GameObject.CreatePrimitive(PrimitiveType.Sphere);
        floating.transform.position = new Vector3(-130, 7, 0);
        ((Rigidbody)floating.AddComponent(typeof(Rigidbody))).useGravity = false;
        Floater floater = (Floater)floating.AddComponent(typeof(Floater));
        floater.waterLevel = 5;
        floater.floatHeight = 2;
        Victim flat = MakeVictim("flat", new Vector3(-140, 0, 0), 0);
        flat.buoyancyInterval = 0.02f;
        yield return new WaitForSeconds(0.2f);
        string text = "floating water " + victim.waterLevel;
        victim.rigidbody.velocity = Vector3.zero;
        victim.transform.position = new Vector3(-120, Victim.SeaLevel - 2, 0);
        victim.AppyBuoyancy();
        yield return new WaitForFixedUpdate();
        yield return new WaitForFixedUpdate();
        // One step of 0.02 s under a force of 3 x 9.81 on a body of mass 1.
        text += " victim " + Mathf.Round(victim.rigidbody.velocity.y * 1000) / 1000;
        text += " floater " + floater.rigidbody.velocity.y;
        text += " flat " + flat.rigidbody.velocity.y;
        Debug.Log(text);
        Destroy(victim.gameObject);
        Destroy(floating);
        yield return new WaitForSeconds(0.2f);
        Destroy(flat.gameObject);
        yield return null;
    }

    // The caster drops nothing while the craft's vertical speed is 0, then one inactive copy at once;
    // a switch node goes on OnDeath; the tester says it woke.
    IEnumerator Markers()
    {
        craft.rigidbody.isKinematic = true;
        craft.rigidbody.velocity = Vector3.zero;
        GameObject holder = new GameObject("caster");
        CollectableCaster caster = (CollectableCaster)holder.AddComponent(typeof(CollectableCaster));
        caster.collectablePrefab = effectPrefab;
        caster.castTimer = 0.05f;
        yield return new WaitForSeconds(0.3f);
        string text = "markers caster linked " + (caster.craft == craft) + " hovering " + Effects().Length + " timer " +
                      (caster.castTimer < 0);
        craft.rigidbody.isKinematic = false;
        craft.rigidbody.useGravity = false;
        craft.rigidbody.velocity = new Vector3(0, 0.5f, 0);
        yield return null;
        GameObject[] copies = Effects();
        bool inactive = true;
        foreach (GameObject copy in copies)
            inactive = inactive && !copy.active;
        text += " moving " + copies.Length + " inactive " + inactive + " timer " + caster.castTimer;
        Destroy(holder);

        GameObject node = new GameObject("node");
        node.AddComponent(typeof(SwitchNode));
        node.SendMessage("OnDeath");
        yield return null;
        text += " node " + (node == null ? "gone" : "kept");

        // A sign sleeps from its wake until it is told to fall; then it turns about z.
        GameObject sign = GameObject.CreatePrimitive(PrimitiveType.Cube);
        sign.transform.position = new Vector3(-150, 40, 0);
        Rigidbody signBody = (Rigidbody)sign.AddComponent(typeof(Rigidbody));
        signBody.useGravity = false;
        sign.AddComponent(typeof(RaceSign));
        yield return new WaitForFixedUpdate();
        text += " sign asleep " + signBody.IsSleeping();
        sign.SendMessage("Fall");
        yield return new WaitForFixedUpdate();
        yield return new WaitForFixedUpdate();
        text += " fallen " + signBody.IsSleeping() + " turning " + (signBody.angularVelocity.z > 0);
        new GameObject("tester").AddComponent(typeof(AnimationTester));
        Debug.Log(text);
    }
}
}
