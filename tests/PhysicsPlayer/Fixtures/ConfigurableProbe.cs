using QueltEngine;

namespace QueltPhysicsTest
{
// Configurable joints added at run time, far from the other checks: a slider tied to the world that
// may move only along world X and only 0.5 from where it started (angular motions locked), pushed
// along X under gravity, and a weightless block whose X position drive (spring 200, damper 30) pulls
// it to a target 1 along X, every other motion free. And the hook the data builder wrote, inactive and
// turned a quarter about Y, whose joint is configured in world space: only its twist (between -20 and
// 20) is free, about world Z as written and world X after a live axis edit, so a torque about world X
// and Z turns it only about X. Two weightless blocks free only along X within 0.1: one soft (spring
// 400, damper 40) pushed by 20 N, one hard with bounciness 1 sent at 1 m/s. Made at frame 101, after the joint checks (extra
// bodies in the world change how the solver's iterations go for the others), and reported at frame
// 128. Added by JointProbe.
public class ConfigurableProbe : MonoBehaviour
{
    const int kMadeFrame = 101;
    const int kReportFrame = 128;
    public GameObject hook;
    Rigidbody slider, driven, hookBody;
    Quaternion hookStart;
    float hookTwist, hookOther;
    Vector3 sliderStart, drivenStart;
    Quaternion drivenTurnStart;
    float sliderFarthest, sliderDrift, sliderTurn;
    Rigidbody soft, bouncy, worldDriven;
    Vector3 worldDrivenStart;
    Vector3 softStart;
    float bouncyBack;

    static Rigidbody Block(string name, Vector3 position, bool gravity)
    {
        GameObject block = GameObject.CreatePrimitive(PrimitiveType.Cube);
        block.name = name;
        block.transform.position = position;
        Rigidbody body = (Rigidbody)block.AddComponent(typeof(Rigidbody));
        body.useGravity = gravity;
        return body;
    }

    // A block free only along X within 0.1 of where it starts.
    static Rigidbody Railed(string name, Vector3 position, SoftJointLimit limit)
    {
        Rigidbody body = Block(name, position, false);
        ConfigurableJoint rail = (ConfigurableJoint)body.gameObject.AddComponent(typeof(ConfigurableJoint));
        rail.axis = new Vector3(1, 0, 0);
        rail.xMotion = ConfigurableJointMotion.Limited;
        rail.yMotion = ConfigurableJointMotion.Locked;
        rail.zMotion = ConfigurableJointMotion.Locked;
        rail.angularXMotion = ConfigurableJointMotion.Locked;
        rail.angularYMotion = ConfigurableJointMotion.Locked;
        rail.angularZMotion = ConfigurableJointMotion.Locked;
        limit.limit = 0.1f;
        rail.linearLimit = limit;
        return body;
    }

    // A joint whose X position drive (spring 200, damper 30) pulls the body to a target 1 along its axis X.
    static ConfigurableJoint PulledAlongX(Rigidbody body, bool worldSpace)
    {
        ConfigurableJoint pull = (ConfigurableJoint)body.gameObject.AddComponent(typeof(ConfigurableJoint));
        pull.configuredInWorldSpace = worldSpace;
        pull.axis = new Vector3(1, 0, 0);
        JointDrive drive = pull.xDrive;
        drive.mode = JointDriveMode.Position;
        drive.positionSpring = 200;
        drive.positionDamper = 30;
        pull.xDrive = drive;
        pull.targetPosition = new Vector3(1, 0, 0);
        return pull;
    }

