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
    }
}
}
