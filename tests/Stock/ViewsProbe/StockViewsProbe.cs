using System;
using QueltEngine;

// The probe of the stock controls scene (tests/Stock/make_views_project.py): it reads the stock
// components at the frames where tests/Stock/views.txt has put its touches and tilts, moves the
// trigger walker, switches the rigs whose touches would disturb the others on and off, and logs one
// line per result, marked "stock: ", which the test reads back from plovex's output.
public static class StockReport
{
    public static void Log(string text) { Debug.Log("stock: " + text); }
    public static string F(float value) { return value.ToString("0.00"); }
    public static string V(Vector2 v) { return F(v.x) + "," + F(v.y); }
    public static string V(Vector3 v) { return F(v.x) + "," + F(v.y) + "," + F(v.z); }
    // An angle in -180..180, so that 359.99 and -0.01 read alike.
    public static string A(float degrees) { return F(Mathf.DeltaAngle(0, degrees)); }
}

// Counts the chained trigger messages its object receives.
public class TriggerCounter : MonoBehaviour
{
    public int received = 0;

    void DoActivateTrigger() { received++; }
}

// Logs the death message of the side-view level's death trigger.
public class DeathListener : MonoBehaviour
{
    void OnDeath() { StockReport.Log("death " + name); }
}

public class StockViewsProbe : MonoBehaviour
{
    public Joystick padA, padB, zone, flatPad, sparePad;
    public GameObject latePad;
    public CameraRelativeControl cameraRelative;
    public PlayerRelativeControl playerRelative;
    public FirstPersonControl firstPerson;
    public SidescrollControl sidescroll;
    public RollABall tiltBall;
    public TapControl tapControl;
    public ZoomCamera tapZoom;
    public DragRigidbody dragger;
    public Rigidbody looseBody;
    public GameObject triggerWalker, lamp, oldCrate, sightWall;
    public TriggerCounter relayCounter, sleeperCounter, idlerCounter;
    public GameObject leaver;
    public MeshRenderer waterRenderer;
    public ZoomCamera zoomClear, zoomWalled;
    public RotationConstraint constraint;
    public GameObject leader, follower, leader2D, follower2D, chased, chaser, watched, watcher;
    public MouseOrbit orbit;
    public MouseLook look;
    public GameObject mirrorCamera, mirrorPlane;
    public LevelAttributes level;
    public GameObject gameSpawn, stockSpawn;

    // Trigger walker: the z it walks to from each frame on (it goes 0.5 a frame).
    static readonly int[] kWalkFrames = { 5, 25, 45, 65, 85, 105 };
    static readonly float[] kWalkGoals = { 5, -5, 5, -5, 5, 12 };
    static readonly int[] kEntryReports = { 24, 64, 104 };

    int m_Frame;
    float m_LookPitchLowest = 1000, m_LookPitchHighest = -1000;
    float m_OrbitPitchLowest = 1000, m_OrbitPitchHighest = -1000, m_OrbitDistanceError = 0;
    int m_WaterFrames = 0, m_WaterOutside = 0;
    float m_WaterOffsetSum = 0;
    float m_LastSideVelocityY = 0, m_LastCameraVelocityY = 0;
    Vector3 m_Sample, m_SampleAngles, m_SamplePivot;
    float m_TapStartY, m_TapHighest;
    Vector3 m_TapStart;
    float m_TwistedYaw;

    void Start()
    {
        // Pure cases, through the components' own methods.
        StockReport.Log("clamp angle -400 -> " + StockReport.F(MouseOrbit.ClampAngle(-400, -20, 80)) +
                        ", 370 -> " + StockReport.F(MouseOrbit.ClampAngle(370, -20, 80)));
        Vector3[] tilts = { new Vector3(-0.2f, 0, -0.9f), new Vector3(0, 0, -1), new Vector3(-0.8f, 0, -0.5f),
                            new Vector3(0, 0.1f, -1), new Vector3(0, -0.1f, -1) };
        foreach (Vector3 tilt in tilts)
            StockReport.Log("tilt reading " + StockReport.V(tilt) + " -> " +
                            StockReport.V(firstPerson.TiltReading(tilt)));
        // The twist case of views.txt: the product of the unit vectors of (40, 24) and (-40, -24).
        Vector2 side = new Vector2(40, 24);
        StockReport.Log("opposite offsets round below -1 " + (Vector2.Dot(side.normalized, (-side).normalized) < -1));
    }