    void Make()
    {
        ConfigurableJoint held = (ConfigurableJoint)hook.GetComponent(typeof(ConfigurableJoint));
        JointDrive slerp = held.slerpDrive;
        Report.Log("configurable loaded axis=" + Report.V(held.axis) + " motions=" + (int)held.xMotion + (int)held.yMotion +
                   (int)held.zMotion + (int)held.angularXMotion + (int)held.angularYMotion + (int)held.angularZMotion +
                   " twist=" + Report.F(held.lowAngularXLimit.limit) + "," + Report.F(held.highAngularXLimit.limit) +
                   " slerp=" + (int)slerp.mode + "," + Report.F(slerp.positionSpring) + "," + Report.F(slerp.positionDamper) + "," +
                   Report.F(slerp.maximumForce) + " projection=" + (int)held.projectionMode + "," + Report.F(held.projectionDistance) +
                   " world=" + held.configuredInWorldSpace);
        hook.active = true;
        // A live edit: the twist axis, written as world Z, becomes world X.
        held.axis = new Vector3(1, 0, 0);
        hookBody = hook.rigidbody;
        hookStart = hookBody.rotation;
        slider = Block("Slider", new Vector3(-300, 30, 40), true);
        sliderStart = slider.position;
        ConfigurableJoint rail = (ConfigurableJoint)slider.gameObject.AddComponent(typeof(ConfigurableJoint));
        JointDrive x = rail.xDrive;
        Report.Log("configurable added motions=" + (int)rail.xMotion + (int)rail.yMotion + (int)rail.zMotion +
                   (int)rail.angularXMotion + (int)rail.angularYMotion + (int)rail.angularZMotion +
                   " secondary=" + Report.V(rail.secondaryAxis) + " drive=" + (int)x.mode + "," + Report.F(x.positionSpring) +
                   " mode=" + (int)rail.rotationDriveMode + " projection=" + (int)rail.projectionMode + "," +
                   Report.F(rail.projectionDistance) + "," + Report.F(rail.projectionAngle) + " world=" + rail.configuredInWorldSpace);
        rail.axis = new Vector3(1, 0, 0);
        rail.secondaryAxis = new Vector3(0, 1, 0);
        rail.xMotion = ConfigurableJointMotion.Limited;
        rail.yMotion = ConfigurableJointMotion.Locked;
        rail.zMotion = ConfigurableJointMotion.Locked;
        rail.angularXMotion = ConfigurableJointMotion.Locked;
        rail.angularYMotion = ConfigurableJointMotion.Locked;
        rail.angularZMotion = ConfigurableJointMotion.Locked;
        SoftJointLimit limit = rail.linearLimit;
        limit.limit = 0.5f;
        rail.linearLimit = limit;
        Report.Log("configurable set motions=" + (int)rail.xMotion + (int)rail.yMotion + (int)rail.zMotion +
                   (int)rail.angularXMotion + (int)rail.angularYMotion + (int)rail.angularZMotion +
                   " limit=" + Report.F(rail.linearLimit.limit));

        driven = Block("Driven", new Vector3(-300, 30, 30), false);
        drivenStart = driven.position;
        drivenTurnStart = driven.rotation;
        ConfigurableJoint pull = PulledAlongX(driven, false);
        // And a slerp drive to a quarter turn about the frame's Y (world Y).
        pull.rotationDriveMode = RotationDriveMode.Slerp;
        JointDrive turnDrive = pull.slerpDrive;
        turnDrive.mode = JointDriveMode.Position;
        turnDrive.positionSpring = 20;
        turnDrive.positionDamper = 3;
        pull.slerpDrive = turnDrive;
        pull.targetRotation = Quaternion.AngleAxis(90, Vector3.up);
        Report.Log("configurable drive spring=" + Report.F(pull.xDrive.positionSpring) + " target=" + Report.V(pull.targetPosition));

        // The same drive configured in world space on a block turned a quarter about Y: the target
        // (1, 0, 0) is world X, and the block goes there (its body stays the kit joint's first actor).
        worldDriven = Block("WorldDriven", new Vector3(-300, 30, 70), false);
        worldDriven.rotation = Quaternion.AngleAxis(90, Vector3.up);
        worldDrivenStart = worldDriven.position;
        ConfigurableJoint worldPull = PulledAlongX(worldDriven, true);
        worldPull.angularXMotion = worldPull.angularYMotion = worldPull.angularZMotion = ConfigurableJointMotion.Locked;

        SoftJointLimit give = new SoftJointLimit();
        give.spring = 400;
        give.damper = 40;
        soft = Railed("Soft", new Vector3(-300, 30, 50), give);
        softStart = soft.position;
        SoftJointLimit bounce = new SoftJointLimit();
        bounce.bounciness = 1;
        bouncy = Railed("Bouncy", new Vector3(-300, 30, 60), bounce);
        bouncy.velocity = new Vector3(1, 0, 0);
    }

