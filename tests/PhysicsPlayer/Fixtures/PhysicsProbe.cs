using System;
using QueltEngine;

// The scripts of the physics check (tests/PhysicsPlayer/physics.json). Each logs one line per result,
// marked "physics: ", which the test reads back from plovex's output.
namespace QueltPhysicsTest
{
public static class Report
{
    public static void Log(string text) { Debug.Log("physics: " + text); }
    public static string F(float value) { return value.ToString("0.000"); }
    public static string V(Vector3 v) { return F(v.x) + "," + F(v.y) + "," + F(v.z); }
}

// Logs every collision and trigger message its game object receives, seen from its side.
public class CollisionLogger : MonoBehaviour
{
    public string label = "unset";

    void OnCollisionEnter(Collision collision)
    {
        ContactPoint first = collision.contacts.Length > 0 ? collision.contacts[0] : new ContactPoint();
        Report.Log("enter " + label + " other=" + collision.gameObject.name +
                   " body=" + (collision.rigidbody != null ? collision.rigidbody.name : "none") +
                   " points=" + collision.contacts.Length +
                   " this=" + (first.thisCollider != null ? first.thisCollider.name : "none") +
                   " normalY=" + Report.F(first.normal.y) +
                   " relY=" + Report.F(collision.relativeVelocity.y));
    }
    void OnCollisionStay(Collision collision) { Report.Log("stay " + label + " other=" + collision.gameObject.name); }
    void OnCollisionExit(Collision collision) { Report.Log("exit " + label + " other=" + collision.gameObject.name); }
    void OnTriggerEnter(Collider other) { Report.Log("trigger enter " + label + " other=" + other.name); }
    void OnTriggerExit(Collider other) { Report.Log("trigger exit " + label + " other=" + other.name); }
}

// On the falling crate: reports where it rests once the level has run for a while, and whether an
// immediate destroy is refused inside a collision message.
public class CrateWatcher : MonoBehaviour
{
    int m_Frames;
    bool m_TriedDestroy;

    void OnCollisionEnter(Collision collision)
    {
        if (m_TriedDestroy)
            return;
        m_TriedDestroy = true;
        DestroyImmediate(collision.gameObject);
        Report.Log("after destroy attempt other alive=" + (collision.gameObject != null));
    }

    void Update()
    {
        if (++m_Frames == 120)
            Report.Log("rest y=" + Report.F(transform.position.y) + " sleeping=" + rigidbody.IsSleeping());
    }
}

// A gravity-free body pushed from Update with a relative velocity change; logs the velocity the next
// fixed step reads, for its own mass.
public class Pusher : MonoBehaviour
{
    int m_Frame;
    bool m_Pushed;

    void Update()
    {
        if (++m_Frame == 5)
        {
            rigidbody.AddRelativeForce(new Vector3(1, 0, 0), ForceMode.VelocityChange);
            m_Pushed = true;
        }
    }

    void FixedUpdate()
    {
        if (!m_Pushed)
            return;
        m_Pushed = false;
        Report.Log("pushed mass=" + Report.F(rigidbody.mass) + " velocity=" + Report.V(rigidbody.velocity));
    }
}

// Queries the scene once, after the first frame.
public class QueryProbe : MonoBehaviour
{
    int m_Frame;