    void Update()
    {
        m_Frame = Time.frameCount;
        WalkTriggerWalker();
        if (m_Frame == 5)
            constrained().localEulerAngles = new Vector3(0, 40, 0);
        if (m_Frame == 7)
            constrained().localEulerAngles = new Vector3(0, 20, 0);
        if (m_Frame == 90)
            latePad.active = true;
        if (m_Frame == 100)
            QueltEngine.Object.Destroy(sparePad.gameObject);
        if (m_Frame == 195)
            tapControl.enabled = true;
        if (m_Frame == 305)
            tapControl.enabled = false;
        if (m_Frame == 308)
        {
            dragger.enabled = true;
            // The anchor goes to a centre of mass off the body's middle, along the body's own x.
            dragger.anchorAtCentreOfMass = true;
            looseBody.centerOfMass = new Vector3(0.3f, 0, 0);
        }
        if (m_Frame == 335)
        {
            sidescroll.gameObject.SendMessage("OnEndGame");
            QueltEngine.Object.Destroy(level.gameObject);
        }
    }

    Transform constrained() { return constraint.transform; }

    void WalkTriggerWalker()
    {
        float goal = float.NaN;
        for (int i = 0; i < kWalkFrames.Length; i++)
            if (m_Frame >= kWalkFrames[i])
                goal = kWalkGoals[i];
        if (float.IsNaN(goal))
            return;
        float z = triggerWalker.transform.position.z;
        float step = Mathf.Clamp(goal - z, -0.5f, 0.5f);
        if (step != 0)
            triggerWalker.GetComponent<CharacterController>().Move(new Vector3(0, 0, step));
    }