    void FixedUpdate()
    {
        if (slider == null)
            return;
        slider.AddForce(new Vector3(20, 0, 0));
        soft.AddForce(new Vector3(20, 0, 0));
        hookBody.AddTorque(new Vector3(5, 0, 5));
    }

    void Update()
    {
        if (Time.frameCount == kMadeFrame)
            Make();
        if (slider == null || Time.frameCount == kMadeFrame)
            return;
        Vector3 moved = slider.position - sliderStart;
        sliderFarthest = Mathf.Max(sliderFarthest, Mathf.Abs(moved.x));
        sliderDrift = Mathf.Max(sliderDrift, Mathf.Max(Mathf.Abs(moved.y), Mathf.Abs(moved.z)));
        sliderTurn = Mathf.Max(sliderTurn, Quaternion.Angle(slider.rotation, Quaternion.identity));
        bouncyBack = Mathf.Max(bouncyBack, -bouncy.velocity.x);
        // The turn since the start, in world axes.
        Quaternion turn = hookBody.rotation * Quaternion.Inverse(hookStart);
        hookTwist = Mathf.Max(hookTwist, Mathf.Abs(2 * Mathf.Atan2(turn.x, turn.w) * 57.29578f));
        hookOther = Mathf.Max(hookOther, Mathf.Abs(2 * Mathf.Atan2(Mathf.Sqrt(turn.y * turn.y + turn.z * turn.z), turn.w) * 57.29578f));
        if (Time.frameCount != kReportFrame)
            return;
        Report.Log("configurable slider farthest=" + Report.F(sliderFarthest) + " drift=" + Report.F(sliderDrift) +
                   " turn=" + Report.F(sliderTurn));
        Report.Log("configurable soft along=" + Report.F(soft.position.x - softStart.x) + " back=" + Report.F(bouncyBack));
        Quaternion last = hookBody.rotation * Quaternion.Inverse(hookStart);
        Report.Log("configurable hook twist=" + Report.F(hookTwist) + " last=" + Report.F(2 * Mathf.Atan2(last.x, last.w) * 57.29578f) +
                   " other=" + Report.F(hookOther) +
                   " gap=" + Report.F((hookBody.position - new Vector3(-300, 30, 20)).magnitude));
        Vector3 pulled = driven.position - drivenStart;
        Report.Log("configurable driven along=" + Report.F(Mathf.Abs(pulled.x)) + " across=" +
                   Report.F(Mathf.Max(Mathf.Abs(pulled.y), Mathf.Abs(pulled.z))) + " speed=" + Report.F(driven.velocity.magnitude));
        Vector3 worldPulled = worldDriven.position - worldDrivenStart;
        Report.Log("configurable world driven x=" + Report.F(worldPulled.x) + " across=" +
                   Report.F(Mathf.Max(Mathf.Abs(worldPulled.y), Mathf.Abs(worldPulled.z))));
        Quaternion turned = driven.rotation * Quaternion.Inverse(drivenTurnStart);
        Vector3 forward = turned * Vector3.forward;
        Report.Log("configurable slerp angle=" + Report.F(Quaternion.Angle(driven.rotation, drivenTurnStart)) +
                   " up=" + Report.F((turned * Vector3.up).y) + " spin=" + Report.F(driven.angularVelocity.magnitude) +
                   " forward=" + Report.V(forward));
    }
}
}