    void Update()
    {
        if (++m_Frame != 2)
            return;
        RaycastHit hit;
        Vector3 top = new Vector3(5, 10, 0);
        Report.Log("ray all layers=" + (Physics.Raycast(top, Vector3.down, out hit) ? hit.collider.name : "miss") +
                   " distance=" + Report.F(hit.distance));
        Report.Log("ray layer 8=" + (Physics.Raycast(top, Vector3.down, out hit, 100, 1 << 8) ? hit.collider.name : "miss"));
        Report.Log("ray layer 0=" + (Physics.Raycast(top, Vector3.down, out hit, 100, 1) ? hit.collider.name : "miss"));
        Report.Log("ray layer 9=" + Physics.Raycast(top, Vector3.down, 100, 1 << 9));
        Report.Log("ray zero direction=" + Physics.Raycast(top, Vector3.zero));
        Report.Log("linecast=" + Physics.Linecast(top, new Vector3(5, -10, 0)));
        Report.Log("raycast all=" + Physics.RaycastAll(top, Vector3.down, 100).Length);
        Report.Log("sphere cast=" + (Physics.SphereCast(top, 0.25f, Vector3.down, out hit) ? hit.collider.name : "miss"));
        Report.Log("overlap=" + Physics.OverlapSphere(new Vector3(5, 0.5f, 0), 0.1f).Length);
        Report.Log("gravity=" + Report.V(Physics.gravity));
        // The data's matrix lists 4 rows: the rows it left out collide with everything.
        Report.Log("padded rows collide=" + !Physics.GetIgnoreLayerCollision(20, 31));
    }
}
}

namespace QueltPhysicsTest
{
// Reads and writes the scripts' physics classes on objects of its own and logs what they answer.
public class ApiProbe : MonoBehaviour
{
    public Rigidbody doomed;
    int m_Frame;

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 2)
            FirstFrame();
        else if (m_Frame == 4)
            AfterDestroy();
        else if (m_Frame == 40)
        {
            Transform floater = GameObject.Find("Floater").transform;
            Report.Log("constant force moved right=" + (floater.position.x > -9.9f) + " y=" + Report.F(floater.position.y));
        }
    }

    void FirstFrame()
    {
        PhysicMaterial ice = new PhysicMaterial("Ice");
        ice.dynamicFriction = 0.05f;
        ice.bounciness = 1.5f;
        ice.frictionCombine = PhysicMaterialCombine.Minimum;
        Report.Log("material name=" + ice.name + " dynamic=" + Report.F(ice.dynamicFriction) + " static=" +
                   Report.F(ice.staticFriction) + " bounce=" + Report.F(ice.bounciness) + " combine=" + ice.frictionCombine);

        GameObject box = GameObject.Find("ApiBox");
        BoxCollider collider = (BoxCollider)box.collider;
        collider.sharedMaterial = ice;
        PhysicMaterial own = collider.material;
        Report.Log("instanced name=" + own.name + " again same=" + (collider.material == own) +
                   " shared now=" + (collider.sharedMaterial == own));
        collider.extents = new Vector3(1, 2, 3);
        Report.Log("size=" + Report.V(collider.size) + " trigger=" + collider.isTrigger + " body=" + (collider.attachedRigidbody == null ? "none" : "some"));

        RaycastHit hit;
        bool hitOwn = collider.Raycast(new Ray(new Vector3(20, 1, 0), Vector3.left), out hit, 100);
        Report.Log("collider ray=" + hitOwn + " same=" + (hit.collider == collider) + " distance=" + Report.F(hit.distance) +
                   " bounds=" + Report.V(collider.bounds.extents));
        bool missed = collider.Raycast(new Ray(new Vector3(20, 50, 0), Vector3.left), out hit, 100);
        Report.Log("collider miss=" + missed + " null=" + (hit.collider == null));

        Rigidbody body = GameObject.Find("Floater").rigidbody;
        body.constraints = (RigidbodyConstraints)1;
        Report.Log("constraints=" + (int)body.constraints + " sweep zero=" + body.SweepTest(Vector3.zero, out hit) +
                   " sweep all zero=" + body.SweepTestAll(Vector3.zero).Length +
                   " ray all zero=" + Physics.RaycastAll(Vector3.zero, Vector3.zero).Length);
        Physics.penetrationPenaltyForce = 5;
        Report.Log("penalty=" + Report.F(Physics.penetrationPenaltyForce) + " solver=" + Physics.solverIterationCount);
        body.mass = 4;
        body.drag = 0.5f;
        Report.Log("mass=" + Report.F(body.mass) + " drag=" + Report.F(body.drag) + " gravity=" + body.useGravity +
                   " kinematic=" + body.isKinematic + " interpolation=" + body.interpolation);
        Destroy(doomed);
    }

    void AfterDestroy()
    {
        try
        {
            doomed.AddForce(Vector3.up);
            Report.Log("destroyed body: no exception");
        }
        catch (NullReferenceException)
        {
            Report.Log("destroyed body: NullReferenceException");
        }
        // A zero direction answers before the body is looked at; any other one needs the body.
        RaycastHit hit;
        string sweeps = "destroyed body sweeps: zero=" + doomed.SweepTest(Vector3.zero, out hit) +
                        " all zero=" + doomed.SweepTestAll(Vector3.zero).Length;
        try
        {
            doomed.SweepTest(Vector3.down, out hit);
            sweeps += " down: no exception";
        }
        catch (NullReferenceException)
        {
            sweeps += " down: NullReferenceException";
        }
        Report.Log(sweeps);
    }
}