    void LateUpdate()
    {
        TrackAlways();
        switch (m_Frame)
        {
        case 2: ReportLevelWalls(); ReportSpawnPoints(); break;
        case 3: ReportObliqueNear(); ReportStick("pad of no width", flatPad); break;
        case 92: StockReport.Log("joysticks listed after one started late " + Joystick.allJoysticks.Length); break;
        case 102: StockReport.Log("joysticks listed after one was destroyed " + Joystick.allJoysticks.Length); break;
        case 6: StockReport.Log("constraint 40 -> " + StockReport.A(constrained().localEulerAngles.y)); break;
        case 8: StockReport.Log("constraint 20 -> " + StockReport.A(constrained().localEulerAngles.y)); break;
        case 20: StockReport.Log("look after upward drag pitch " + StockReport.F(look.pitch) + " orbit pitch " +
                                 StockReport.F(orbit.orbitPitch)); break;
        case 34: StockReport.Log("look after downward drag pitch " + StockReport.F(look.pitch) + " orbit pitch " +
                                 StockReport.F(orbit.orbitPitch)); break;
        case 30: ReportTimedDestruction();
                 StockReport.Log("enable on a behaviour " + sleeperCounter.enabled + ", on a game object " +
                                 idlerCounter.enabled + "; deactivate on a behaviour leaves its object active " +
                                 leaver.active); break;
        case 60: ReportCameraUtilities(); break;
        case 45: ReportStick("thumb far right", padA);
                 StockReport.Log("pad A inset x " + StockReport.F(padA.padTexture.pixelInset.x) + " bound " +
                                 StockReport.F(padA.thumbBounds.max.x)); break;
        case 54: m_Sample = firstPerson.transform.eulerAngles; m_SamplePivot = firstPerson.pivotTransform.localEulerAngles;
                 m_SampleAngles = tiltBall.transform.position; break;
        case 55: ReportTilt(); break;
        case 56: ReportStick("thumb at 0.3,-0.8", padA); break;
        case 65: m_Sample = Flat(cameraRelative.transform.position); break;
        case 75: ReportSchemeSpeeds(); break;
        case 82: ReportStick("pad A after the finger slid onto B", padA);
                 StockReport.Log("pad B holds finger " + padB.heldFingerId); break;
        case 120: ReportTriggers(); break;
        case 174: ReportStick("zone at 0.6 raw", zone); break;
        case 176: ReportStick("zone past its edge", zone); break;
        case 178: ReportStick("zone inside its dead zone", zone); break;
        case 189: StockReport.Log("zone taps " + zone.tapTotal); break;
        case 199: m_TapStart = tapControl.transform.position; break;
        case 240: ReportTapWalk(); break;
        case 246: m_TapStartY = tapControl.transform.position.y; m_TapHighest = m_TapStartY; break;
        case 272: StockReport.Log("tap jump rise " + StockReport.F(m_TapHighest - m_TapStartY)); break;
        case 276: case 277: case 278: case 279:
            StockReport.Log("gesture frame " + m_Frame + " state " + tapControl.gestureState + " target yaw " +
                            StockReport.A(tapControl.targetYaw)); break;
        case 286: m_TwistedYaw = tapControl.targetYaw; break;
        case 287:
            StockReport.Log("opposite fingers: state " + tapControl.gestureState + " target yaw kept " +
                            (tapControl.targetYaw == m_TwistedYaw) + " twisted " +
                            (Mathf.Abs(Mathf.DeltaAngle(-19.5f, m_TwistedYaw)) > 2.9f));
            break;
        case 304:
            StockReport.Log("tap pivot yaw within 1 of the target " +
                            (Mathf.Abs(Mathf.DeltaAngle(tapControl.pivotTransform.eulerAngles.y, tapControl.targetYaw)) < 1.0f) +
                            " turned " + (Mathf.Abs(Mathf.DeltaAngle(0, tapControl.pivotTransform.eulerAngles.y)) > 15));
            break;
        case 302: StockReport.Log("pinch state " + tapControl.gestureState + " zoom " + StockReport.F(tapZoom.zoom)); break;
        case 312: StockReport.Log("press on the kinematic box made a dragger " +
                                  (GameObject.Find(StockNames.DraggerObject) != null)); break;
        case 315:
            Vector3 anchor = dragger.dragJoint.transform.TransformPoint(dragger.dragJoint.anchor);
            StockReport.Log("drag anchor at the centre of mass " +
                            (Vector3.Distance(anchor, looseBody.worldCenterOfMass) < 0.01f) + ", which is off the middle " +
                            (Vector3.Distance(looseBody.worldCenterOfMass, looseBody.position) > 0.25f));
            break;
        case 320: StockReport.Log("held box drag " + StockReport.F(looseBody.drag) + " angular " +
                                  StockReport.F(looseBody.angularDrag) + " moved " +
                                  StockReport.F(Vector3.Distance(looseBody.position, new Vector3(700, 0.5f, 0))) +
                                  " joint body " + (dragger.dragJoint && dragger.dragJoint.connectedBody == looseBody)); break;
        case 328: StockReport.Log("released box drag " + StockReport.F(looseBody.drag) + " angular " +
                                  StockReport.F(looseBody.angularDrag) + " joint body " +
                                  (dragger.dragJoint.connectedBody != null)); break;
        case 337: ReportEndGame(); break;
        case 338: ReportRunLong(); break;
        case 339:
            // The level is gone: each call looks again, logs its error line and answers null.
            bool first = LevelAttributes.GetInstance() == null;
            bool second = LevelAttributes.GetInstance() == null;
            StockReport.Log("level instance after the level went: none " + (first && second));
            break;
        }
        if (m_Frame >= 246 && m_Frame <= 272)
            m_TapHighest = Mathf.Max(m_TapHighest, tapControl.transform.position.y);
        for (int i = 0; i < kEntryReports.Length; i++)
            if (m_Frame == kEntryReports[i])
                StockReport.Log("trigger entry " + (2 * i + 1) + " relay received " + relayCounter.received +
                                " lamp " + lamp.active);
    }

    static Vector3 Flat(Vector3 v) { return new Vector3(v.x, 0, v.z); }

