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

    CharacterMotor walker, jumper, ceilingJumper, slider, rider, turner, waller, pauser, shortPress, longPress, clinger, braker;
    Transform platform, clingPlatform;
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
    // Standers on ramps of 30 and 40 degrees: settled by step 60, watched for the 40 steps after.
    CharacterMotor[] standers;
    Vector3[] standerSettled = new Vector3[2];
    // Rider and platform, from step 50 to 150 at 2 units a second along +x.
    float riderStartX, platformStartX;
    // Turner: the largest change of its yaw between frames.
    float turnerLastYaw, turnerLargestTurn;
    // Waller.
    bool wallerLeftGround;
    // Pauser.
    bool pauserFinite = true;
    // Braker: walks until step 100, brakes without input control, is thrown at step 200.
    float brakerLastSpeed = -1, brakerLargestBraking, brakerStoppedSpeed = -1, brakerAirLow = 1000, brakerAirHigh = -1;
    // The fastest fall of the slider, which leaves its slope and falls on.
    float sliderFastestFall;
    // Jumper at rest before its tap.
    float jumperRestSpeed = -1;
    bool jumperRestGrounded;
    // Presses made in the air, held from then on.
    bool shortPressed, longPressed;
    // Clinger and its platform over steps 50 to 150; a jump at step 80.
    float clingerStartX, clingPlatformStartX;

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
        standers = new CharacterMotor[] {Motor("Stander30"), Motor("Stander40")};
        rider = Motor("Rider");
        turner = Motor("Turner");
        waller = Motor("Waller");
        pauser = Motor("Pauser");
        shortPress = Motor("ShortPress");
        longPress = Motor("LongPress");
        clinger = Motor("Clinger");
        braker = Motor("Braker");
        platform = GameObject.Find("Platform").transform;
        clingPlatform = GameObject.Find("ClingPlatform").transform;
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

        if (step == 29)
        {
            jumperRestSpeed = HorizontalSpeed(jumper);
            jumperRestGrounded = jumper.IsGrounded();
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
        sliderFastestFall = Mathf.Max(sliderFastestFall, -slider.movementSettings.currentVelocity.y);
        if (step <= 50)
            sliderTopSpeed = Mathf.Max(sliderTopSpeed, HorizontalSpeed(slider));

        for (int i = 0; i < standers.Length; ++i)
        {
            if (step == 60)
                standerSettled[i] = standers[i].transform.position;
            if (step == 100)
            {
                string name = "stander " + (i == 0 ? "30" : "40");
                Report.Log(name + " drift", (standers[i].transform.position - standerSettled[i]).magnitude);
                Report.Log(name + " grounded", standers[i].IsGrounded());
                Report.Log(name + " sliding", standers[i].IsSliding());
            }
        }

        if (step == 50)
        {
            riderStartX = rider.transform.position.x;
            platformStartX = platform.position.x;
        }
        if (step > 50 && step <= 150)
            platform.rigidbody.MovePosition(platform.position + new Vector3(2 * dt, 0, 0));

        // The floor's top is at 0; falling from 2 at g = 10 it lands about 0.63 s after it starts.
        if (shortPress.transform.position.y < 0.6f && shortPress.movementSettings.currentVelocity.y < 0)
            shortPressed = true;
        if (longPress.transform.position.y < 1.9f && longPress.movementSettings.currentVelocity.y < 0)
            longPressed = true;
        shortPress.jumpInput = shortPressed;
        longPress.jumpInput = longPressed;

        if (step == 50)
        {
            clingerStartX = clinger.transform.position.x;
            clingPlatformStartX = clingPlatform.position.x;
        }
        if (step > 50 && step <= 150)
            clingPlatform.rigidbody.MovePosition(clingPlatform.position + new Vector3(2 * dt, 0, 0));
        clinger.jumpInput = step == 80;

        braker.moveInput = step < 100 ? Vector3.forward : Vector3.zero;
        if (step == 100)
            braker.SetControllable(false);
        if (step > 100 && step <= 150)
        {
            float speed = HorizontalSpeed(braker);
            brakerLargestBraking = Mathf.Max(brakerLargestBraking, (brakerLastSpeed - speed) / dt);
            brakerLastSpeed = speed;
            brakerStoppedSpeed = speed;
        }
        else if (step == 100)
            brakerLastSpeed = HorizontalSpeed(braker);
        if (step == 200)
            braker.SetVelocity(new Vector3(0, 5, 5));
        if (step > 200 && !braker.IsGrounded())
        {
            brakerAirLow = Mathf.Min(brakerAirLow, HorizontalSpeed(braker));
            brakerAirHigh = Mathf.Max(brakerAirHigh, HorizontalSpeed(braker));
        }

        if (step >= 20)
            waller.moveInput = Vector3.forward;
        if (!waller.IsGrounded())
            wallerLeftGround = true;
    }

    void Update()
    {
        ++frame;
        pauser.moveInput = Vector3.forward;
        // Frames 300 to 302 are paused; the pauser steps in Update, so it meets frames of no time.
        Time.timeScale = frame >= 300 && frame < 303 ? 0 : 1;
        if (!Report.Finite(pauser.movementSettings.currentVelocity) || !Report.Finite(pauser.transform.position))
            pauserFinite = false;

        float yaw = turner.transform.eulerAngles.y;
        turnerLargestTurn = Mathf.Max(turnerLargestTurn, Mathf.Abs(Mathf.DeltaAngle(turnerLastYaw, yaw)));
        turnerLastYaw = yaw;

        if (frame == 1)
        {
            BuildOverLimitGroup();
            StartCoroutine(CompareCombinedPicture());
        }
        if (frame == 4)
            ((CombineChildren)GameObject.Find("Group").GetComponent(typeof(CombineChildren))).enabled = true;
        if (frame == 6)
            LogCombinedGroups();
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
        Report.Log("turner heard", turner.GetComponent<MotorWatcher>().Heard());
        Report.Log("turner on the step", turner.transform.position.z > 31 && turner.transform.position.y > 0.15f);
        Report.Log("waller left the ground", wallerLeftGround);
        Report.Log("waller heard", waller.GetComponent<MotorWatcher>().Heard());
        Report.Log("waller stopped before the wall", waller.transform.position.z < 4.0f);
        Report.Log("short press heard", shortPress.GetComponent<MotorWatcher>().Heard());
        Report.Log("long press heard", longPress.GetComponent<MotorWatcher>().Heard());
        Report.Log("clinger carried", clinger.transform.position.x - clingerStartX);
        Report.Log("cling platform moved", clingPlatform.position.x - clingPlatformStartX);
        Report.Log("clinger heard", clinger.GetComponent<MotorWatcher>().Heard());
        Report.Log("main camera stayed", Camera.main.transform.position == new Vector3(0, 5, -20));
        Report.Log("plain hero walked", GameObject.Find("PlainHero").transform.position.z > 5);
        Report.Log("braker largest braking", brakerLargestBraking);
        Report.Log("braker speed after braking", brakerStoppedSpeed);
        Report.Log("braker uncontrolled air speed", Report.F(brakerAirLow) + " to " + Report.F(brakerAirHigh));
        Report.Log("braker heard", braker.GetComponent<MotorWatcher>().Heard());
        Report.Log("slider fastest fall", sliderFastestFall);
        Report.Log("jumper resting speed", jumperRestSpeed);
        Report.Log("jumper resting grounded", jumperRestGrounded);
        Report.Log("pauser finite", pauserFinite);
        Report.Log("pauser moved", pauser.transform.position.x - 240 > 1.0f);
    }

    static Color[] Screenshot()
    {
        Texture2D picture = new Texture2D(Screen.width, Screen.height, TextureFormat.RGB24, false);
        picture.ReadPixels(new Rect(0, 0, Screen.width, Screen.height), 0, 0, false);
        return picture.GetPixels();
    }

    // The frame of the six children (frame 3) against that of the two combined meshes (frame 8).
    System.Collections.IEnumerator CompareCombinedPicture()
    {
        while (frame < 3)
            yield return null;
        yield return new WaitForEndOfFrame();
        Color[] before = Screenshot();
        while (frame < 8)
            yield return null;
        yield return new WaitForEndOfFrame();
        Color[] after = Screenshot();
        int differing = 0, red = 0, blue = 0;
        for (int i = 0; i < before.Length && i < after.Length; i++)
        {
            Color a = before[i], b = after[i];
            if (Mathf.Abs(a.r - b.r) > 0.05f || Mathf.Abs(a.g - b.g) > 0.05f || Mathf.Abs(a.b - b.b) > 0.05f)
                ++differing;
            if (a.r > 0.9f && a.g < 0.1f && a.b < 0.1f)
                ++red;
            if (a.b > 0.9f && a.r < 0.1f && a.g < 0.1f)
                ++blue;
        }
        Report.Log("combined picture differing pixels", differing);
        Report.Log("combined picture red and blue", red > 100 && blue > 100);
    }

    // Three children of 25000 vertices each under one material: more than one mesh takes.
    void BuildOverLimitGroup()
    {
        Material red = GameObject.Find("Piece 0").renderer.sharedMaterial;
        GameObject group = new GameObject("OverLimitGroup");
        group.transform.position = new Vector3(460, 1, 10);
        Vector3[] vertices = new Vector3[25000];
        int[] triangles = new int[24999];
        for (int i = 0; i < vertices.Length; i++)
            vertices[i] = new Vector3(i % 100 * 0.01f, i / 100 * 0.01f, 0);
        for (int i = 0; i < triangles.Length; i++)
            triangles[i] = i;
        for (int c = 0; c < 3; c++)
        {
            GameObject child = new GameObject("Big " + c);
            child.transform.parent = group.transform;
            child.transform.localPosition = Vector3.zero;
            Mesh mesh = new Mesh();
            mesh.vertices = vertices;
            mesh.triangles = triangles;
            ((MeshFilter)child.AddComponent(typeof(MeshFilter))).sharedMesh = mesh;
            child.AddComponent("MeshRenderer");
            child.renderer.sharedMaterial = red;
        }
        group.AddComponent<CombineChildren>();
    }

    static string Describe(Transform combined)
    {
        Mesh mesh = combined.GetComponent<MeshFilter>().sharedMesh;
        return combined.renderer.sharedMaterial.name + " vertices " + mesh.vertexCount + " strip " +
               mesh.GetTriangleStrip(0).Length + " triangles " + mesh.GetTriangles(0).Length + " normals " +
               mesh.normals.Length + " uv1 " + mesh.uv1.Length;
    }

    static void LogGroup(string label, string name)
    {
        Transform group = GameObject.Find(name).transform;
        List<string> combined = new List<string>();
        int drawn = 0;
        foreach (Renderer r in group.GetComponentsInChildren<Renderer>())
            if (r.enabled)
                ++drawn;
        for (int i = 0; i < group.childCount; i++)
            if (group.GetChild(i).name == StockNames.CombinedChildName)
                combined.Add(Describe(group.GetChild(i)));
        combined.Sort();
        Report.Log(label + " combined children", string.Join("; ", combined.ToArray()));
        Report.Log(label + " renderers drawing", drawn);
        if (group.GetComponent<MeshFilter>() != null && group.renderer != null)
            Report.Log(label + " own mesh", Describe(group));
    }

    void LogCombinedGroups()
    {
        LogGroup("group", "Group");
        LogGroup("edge group", "EdgeGroup");
        Report.Log("edge group disabled child still off", !GameObject.Find("Edge 0").renderer.enabled);
        LogGroup("over limit group", "OverLimitGroup");
        LogCombineCases();
    }

    static MeshCombineUtility.MeshInstance Piece(Mesh mesh, Matrix4x4 placement)
    {
        MeshCombineUtility.MeshInstance piece = new MeshCombineUtility.MeshInstance();
        piece.sourceMesh = mesh;
        piece.placement = placement;
        return piece;
    }

    // MeshCombineUtility.Combine on the strip meshes of the scene and a mesh of a triangle list.
    void LogCombineCases()
    {
        Mesh quad = GameObject.Find("Piece 0").GetComponent<MeshFilter>().sharedMesh;
        Mesh five = GameObject.Find("Piece 1").GetComponent<MeshFilter>().sharedMesh;
        Mesh list = new Mesh();
        list.vertices = new[] { Vector3.zero, Vector3.up, Vector3.right };
        list.triangles = new[] { 0, 1, 2 };
        Matrix4x4 one = Matrix4x4.identity;
        Matrix4x4 stretched = Matrix4x4.TRS(Vector3.zero, Quaternion.Euler(0, 30, 0), new Vector3(3, 1, 1));
        Mesh[][] cases = { new[] { quad, five }, new[] { five, quad }, new[] { quad, list }, new[] { quad, null } };
        string[] names = { "4 then 5", "5 then 4", "strip then list", "strip then none" };
        for (int i = 0; i < cases.Length; i++)
        {
            MeshCombineUtility.MeshInstance[] pieces = { Piece(cases[i][0], one), Piece(cases[i][1], stretched) };
            Mesh combined = MeshCombineUtility.Combine(pieces, true);
            string value = "vertices " + combined.vertexCount + " strip " + combined.GetTriangleStrip(0).Length +
                           " triangles " + combined.GetTriangles(0).Length;
            Report.Log("combine " + names[i], value);
        }
        Mesh normals = MeshCombineUtility.Combine(new[] { Piece(quad, stretched) }, false);
        Report.Log("combine stretched normal length", normals.normals[0].magnitude);
        Report.Log("combine stretched normal", Report.F(normals.normals[0].x) + "," + Report.F(normals.normals[0].z));
        Mesh noNormals = MeshCombineUtility.Combine(new[] { Piece(list, one), Piece(quad, one) }, false);
        Report.Log("combine missing normals", noNormals.normals[0].magnitude + " then " + noNormals.normals[3].magnitude);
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
        GameObject added = new GameObject("Motor added at run time");
        added.AddComponent(typeof(CharacterMotor));
        Report.Log("motor brings its controller", added.GetComponent<CharacterController>() != null);
        QueltEngine.Object.DestroyImmediate(added);

        Report.Log("shaped full diagonal", MotorInputShaping.Shape(new Vector3(1, 0, 1)).magnitude);
        Report.Log("shaped half deflection", MotorInputShaping.Shape(new Vector3(0.5f, 0, 0)).magnitude);

        ThirdPersonCamera follow = (ThirdPersonCamera)GameObject.Find("Hero").GetComponent(typeof(ThirdPersonCamera));
        float[][] angleCases = { new float[] { 350, 10 }, new float[] { -10, 10 }, new float[] { 10, 350 }, new float[] { 720, 90 } };
        foreach (float[] c in angleCases)
            Report.Log("angle distance " + c[0] + " " + c[1], follow.AngleDistance(c[0], c[1]));
        ThirdPersonController hero = (ThirdPersonController)GameObject.Find("Hero").GetComponent(typeof(ThirdPersonController));
        Report.Log("hero take-off speed of its height", hero.CalculateJumpVerticalSpeed(hero.takeOffHeight));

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