// A gravity-free body carrying a sound, told to move at (0,0,-7): its source takes its position every
// frame, so a velocity made from the frame's motion (1 or 2 fixed steps per frame) would differ from
// the body's own.
public class Siren : MonoBehaviour
{
    void Start()
    {
        GetComponent<AudioSource>().velocityUpdateMode = AudioVelocityUpdateMode.EveryFrame;
        rigidbody.velocity = new Vector3(0, 0, -7);
    }
}

// Makes each ready-made shape and logs its name, component kinds in order, mesh name and how its
// collider fits the mesh; then adds colliders at run time to shapes whose renderer bounds are known.
public class PrimitiveProbe : MonoBehaviour
{
    static string Kinds(GameObject shape)
    {
        string kinds = "";
        foreach (Component component in shape.GetComponents<Component>())
            kinds += (kinds.Length > 0 ? "," : "") + component.GetType().Name;
        return kinds;
    }

    static string Fit(Collider collider)
    {
        if (collider is BoxCollider)
            return "box size=" + Report.V(((BoxCollider)collider).size) + " center=" + Report.V(((BoxCollider)collider).center);
        if (collider is SphereCollider)
            return "sphere radius=" + Report.F(((SphereCollider)collider).radius) + " center=" + Report.V(((SphereCollider)collider).center);
        if (collider is CapsuleCollider)
            return "capsule radius=" + Report.F(((CapsuleCollider)collider).radius) + " height=" +
                   Report.F(((CapsuleCollider)collider).height) + " center=" + Report.V(((CapsuleCollider)collider).center);
        if (collider is MeshCollider)
        {
            MeshCollider meshCollider = (MeshCollider)collider;
            return "mesh=" + (meshCollider.sharedMesh != null ? meshCollider.sharedMesh.name : "none") + " convex=" + meshCollider.convex;
        }
        return collider == null ? "none" : collider.GetType().Name;
    }

    void Start()
    {
        for (int type = -1; type <= 5; ++type)
        {
            GameObject shape = GameObject.CreatePrimitive((PrimitiveType)type);
            if (shape == null)
            {
                Report.Log("primitive " + type + " null");
                continue;
            }
            shape.transform.position = new Vector3(60 + 5 * type, 20, 0);
            MeshFilter filter = shape.GetComponent<MeshFilter>();
            Mesh mesh = filter != null ? filter.sharedMesh : null;
            Report.Log("primitive " + type + " " + shape.name + " active=" + shape.active + " " + Kinds(shape) +
                       " mesh=" + (mesh != null ? mesh.name + " bounds=" + Report.V(mesh.bounds.size) : "none") +
                       " " + Fit(shape.collider));
        }
        // Colliders added later fit the renderer's bounds of the tall capsule shape.
        GameObject tall = GameObject.CreatePrimitive(PrimitiveType.Capsule);
        tall.transform.position = new Vector3(100, 20, 0);
        Destroy(tall.collider);
        GameObject wide = GameObject.CreatePrimitive(PrimitiveType.Cylinder);
        wide.transform.position = new Vector3(110, 20, 0);
        Report.Log("added box " + Fit(tall.AddComponent<BoxCollider>()) + " added sphere " + Fit(wide.AddComponent<SphereCollider>()));
    }
}
}
