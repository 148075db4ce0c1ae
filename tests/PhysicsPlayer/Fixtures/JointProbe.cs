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
// hinge whose connected body is deactivated and then destroyed, the bob the data builder tied to the
// world by a spring joint with its distances swapped (min 1, max 0.5: the band 0.5..1, widened to
// 0.5..2 by a setter at frame 50) and pushed outwards, a spring joint added at run time, the limb the
// data builder wrote with out-of-range character-joint limits, and a chain of three links hung from
// the world by character joints (twist axis along each link) and pushed sideways. Sits on the door.
public class JointProbe : MonoBehaviour
{
    const int kReportFrame = 100;
    // The inactive hook the data builder wrote with a configurable joint (see ConfigurableProbe).
    public GameObject hook;
    HingeJoint door, motor, orphan;
    Rigidbody heldA, heldB;
    GameObject connected;
    float widest, worstError, startGap, worstGap;
    Rigidbody bob;
    SpringJoint bobSpring;
    Vector3 bobStart;
    float bobNearest = 10, bobFarthest, bobFarthestLater;
    Rigidbody[] links = new Rigidbody[3];
    Rigidbody meshBox, gemBody;
    float worstSwing, worstSocketGap;
    bool checkedGone;
    Rigidbody dropped;
    Vector3 droppedStart;
    Rigidbody[] rods = new Rigidbody[2];
    Rigidbody tethered, tetherPost;
    Vector3 tetheredStart;
    ConfigurableJoint tether;
    Rigidbody gridBox;
    MeshCollider mirrored;
    Mesh floorMeshShared;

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
        // The motor record crosses with its one-byte free-spin flag after the two floats.
        JointMotor idle = orphan.motor;
        idle.targetVelocity = -7;
        idle.force = 3;
        idle.freeSpin = true;
        orphan.motor = idle;
        JointMotor back = orphan.motor;
        Report.Log("joint idle motor velocity=" + Report.F(back.targetVelocity) + " force=" + Report.F(back.force) +
                   " freeSpin=" + back.freeSpin + " use=" + orphan.useMotor);

        bob = GameObject.Find("Bob").GetComponent<Rigidbody>();
        bobSpring = bob.GetComponent<SpringJoint>();
        bobStart = bob.position;
        Report.Log("joint spring loaded spring=" + Report.F(bobSpring.spring) + " damper=" + Report.F(bobSpring.damper) +
                   " min=" + Report.F(bobSpring.minDistance) + " max=" + Report.F(bobSpring.maxDistance));
        Rigidbody added = Body("Added", new Vector3(-300, 10, 70), new Vector3(1, 2, 1), false);
        SpringJoint fresh = (SpringJoint)added.gameObject.AddComponent(typeof(SpringJoint));
        Report.Log("joint spring added spring=" + Report.F(fresh.spring) + " damper=" + Report.F(fresh.damper) +
                   " min=" + Report.F(fresh.minDistance) + " max=" + Report.F(fresh.maxDistance) + " anchor=" + Report.V(fresh.anchor));
        fresh.spring = -1;
        fresh.damper = float.NaN;
        fresh.maxDistance = float.PositiveInfinity;
        CharacterJoint limb = GameObject.Find("Limb").GetComponent<CharacterJoint>();
        Report.Log("joint character loaded low=" + Report.F(limb.lowTwistLimit.limit) + "," + Report.F(limb.lowTwistLimit.bouncyness) +
                   " high=" + Report.F(limb.highTwistLimit.limit) + " swing1=" + Report.F(limb.swing1Limit.limit) +
                   " swing2=" + Report.F(limb.swing2Limit.limit) + " swingAxis=" + Report.V(limb.swingAxis));
        // Its rotation drive is never in the file: it must come with the defaults, not undefined values.
        JointDrive limbDrive = limb.rotationDrive;
        Report.Log("joint character loaded drive=" + Report.F(limbDrive.positionSpring) + "," + Report.F(limbDrive.positionDamper) +
                   "," + Report.F(limbDrive.maximumForce) + " spin=" + Report.V(limb.targetAngularVelocity));