    void TrackAlways()
    {
        m_LookPitchLowest = Mathf.Min(m_LookPitchLowest, look.pitch);
        m_LookPitchHighest = Mathf.Max(m_LookPitchHighest, look.pitch);
        m_OrbitPitchLowest = Mathf.Min(m_OrbitPitchLowest, orbit.orbitPitch);
        m_OrbitPitchHighest = Mathf.Max(m_OrbitPitchHighest, orbit.orbitPitch);
        float distance = Vector3.Distance(orbit.transform.position, orbit.orbitTarget.position);
        m_OrbitDistanceError = Mathf.Max(m_OrbitDistanceError, Mathf.Abs(distance - orbit.orbitDistance));

        Vector4 offset = waterRenderer.sharedMaterial.GetVector(StockNames.WaterWaveOffset);
        m_WaterFrames++;
        for (int i = 0; i < 4; i++)
        {
            if (!(offset[i] >= 0 && offset[i] < 1))
                m_WaterOutside++;
            m_WaterOffsetSum += offset[i];
        }

        float sideY = sidescroll.velocity.y;
        if (sideY > 0 && m_LastSideVelocityY <= 0)
            StockReport.Log("side-scroll takeoff at frame " + m_Frame);
        m_LastSideVelocityY = sideY;
        float cameraY = cameraRelative.velocity.y;
        if (cameraY > 0 && m_LastCameraVelocityY <= 0)
            StockReport.Log("camera-relative takeoff at frame " + m_Frame);
        m_LastCameraVelocityY = cameraY;
    }

    void ReportStick(string what, Joystick stick)
    {
        StockReport.Log(what + ": position " + StockReport.V(stick.stickPosition) + " finger " + stick.heldFingerId);
    }

    void ReportLevelWalls()
    {
        StockReport.Log("level instance found " + (LevelAttributes.GetInstance() == level));
        Transform walls = level.transform.Find(StockNames.LevelWallsObject);
        foreach (string name in new string[] { StockNames.LeftWallObject, StockNames.RightWallObject,
                                               StockNames.TopWallObject, StockNames.BottomWallObject })
        {
            BoxCollider box = walls.Find(name).GetComponent<BoxCollider>();
            StockReport.Log("wall " + name + " size " + StockReport.V(box.size) + " centre " +
                            StockReport.V(box.bounds.center) + " trigger " + box.isTrigger);
        }
    }

    void ReportSpawnPoints()
    {
        foreach (GameObject spawn in new GameObject[] { gameSpawn, stockSpawn })
        {
            Component marker = spawn.GetComponent(typeof(MonoBehaviour));
            StockReport.Log("spawn " + spawn.name + " runs " + marker.GetType().Name + " of " +
                            marker.GetType().Assembly.GetName().Name);
        }
    }

    void ReportObliqueNear()
    {
        // After the camera culled once, its projection clips at the horizontal plane through the plane
        // object: of two points straight ahead, just below and just above that plane, one is kept.
        Camera view = mirrorCamera.GetComponent<Camera>();
        Matrix4x4 toClip = view.projectionMatrix * view.worldToCameraMatrix;
        float planeY = mirrorPlane.transform.position.y;
        foreach (float dy in new float[] { -0.1f, 0.1f })
        {
            Vector3 point = new Vector3(600, planeY + dy, 2000);
            Vector4 clip = toClip * new Vector4(point.x, point.y, point.z, 1);
            StockReport.Log("oblique near: point " + (dy < 0 ? "below" : "above") + " the plane " +
                            (clip.z >= -clip.w ? "kept" : "clipped"));
        }
    }

    void ReportTimedDestruction()
    {
        StockReport.Log("timed destruction: releasing " + (GameObject.Find("Releasing Temporary") != null) +
                        ", released child " + (GameObject.Find("Released Child") != null) +
                        ", taking " + (GameObject.Find("Taking Temporary") != null) +
                        ", taken child " + (GameObject.Find("Taken Child") != null));
    }

