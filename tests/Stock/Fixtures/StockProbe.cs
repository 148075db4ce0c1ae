using System;
using System.Collections.Generic;
using QueltEngine;

namespace QueltStockTest
{
// Every line the checks read: "stock: NAME=VALUE".
public static class Report
{
    public static void Log(string name, string value) { Debug.Log("stock: " + name + "=" + value); }
    public static void Log(string name, float value) { Log(name, F(value)); }
    public static void Log(string name, bool value) { Log(name, value ? "True" : "False"); }
    public static string F(float value) { return value.ToString("0.000"); }
    public static bool Finite(Vector3 v)
    {
        return !float.IsNaN(v.x) && !float.IsNaN(v.y) && !float.IsNaN(v.z) && !float.IsInfinity(v.x) &&
               !float.IsInfinity(v.y) && !float.IsInfinity(v.z);
    }
}

// Collects the messages a character motor sends its object, in order.
public class MotorWatcher : MonoBehaviour
{
    public List<string> heard = new List<string>();
    void OnMotorFell() { heard.Add("fell"); }
    void OnMotorLanded() { heard.Add("landed"); }
    void OnMotorJumped() { heard.Add("jumped"); }
    void OnMotorVelocitySet() { heard.Add("velocity"); }
    public string Heard() { return string.Join(",", heard.ToArray()); }
}

// Plays the motor cases step by step and logs what it measures. Time is counted in fixed steps of
// 0.02 s (its FixedUpdate) and in frames of 1/30 s (its Update); the keys come from the input file.
public class StockProbe : MonoBehaviour
{
    // The frame after which everything is logged.
    public int reportFrame = 330;

    CharacterMotor walker, jumper, ceilingJumper, slider, rider, turner, waller, pauser;
    Transform platform;
    int step, frame;

    // Walker: first-person input from the held w.
    float walkerTopSpeed, walkerLargestAcceleration, walkerLastSpeed = -1;
    int walkerAirStepsBeforeEdge;
    // Jumper: a tap at step 30, a held jump from step 150 to 300.
    float jumperGround, jumperTapTop = -1000, jumperHeldTop = -1000;
    // Ceiling jumper: a held jump from step 30.
    bool ceilingTouched, ceilingHeldAfterTouch = true, ceilingChecked;
    float ceilingGround, ceilingTop = -1000;
    // Slider.
    bool sliderSlid;
    float sliderStartY, sliderTopSpeed;
    // Rider and platform, from step 50 to 150 at 2 units a second along +x.
    float riderStartX, platformStartX;
    // Turner: the largest change of its yaw between frames.
    float turnerLastYaw, turnerLargestTurn;
    // Waller.
    bool wallerLeftGround;
    // Pauser.
    bool pauserFinite = true;

    static CharacterMotor Motor(string name)
    {
        GameObject found = GameObject.Find(name);
        return found != null ? found.GetComponent<CharacterMotor>() : null;
    }

    void Start()
    {
        walker = Motor("Walker");
        jumper = Motor("Jumper");
        ceilingJumper = Motor("CeilingJumper");
        slider = Motor("Slider");
        rider = Motor("Rider");
        turner = Motor("Turner");
        waller = Motor("Waller");
        pauser = Motor("Pauser");
        platform = GameObject.Find("Platform").transform;
        jumperGround = jumper.transform.position.y;
        ceilingGround = ceilingJumper.transform.position.y;
        sliderStartY = slider.transform.position.y;
        turnerLastYaw = turner.transform.eulerAngles.y;
        LogPureCases();
    }

    static float HorizontalSpeed(CharacterMotor motor)
    {
        Vector3 v = motor.movementSettings.currentVelocity;
        return new Vector3(v.x, 0, v.z).magnitude;
    }

    void FixedUpdate()
    {
        ++step;
        float dt = Time.deltaTime;

        // Walker, until it reaches the step's edge at z = 20.
        if (walker.transform.position.z < 19.0f)
        {
            float speed = HorizontalSpeed(walker);
            walkerTopSpeed = Mathf.Max(walkerTopSpeed, speed);
            if (walkerLastSpeed >= 0)
                walkerLargestAcceleration = Mathf.Max(walkerLargestAcceleration, Mathf.Abs(speed - walkerLastSpeed) / dt);
            walkerLastSpeed = speed;
            if (!walker.IsGrounded())
                ++walkerAirStepsBeforeEdge;
        }

        jumper.jumpInput = step == 30 || (step >= 150 && step < 300);
        float jumperHeight = jumper.transform.position.y - jumperGround;
        if (step < 150)
            jumperTapTop = Mathf.Max(jumperTapTop, jumperHeight);
        else
            jumperHeldTop = Mathf.Max(jumperHeldTop, jumperHeight);

        ceilingJumper.jumpInput = step >= 30 && step < 100;
        ceilingTop = Mathf.Max(ceilingTop, ceilingJumper.transform.position.y - ceilingGround);
        if (ceilingJumper.IsTouchingCeiling())
            ceilingTouched = true;
        else if (ceilingTouched && !ceilingChecked)
        {
            // The step after the touch: the rise was cut short, so the held boost is over.
            ceilingChecked = true;
            ceilingHeldAfterTouch = ceilingJumper.jumpSettings.jumpHeld;
        }

        if (slider.IsSliding())
            sliderSlid = true;
        if (step <= 50)
            sliderTopSpeed = Mathf.Max(sliderTopSpeed, HorizontalSpeed(slider));

        if (step == 50)
        {
            riderStartX = rider.transform.position.x;
            platformStartX = platform.position.x;
        }
        if (step > 50 && step <= 150)
            platform.rigidbody.MovePosition(platform.position + new Vector3(2 * dt, 0, 0));

        if (step >= 20)
            waller.moveInput = Vector3.forward;
        if (!waller.IsGrounded())
            wallerLeftGround = true;
    }