        // A floor of two triangles, 10 x 10, as a mesh collider, and a box dropped on it.
        Mesh floorMesh = new Mesh();
        floorMesh.vertices = new Vector3[] { new Vector3(-5, 0, -5), new Vector3(5, 0, -5), new Vector3(5, 0, 5), new Vector3(-5, 0, 5) };
        floorMesh.triangles = new int[] { 0, 2, 1, 0, 3, 2 };
        floorMesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
        floorMesh.uv2 = new Vector2[] { new Vector2(0, 0), new Vector2(0.5f, 0), new Vector2(0.5f, 0.5f), new Vector2(0, 0.5f) };
        GameObject meshFloor = new GameObject("MeshFloor");
        meshFloor.transform.position = new Vector3(-300, 0, 120);
        MeshCollider floorCollider = (MeshCollider)meshFloor.AddComponent(typeof(MeshCollider));
        floorCollider.sharedMesh = floorMesh;
        // Lightmap coordinates go through the renderer's tiling and offset.
        Renderer floorRenderer = (Renderer)meshFloor.AddComponent(typeof(MeshRenderer));
        floorRenderer.lightmapTilingOffset = new Vector4(2, 2, 0.1f, 0.2f);
        meshBox = Body("MeshBox", new Vector3(-299, 2, 121), new Vector3(1, 1, 1), true);