    void ReportCameraUtilities()
    {
        StockReport.Log("zoom 8 -> zoom " + StockReport.F(zoomClear.zoom) + " local z " +
                        StockReport.F(zoomClear.transform.localPosition.z));
        StockReport.Log("zoom behind a wall: local z " + StockReport.F(zoomWalled.transform.localPosition.z) +
                        " in front of the wall " + (zoomWalled.transform.position.z > sightWall.transform.position.z + 0.5f));
        StockReport.Log("follow: same position " +
                        (Vector3.Distance(leader.transform.position, follower.transform.position) < 0.001f) +
                        " own yaw " + StockReport.A(follower.transform.eulerAngles.y));
        StockReport.Log("follow 2D: " + StockReport.V(follower2D.transform.position));
        Vector3 behind = chaser.transform.position - chased.transform.position;
        StockReport.Log("smooth follow: behind " + StockReport.V(behind) + " looks at it " +
                        (Vector3.Dot(chaser.transform.forward, (-behind).normalized) > 0.999f));
        StockReport.Log("smooth look at: looks at it " +
                        (Vector3.Dot(watcher.transform.forward,
                                     (watched.transform.position - watcher.transform.position).normalized) > 0.999f));
    }

    void ReportTilt()
    {
        // One frame of the tilt (-0.8, -0.1, -0.5), in degrees per second.
        Vector3 angles = firstPerson.transform.eulerAngles;
        Vector3 pivot = firstPerson.pivotTransform.localEulerAngles;
        StockReport.Log("first-person tilt turns yaw " + StockReport.F(Mathf.DeltaAngle(m_Sample.y, angles.y) * 30) +
                        "/s pitch " + StockReport.F(Mathf.DeltaAngle(m_SamplePivot.x, pivot.x) * 30) + "/s");
        Vector3 rolled = tiltBall.transform.position - new Vector3(450, 0.5f, 0);
        StockReport.Log("tilt ball rolled towards -z " + (rolled.z < -0.05f) + " and +x " + (rolled.x > 0) +
                        " moving " + (tiltBall.transform.position - m_SampleAngles).magnitude.ToString("0.00"));
    }

    void ReportSchemeSpeeds()
    {
        Vector3 travelled = Flat(cameraRelative.transform.position) - m_Sample;
        StockReport.Log("camera-relative speed " + StockReport.F(travelled.magnitude * 3) + " direction " +
                        StockReport.V(travelled.normalized));
        StockReport.Log("scheme velocities: player-relative " + StockReport.F(Flat(playerRelative.controller.velocity).magnitude) +
                        " first-person " + StockReport.F(Flat(firstPerson.controller.velocity).magnitude) +
                        " side-scroll " + StockReport.V(sidescroll.controller.velocity));
    }

    void ReportTriggers()
    {
        GameObject replacement = GameObject.Find("Crate Source(Clone)");
        StockReport.Log("replace: old crate gone " + (oldCrate == null) + ", replacement at " +
                        (replacement != null ? StockReport.V(replacement.transform.position) : "none"));
    }

    void ReportTapWalk()
    {
        Vector3 at = Flat(tapControl.transform.position);
        StockReport.Log("tap walk: walked " + StockReport.F((at - Flat(m_TapStart)).magnitude) + " left to target " +
                        StockReport.F((Flat(tapControl.moveTarget) - at).magnitude) + " moving " + tapControl.moving);
    }

    void ReportEndGame()
    {
        StockReport.Log("end game: side-scroll enabled " + sidescroll.enabled + ", pad A active " +
                        padA.gameObject.active + ", pad B active " + padB.gameObject.active);
    }

    void ReportRunLong()
    {
        StockReport.Log("look pitch stayed in " + StockReport.F(m_LookPitchLowest) + ".." + StockReport.F(m_LookPitchHighest));
        StockReport.Log("orbit pitch stayed in " + StockReport.F(m_OrbitPitchLowest) + ".." +
                        StockReport.F(m_OrbitPitchHighest) + " distance off by at most " +
                        m_OrbitDistanceError.ToString("0.000"));
        StockReport.Log("water offsets outside [0, 1): " + m_WaterOutside + " of " + (4 * m_WaterFrames) +
                        ", moving " + (m_WaterOffsetSum > 0));
    }
}