    void Update()
    {
        ++frame;
        pauser.moveInput = Vector3.right;
        // Frames 300 to 302 are paused; the pauser steps in Update, so it meets frames of no time.
        Time.timeScale = frame >= 300 && frame < 303 ? 0 : 1;
        if (!Report.Finite(pauser.movementSettings.currentVelocity) || !Report.Finite(pauser.transform.position))
            pauserFinite = false;

        float yaw = turner.transform.eulerAngles.y;
        turnerLargestTurn = Mathf.Max(turnerLargestTurn, Mathf.Abs(Mathf.DeltaAngle(turnerLastYaw, yaw)));
        turnerLastYaw = yaw;

        if (frame == reportFrame)
            LogMotorCases();
    }

    void LogMotorCases()
    {
        Report.Log("walker top speed", walkerTopSpeed);
        Report.Log("walker largest acceleration", walkerLargestAcceleration);
        Report.Log("walker air steps before the edge", walkerAirStepsBeforeEdge);
        Report.Log("walker heard", walker.GetComponent<MotorWatcher>().Heard());
        Report.Log("jumper tap height", jumperTapTop);
        Report.Log("jumper held height", jumperHeldTop);
        Report.Log("jumper heard", jumper.GetComponent<MotorWatcher>().Heard());
        Report.Log("ceiling touched", ceilingTouched);
        Report.Log("ceiling held after the touch", ceilingHeldAfterTouch);
        Report.Log("ceiling top height", ceilingTop);
        Report.Log("slider slid", sliderSlid);
        Report.Log("slider descent", sliderStartY - slider.transform.position.y);
        Report.Log("slider top speed", sliderTopSpeed);
        Report.Log("rider carried", rider.transform.position.x - riderStartX);
        Report.Log("platform moved", platform.position.x - platformStartX);
        Report.Log("rider heard", rider.GetComponent<MotorWatcher>().Heard());
        Report.Log("turner largest turn per frame", turnerLargestTurn);
        Report.Log("turner final yaw", Mathf.DeltaAngle(0, turner.transform.eulerAngles.y));
        Report.Log("waller left the ground", wallerLeftGround);
        Report.Log("waller heard", waller.GetComponent<MotorWatcher>().Heard());
        Report.Log("waller stopped before the wall", waller.transform.position.z < 4.0f);
        Report.Log("pauser finite", pauserFinite);
        Report.Log("pauser moved", pauser.transform.position.x - 240 > 1.0f);
    }

    // Cases of pure computation, played in Start.
    void LogPureCases()
    {
        CharacterMotor motor = walker;
        Vector3[] directions = { Vector3.right, Vector3.forward, Vector3.back, Vector3.zero };
        string[] names = { "sideways", "forward", "backward", "zero" };
        motor.movementSettings.forwardSpeedLimit = 12;
        motor.movementSettings.backwardSpeedLimit = 4;
        motor.movementSettings.sidewaysSpeedLimit = 6;
        for (int i = 0; i < directions.Length; i++)
            Report.Log("top speed " + names[i], motor.MaxSpeedInDirection(directions[i]));
        motor.movementSettings.forwardSpeedLimit = 10;
        motor.movementSettings.backwardSpeedLimit = 10;
        motor.movementSettings.sidewaysSpeedLimit = 10;
        Report.Log("jump speed of height 1", motor.CalculateJumpVerticalSpeed(1));

        Report.Log("shaped full diagonal", MotorInputShaping.Shape(new Vector3(1, 0, 1)).magnitude);
        Report.Log("shaped half deflection", MotorInputShaping.Shape(new Vector3(0.5f, 0, 0)).magnitude);

        PlatformInputController platformInput = turner.GetComponent<PlatformInputController>();
        Vector3 east = Vector3.right, north = Vector3.forward;
        Vector3 slightlyNorth = Quaternion.Euler(0, -10, 0) * east;
        Vector3[][] slerps = { new[] { east, east }, new[] { east, north }, new[] { east, north }, new[] { east, slightlyNorth } };
        float[] angles = { 0, 0, 30, 30 };
        string[] slerpNames = { "same direction no angle", "apart no angle", "apart by 90 turning 30", "apart by 10 turning 30" };
        for (int i = 0; i < slerps.Length; i++)
        {
            Vector3 turned = platformInput.ConstantSlerp(slerps[i][0], slerps[i][1], angles[i]);
            string value = Report.Finite(turned) ? Report.F(Vector3.Angle(slerps[i][0], turned)) + " to go " +
                                                       Report.F(Vector3.Angle(turned, slerps[i][1]))
                                                 : "not finite";
            Report.Log("constant slerp " + slerpNames[i], value);
        }
    }
}
}