        // A mesh of one triangle as a collider (the kit cooks it as two): rays from either side name
        // triangle 0.
        Mesh single = new Mesh();
        single.vertices = new Vector3[] { new Vector3(-1, 0, -1), new Vector3(-1, 0, 2), new Vector3(2, 0, -1) };
        single.triangles = new int[] { 0, 1, 2 };
        single.uv = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 0) };
        GameObject singleObject = new GameObject("SingleTriangle");
        singleObject.transform.position = new Vector3(-300, 0, 190);
        ((MeshCollider)singleObject.AddComponent(typeof(MeshCollider))).sharedMesh = single;

        // A unit cube of eight corners as a convex mesh collider on a body, dropped on a ready-made plane.
        GameObject plane = GameObject.CreatePrimitive(PrimitiveType.Plane);
        plane.transform.position = new Vector3(-300, 0, 170);
        Mesh cube = new Mesh();
        Vector3[] corners = new Vector3[8];
        for (int i = 0; i < 8; i++)
            corners[i] = new Vector3((i & 1) != 0 ? 0.5f : -0.5f, (i & 2) != 0 ? 0.5f : -0.5f, (i & 4) != 0 ? 0.5f : -0.5f);
        cube.vertices = corners;
        cube.triangles = new int[] { 0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5 };
        GameObject gem = new GameObject("Gem");
        gem.transform.position = new Vector3(-300, 2, 170);
        MeshCollider hull = (MeshCollider)gem.AddComponent(typeof(MeshCollider));
        hull.convex = true;
        hull.sharedMesh = cube;
        gemBody = (Rigidbody)gem.AddComponent(typeof(Rigidbody));

        // A body under gravity on a spring joint added at run time: made where it hangs (distance 0),
        // with the band 0..0.5, it drops to the band's end.
        dropped = Body("Dropped", new Vector3(-300, 10, 230), new Vector3(0.2f, 0.2f, 0.2f), true);
        dropped.gameObject.AddComponent(typeof(SpringJoint));
        droppedStart = dropped.position;

        // Rods hung out level from the world by character joints (the twist axis along the rod, the
        // swing axis up): the first droops under gravity against its swing-2 limit of 20 (swing 1 60),
        // the second against its swing-2 limit of 60 (swing 1 20).
        for (int i = 0; i < rods.Length; i++)
        {
            rods[i] = Body("Rod" + i, new Vector3(-299.5f, 10, 240 + 10 * i), new Vector3(1, 0.1f, 0.1f), true);
            CharacterJoint rodJoint = (CharacterJoint)rods[i].gameObject.AddComponent(typeof(CharacterJoint));
            rodJoint.anchor = new Vector3(-0.5f, 0, 0);
            rodJoint.axis = new Vector3(1, 0, 0);
            rodJoint.swingAxis = new Vector3(0, 1, 0);
            SoftJointLimit first = rodJoint.swing1Limit, second = rodJoint.swing2Limit;
            first.limit = i == 0 ? 60 : 20;
            second.limit = i == 0 ? 20 : 60;
            rodJoint.swing1Limit = first;
            rodJoint.swing2Limit = second;
        }

        // A weightless body held fast by a configurable joint to a kinematic post; the post is
        // deactivated at frame 20 and the joint's drive set at frame 25: it stays where it floats.
        tethered = Body("Tethered", new Vector3(-300, 10, 260), new Vector3(0.5f, 0.5f, 0.5f), false);
        tetherPost = Body("TetherPost", new Vector3(-300, 11, 260), new Vector3(0.5f, 0.5f, 0.5f), false);
        tetherPost.isKinematic = true;
        tether = (ConfigurableJoint)tethered.gameObject.AddComponent(typeof(ConfigurableJoint));
        tether.xMotion = tether.yMotion = tether.zMotion = ConfigurableJointMotion.Locked;
        tether.connectedBody = tetherPost;
        tetheredStart = tethered.position;

        // A unit box dropped turned 45 degrees onto a corner of a floor of 32 triangles (4 x 4 cells).
        Mesh grid = new Mesh();
        Vector3[] gridCorners = new Vector3[25];
        for (int i = 0; i <= 4; i++)
            for (int j = 0; j <= 4; j++)
                gridCorners[i * 5 + j] = new Vector3(-5 + 2.5f * i, 0, -5 + 2.5f * j);
        int[] gridTriangles = new int[96];
        for (int i = 0, t = 0; i < 4; i++)
            for (int j = 0; j < 4; j++, t += 6)
            {
                int a = i * 5 + j, b = a + 5;
                gridTriangles[t] = a; gridTriangles[t + 1] = a + 1; gridTriangles[t + 2] = b + 1;
                gridTriangles[t + 3] = a; gridTriangles[t + 4] = b + 1; gridTriangles[t + 5] = b;
            }
        grid.vertices = gridCorners;
        grid.triangles = gridTriangles;
        GameObject gridFloor = new GameObject("GridFloor");
        gridFloor.transform.position = new Vector3(-300, 0, 280);
        ((MeshCollider)gridFloor.AddComponent(typeof(MeshCollider))).sharedMesh = grid;
        gridBox = Body("GridBox", new Vector3(-300, 0.55f, 280), new Vector3(1, 1, 1), true);
        gridBox.rotation = Quaternion.AngleAxis(45, Vector3.up);

        // The two-triangle floor again, mirrored (scale -1 along X), given its mesh through the alias.
        GameObject mirror = new GameObject("MirroredFloor");
        mirror.transform.position = new Vector3(-300, 0, 300);
        mirror.transform.localScale = new Vector3(-1, 1, 1);
        mirrored = (MeshCollider)mirror.AddComponent(typeof(MeshCollider));
        mirrored.mesh = floorMesh;
        floorMeshShared = floorMesh;

        for (int i = 0; i < links.Length; i++)
        {
            links[i] = Body("Link" + i, new Vector3(-300, 19.5f - i, 80), new Vector3(0.2f, 1, 0.2f), true);
            CharacterJoint link = (CharacterJoint)links[i].gameObject.AddComponent(typeof(CharacterJoint));
            if (i == 0)
            {
                JointDrive rotation = link.rotationDrive;
                Report.Log("joint character added low=" + Report.F(link.lowTwistLimit.limit) + " high=" + Report.F(link.highTwistLimit.limit) +
                           " swing1=" + Report.F(link.swing1Limit.limit) + " swing2=" + Report.F(link.swing2Limit.limit) +
                           " drive=" + Report.F(rotation.positionSpring) + "," + Report.F(rotation.positionDamper) + "," + Report.F(rotation.maximumForce) +
                           " anchor=" + Report.V(link.anchor) + " target=" + Report.F(Quaternion.Angle(link.targetRotation, links[i].rotation)));
            }
            link.axis = new Vector3(0, 1, 0);
            link.swingAxis = new Vector3(1, 0, 0);
            if (i > 0)
                link.connectedBody = links[i - 1];
        }
        ConfigurableProbe configurable = (ConfigurableProbe)new GameObject("ConfigurableProbe").AddComponent(typeof(ConfigurableProbe));
        configurable.hook = hook;
        Report.Log("joint spring refused spring=" + Report.F(fresh.spring) + " damper=" + Report.F(fresh.damper) +
                   " max=" + Report.F(fresh.maxDistance));
    }

    void FixedUpdate()
    {
        // Open the door one way, then the other.
        float push = Time.frameCount < 50 ? 4 : -4;
        rigidbody.AddTorque(new Vector3(0, push, 0));
        // The chain's end is pushed along Z (swing 1, about X, up to 40 at each joint) and a little
        // along X.
        links[2].AddForce(new Vector3(1, 0, 10));
        // The weightless bob is pushed along X: out to the band's far end.
        bob.AddForce(new Vector3(5, 0, 0));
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
        float hang = (bob.position - bobStart).magnitude;
        if (frame > 10 && frame < 50)
        {
            bobNearest = Mathf.Min(bobNearest, hang);
            bobFarthest = Mathf.Max(bobFarthest, hang);
        }
        if (frame == 50)
            bobSpring.minDistance = 2;
        if (frame > 50)
            bobFarthestLater = Mathf.Max(bobFarthestLater, hang);
        for (int i = 0; i < links.Length; i++)
        {
            Quaternion parent = i == 0 ? Quaternion.identity : links[i - 1].rotation;
            Vector3 along = Quaternion.Inverse(parent) * links[i].rotation * Vector3.up;
            // The whole swing away from the parent's axis (any twist leaves it alone).
            worstSwing = Mathf.Max(worstSwing, Mathf.Acos(Mathf.Min(1, along.y)) * 57.29578f);
            Vector3 top = links[i].position + links[i].rotation * new Vector3(0, 0.5f, 0);
            Vector3 socket = i == 0 ? new Vector3(-300, 20, 80) : links[i - 1].position + links[i - 1].rotation * new Vector3(0, -0.5f, 0);
            worstSocketGap = Mathf.Max(worstSocketGap, (top - socket).magnitude);
        }
        if (frame == 20 && connected != null)
            connected.active = false;
        if (frame == 20)
            tetherPost.gameObject.active = false;
        if (frame == 25)
        {
            JointDrive drive = tether.xDrive;
            drive.positionSpring = 10;
            tether.xDrive = drive;
        }
        if (frame == 30 && connected != null)
            Destroy(connected);
        if (frame != kReportFrame)
            return;
        Report.Log("joint door widest=" + Report.F(widest) + " error=" + Report.F(worstError) + " last=" + Report.F(door.angle));
        Report.Log("joint motor velocity=" + Report.F(motor.velocity));
        Report.Log("joint breaks=" + JointBreakLogger.breaks);
        Report.Log("joint fixed gap change=" + Report.F(worstGap));
        Report.Log("joint spring nearest=" + Report.F(bobNearest) + " farthest=" + Report.F(bobFarthest) +
                   " widened=" + Report.F(bobFarthestLater) + " last=" + Report.F((bob.position - bobStart).magnitude));
        RaycastHit floorHit;
        bool hitFloor = Physics.Raycast(new Vector3(-297, 5, 119), Vector3.down, out floorHit, 10);
        Report.Log("mesh floor box y=" + Report.F(meshBox.position.y) + " hit=" + hitFloor + " triangle=" + floorHit.triangleIndex +
                   " barycentric=" + Report.V(floorHit.barycentricCoordinate) + " collider=" + (hitFloor ? floorHit.collider.name : "none") +
                   " uv=" + Report.F(floorHit.textureCoord.x) + "," + Report.F(floorHit.textureCoord.y) +
                   " uv2=" + Report.F(floorHit.textureCoord2.x) + "," + Report.F(floorHit.textureCoord2.y) +
                   " lightmap=" + Report.F(floorHit.lightmapCoord.x) + "," + Report.F(floorHit.lightmapCoord.y));
        RaycastHit boxHit;
        bool hitBox = meshBox.GetComponent<Collider>().Raycast(new Ray(meshBox.position + Vector3.up * 3, Vector3.down), out boxHit, 10);
        Report.Log("mesh box uv hit=" + hitBox + " uv=" + Report.F(boxHit.textureCoord.x) + "," + Report.F(boxHit.textureCoord.y) +
                   " lightmap=" + Report.F(boxHit.lightmapCoord.x) + "," + Report.F(boxHit.lightmapCoord.y));
        RaycastHit builtHit;
        bool hitBuilt = Physics.Raycast(new Vector3(-298, 5, 141), Vector3.down, out builtHit, 10);
        Report.Log("mesh built floor hit=" + hitBuilt + " collider=" + (hitBuilt ? builtHit.collider.name : "none") +
                   " distance=" + Report.F(builtHit.distance));
        Report.Log("mesh built uv=" + Report.F(builtHit.textureCoord.x) + "," + Report.F(builtHit.textureCoord.y) +
                   " lightmap=" + Report.F(builtHit.lightmapCoord.x) + "," + Report.F(builtHit.lightmapCoord.y));
        RaycastHit above, below;
        bool hitAbove = Physics.Raycast(new Vector3(-300, 3, 190), Vector3.down, out above, 10);
        bool hitBelow = Physics.Raycast(new Vector3(-300, -3, 190), Vector3.up, out below, 10);
        Report.Log("mesh single above=" + hitAbove + " triangle=" + above.triangleIndex + " uv=" + Report.F(above.textureCoord.x) + "," +
                   Report.F(above.textureCoord.y) + " below=" + hitBelow + " triangle=" + below.triangleIndex + " uv=" +
                   Report.F(below.textureCoord.x) + "," + Report.F(below.textureCoord.y));
        RaycastHit gemHit;
        bool hitGem = Physics.Raycast(new Vector3(-300, 5, 170), Vector3.down, out gemHit, 10);
        Report.Log("mesh convex y=" + Report.F(gemBody.position.y) + " hit=" + (hitGem ? gemHit.collider.name : "none") +
                   " top=" + Report.F(gemHit.point.y) + " convex=" + gemBody.GetComponent<MeshCollider>().convex);
        GameObject stilts = GameObject.Find("Stilts");
        RaycastCollider ray = stilts.GetComponent<RaycastCollider>();
        Report.Log("ray stilts height=" + Report.F(stilts.transform.position.y - 0.1f) + " length=" + Report.F(ray.length) +
                   " center=" + Report.V(ray.center) + " sleeping=" + stilts.GetComponent<Rigidbody>().IsSleeping());
        Report.Log("joint character swing=" + Report.F(worstSwing) + " gap=" + Report.F(worstSocketGap));
        Report.Log("joint orphan alive=" + (orphan != null) + " angle=" + Report.F(orphan.angle));
        Report.Log("joint spring zero drop=" + Report.F((dropped.position - droppedStart).magnitude));
        for (int i = 0; i < rods.Length; i++)
        {
            Vector3 along = rods[i].rotation * Vector3.right;
            Report.Log("joint rod" + i + " droop=" + Report.F(Mathf.Atan2(-along.y, along.x) * 57.29578f) +
                       " sideways=" + Report.F(Mathf.Atan2(along.z, along.x) * 57.29578f));
        }
        Report.Log("joint tethered moved=" + Report.F((tethered.position - tetheredStart).magnitude));
        Report.Log("mesh grid box y=" + Report.F(gridBox.position.y) + " speed=" + Report.F(gridBox.velocity.magnitude) +
                   " spin=" + Report.F(gridBox.angularVelocity.magnitude));
        // (4, -3) from the mirrored floor's centre in its own axes: the first triangle's corners 0, 2, 1
        // weighted 0.1, 0.2, 0.7.
        RaycastHit mirrorHit;
        bool hitMirror = Physics.Raycast(new Vector3(-304, 5, 297), Vector3.down, out mirrorHit, 10);
        Report.Log("mesh mirrored hit=" + hitMirror + " triangle=" + mirrorHit.triangleIndex + " barycentric=" +
                   Report.V(mirrorHit.barycentricCoordinate) + " uv=" + Report.F(mirrorHit.textureCoord.x) + "," +
                   Report.F(mirrorHit.textureCoord.y) + " mesh=" + (mirrored.mesh == floorMeshShared) +
                   " shared=" + (mirrored.sharedMesh == floorMeshShared));
    }
}
}
