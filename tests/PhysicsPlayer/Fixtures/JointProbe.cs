using QueltEngine;

namespace QueltPhysicsTest
{
// Logs the break its game object hears.
public class JointBreakLogger : MonoBehaviour
{
    public static int breaks;
    public static bool heardThisFrame;
    void OnJointBreak(float impulse)
    {
        breaks++;
        heardThisFrame = true;
        Report.Log("joint break impulse>0=" + (impulse > 0) + " still there=" + (GetComponent<FixedJoint>() != null));
    }
}

// Joints far from the other checks: the door the data builder wrote (a hinge with limits of 30
// degrees, pushed both ways), a motor, a joint that breaks, two bodies held by a fixed joint, and a
// hinge whose connected body is deactivated and then destroyed. Sits on the door.
public class JointProbe : MonoBehaviour
{
    const int kReportFrame = 100;
    HingeJoint door, motor, orphan;
    Rigidbody heldA, heldB;
    GameObject connected;
    float widest, worstError, startGap, worstGap;
    bool checkedGone;

    static Rigidbody Body(string name, Vector3 position, Vector3 scale, bool gravity)
    {
        GameObject block = GameObject.CreatePrimitive(PrimitiveType.Cube);
        block.name = name;
        block.transform.position = position;
        block.transform.localScale = scale;
        Rigidbody body = (Rigidbody)block.AddComponent(typeof(Rigidbody));
        body.useGravity = gravity;
        return body;
    }

    void Start()
    {
        door = GetComponent<HingeJoint>();
        JointLimits limits = door.limits;
        Report.Log("joint loaded limits=" + Report.F(limits.min) + "," + Report.F(limits.max) + " use=" + door.useLimits +
                   " axis=" + Report.V(door.axis) + " anchor=" + Report.V(door.anchor) + " body=" + (door.connectedBody == null ? "world" : "some"));

        Rigidbody wheel = Body("Wheel", new Vector3(-300, 10, 10), new Vector3(1, 1, 0.2f), false);
        motor = (HingeJoint)wheel.gameObject.AddComponent(typeof(HingeJoint));
        motor.anchor = Vector3.zero;
        motor.axis = new Vector3(0, 0, 1);
        JointMotor drive = motor.motor;
        drive.targetVelocity = 90;
        drive.force = 100;
        motor.motor = drive;
        motor.useMotor = true;

        Rigidbody weight = Body("Weight", new Vector3(-300, 10, 20), new Vector3(0.5f, 0.5f, 0.5f), true);
        weight.mass = 10;
        FixedJoint snap = (FixedJoint)weight.gameObject.AddComponent(typeof(FixedJoint));
        snap.breakForce = 5;
        weight.gameObject.AddComponent(typeof(JointBreakLogger));

        heldA = Body("HeldA", new Vector3(-300, 10, 30), new Vector3(0.5f, 0.5f, 0.5f), true);
        heldB = Body("HeldB", new Vector3(-299.4f, 10.3f, 30), new Vector3(0.5f, 0.5f, 0.5f), true);
        FixedJoint glue = (FixedJoint)heldB.gameObject.AddComponent(typeof(FixedJoint));
        glue.connectedBody = heldA;
        heldA.AddTorque(new Vector3(3, 5, 1), ForceMode.VelocityChange);
        startGap = (heldB.position - heldA.position).magnitude;

        Rigidbody swing = Body("Orphan", new Vector3(-300, 10, 40), new Vector3(0.5f, 0.5f, 0.5f), true);
        Rigidbody post = Body("Post", new Vector3(-300, 11, 40), new Vector3(0.5f, 0.5f, 0.5f), false);
        post.isKinematic = true;
        orphan = (HingeJoint)swing.gameObject.AddComponent(typeof(HingeJoint));
        orphan.connectedBody = post;
        connected = post.gameObject;
    }

    void FixedUpdate()
    {
        // Open the door one way, then the other.
        float push = Time.frameCount < 50 ? 4 : -4;
        rigidbody.AddTorque(new Vector3(0, push, 0));
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (JointBreakLogger.heardThisFrame && !checkedGone)
        {
            checkedGone = true;
            GameObject weight = GameObject.Find("Weight");
            Report.Log("joint gone before update=" + (weight != null && weight.GetComponent<FixedJoint>() == null));
        }
        Quaternion q = transform.rotation;
        float measured = 2 * Mathf.Atan2(q.y, q.w) * 57.29578f;
        widest = Mathf.Max(widest, Mathf.Abs(door.angle));
        worstError = Mathf.Max(worstError, Mathf.Abs(door.angle - measured));
        if (heldA != null)
            worstGap = Mathf.Max(worstGap, Mathf.Abs((heldB.position - heldA.position).magnitude - startGap));
        if (frame == 20 && connected != null)
            connected.active = false;
        if (frame == 30 && connected != null)
            Destroy(connected);
        if (frame != kReportFrame)
            return;
        Report.Log("joint door widest=" + Report.F(widest) + " error=" + Report.F(worstError) + " last=" + Report.F(door.angle));
        Report.Log("joint motor velocity=" + Report.F(motor.velocity));
        Report.Log("joint breaks=" + JointBreakLogger.breaks);
        Report.Log("joint fixed gap change=" + Report.F(worstGap));
        Report.Log("joint orphan alive=" + (orphan != null) + " angle=" + Report.F(orphan.angle));
    }
}
}
