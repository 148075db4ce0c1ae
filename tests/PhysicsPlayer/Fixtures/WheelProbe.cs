using QueltEngine;

namespace QueltPhysicsTest
{
// On the car the data builder wrote (a 100 kg box on four wheels, dropped from 2 m onto its own floor
// far from the other checks): in the air at the start; at rest each wheel carries a quarter of the
// weight; a motor speeds it up, then brakes stop it. A second car built here steers its front pair
// by 30 degrees while driven, a third by -30 (their wheels on child objects). A wheel without a rigid
// body has no shape.
public class WheelProbe : MonoBehaviour
{
    WheelCollider[] wheels;
    Rigidbody body;
    Rigidbody left, right;
    int phase;

    static Rigidbody Car(string name, Vector3 position)
    {
        GameObject car = new GameObject(name);
        car.transform.position = position;
        BoxCollider box = (BoxCollider)car.AddComponent(typeof(BoxCollider));
        box.size = new Vector3(2, 0.5f, 4);
        Rigidbody rigidbody = (Rigidbody)car.AddComponent(typeof(Rigidbody));
        rigidbody.mass = 100;
        for (int i = 0; i < 4; i++)
        {
            // One wheel per game object, on children of the body's object.
            GameObject hub = new GameObject(name + "Wheel" + i);
            hub.transform.parent = car.transform;
            hub.transform.localPosition = new Vector3(i < 2 ? -0.9f : 0.9f, 0, i % 2 == 0 ? -1.5f : 1.5f);
            WheelCollider wheel = (WheelCollider)hub.AddComponent(typeof(WheelCollider));
            wheel.center = new Vector3(0, -0.25f, 0);
            wheel.radius = 0.3f;
            wheel.suspensionDistance = 0.3f;
            JointSpring spring = new JointSpring();
            spring.spring = 8000;
            spring.damper = 800;
            spring.targetPosition = 0.5f;
            wheel.suspensionSpring = spring;
            wheel.mass = 10;
        }
        return rigidbody;
    }

    static string Forces(WheelCollider[] set, float quarter)
    {
        int hits = 0, near = 0;
        string ground = "none";
        foreach (WheelCollider wheel in set)
        {
            WheelHit hit;
            if (!wheel.GetGroundHit(out hit))
                continue;
            hits++;
            if (Mathf.Abs(hit.force - quarter) <= 0.05f * quarter)
                near++;
            ground = hit.collider != null ? hit.collider.name : "null";
        }
        return "hits=" + hits + " within5%=" + near + " ground=" + ground;
    }

    static void Drive(Rigidbody car, float torque, float steer)
    {
        WheelCollider[] set = car.GetComponentsInChildren<WheelCollider>();
        for (int i = 0; i < set.Length; i++)
        {
            set[i].motorTorque = torque;
            if (i % 2 == 1)
                set[i].steerAngle = steer;
        }
    }

    void Start()
    {
        wheels = GetComponents<WheelCollider>();
        body = GetComponent<Rigidbody>();
        WheelCollider first = wheels[0];
        WheelFrictionCurve curve = first.forwardFriction;
        Report.Log("wheel loaded count=" + wheels.Length + " radius=" + Report.F(first.radius) + " travel=" +
                   Report.F(first.suspensionDistance) + " spring=" + Report.F(first.suspensionSpring.spring) +
                   " mass=" + Report.F(first.mass) + " curve=" + curve.extremumSlip + "," + curve.extremumValue + "," +
                   curve.asymptoteSlip + "," + curve.asymptoteValue + "," + curve.stiffness);
        WheelHit untouched = new WheelHit();
        untouched.force = -7;
        bool airHit = first.GetGroundHit(out untouched);
        Report.Log("wheel air hit=" + airHit + " grounded=" + first.isGrounded + " record kept=" + (untouched.force == -7));

        // Refused values change nothing; steering reads back in degrees.
        first.brakeTorque = -1;
        first.steerAngle = 30;
        WheelFrictionCurve flat = curve;
        flat.asymptoteSlip = flat.extremumSlip;
        first.sidewaysFriction = flat;
        Report.Log("wheel refused brake=" + Report.F(first.brakeTorque) + " steer=" + Report.F(first.steerAngle) +
                   " sideways asymptote=" + first.sidewaysFriction.asymptoteSlip);
        first.steerAngle = 0;

        GameObject loose = new GameObject("LooseWheel");
        WheelCollider looseWheel = (WheelCollider)loose.AddComponent(typeof(WheelCollider));
        looseWheel.motorTorque = 5;
        Report.Log("wheel loose grounded=" + looseWheel.isGrounded + " rpm=" + Report.F(looseWheel.rpm) +
                   " motor=" + Report.F(looseWheel.motorTorque));

        left = Car("SteeredLeft", new Vector3(-25, 1, 580));
        right = Car("SteeredRight", new Vector3(5, 1, 580));
    }

    void Update()
    {
        float t = Time.time;
        if (phase == 0 && t >= 1.5f)
        {
            phase = 1;
            Report.Log("wheel rest " + Forces(wheels, body.mass * 9.81f / 4) + " grounded=" + wheels[0].isGrounded);
            Drive(body, 30, 0);
            Drive(left, 30, -30);
            Drive(right, 30, 30);
        }
        else if (phase == 1 && t >= 2.5f)
        {
            phase = 2;
            float rpm = wheels[0].rpm;
            Report.Log("wheel drive faster=" + (body.velocity.magnitude > 1) + " forward=" + (body.velocity.z > 1) +
                       " rpm>10=" + (rpm > 10) + " motor=" + Report.F(wheels[0].motorTorque));
            foreach (WheelCollider wheel in wheels)
            {
                wheel.motorTorque = 0;
                wheel.brakeTorque = 200;
            }
        }
        else if (phase == 2 && t >= 4.0f)
        {
            phase = 3;
            Report.Log("wheel brake stopped=" + (body.velocity.magnitude < 0.05f) + " brake=" + Report.F(wheels[0].brakeTorque));
            Vector3 leftHeading = left.transform.forward, rightHeading = right.transform.forward;
            Report.Log("wheel steer left=" + (leftHeading.x < -0.1f && left.velocity.x < -0.1f) +
                       " right=" + (rightHeading.x > 0.1f && right.velocity.x > 0.1f));
        }
    }
}
}
