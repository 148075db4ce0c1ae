using System.Collections.Generic;
using QueltEngine;

namespace QueltPhysicsTest
{
// Counts the shapes a controller's moves meet, per move.
public class HitCounter : MonoBehaviour
{
    public Dictionary<string, int> thisMove = new Dictionary<string, int>();
    public int mostPerShape;
    public bool sawWall, sawFloor;
    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        string name = hit.collider.name;
        int count;
        thisMove.TryGetValue(name, out count);
        thisMove[name] = ++count;
        if (count > mostPerShape)
            mostPerShape = count;
        if (name == "HitWall")
            sawWall = true;
        if (name == "HitFloor")
            sawFloor = true;
        if (hit.controller != GetComponent<CharacterController>() || hit.moveLength <= 0.0f)
            Report.Log("controller hit with the wrong controller or length");
    }
}

// Counts, per move, the floor and wall hits on one mesh collider that is both.
public class MeshHitCounter : MonoBehaviour
{
    public int floorThisMove, wallThisMove, mostFloor, mostWall;
    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (hit.collider.name != "MeshRoom")
            return;
        if (hit.normal.y > 0.7f)
            mostFloor = Mathf.Max(mostFloor, ++floorThisMove);
        else if (Mathf.Abs(hit.normal.y) < 0.3f)
            mostWall = Mathf.Max(mostWall, ++wallThisMove);
    }
}

// Deactivates its own game object from inside the move that meets something.
public class Deactivator : MonoBehaviour
{
    void OnControllerColliderHit(ControllerColliderHit hit) { gameObject.active = false; }
}

// Moves its controller back (and down onto the floor) from inside the hit message of the move that
// meets the wall "Push"; the hits of that nested move are counted, not answered again.
public class NestedMover : MonoBehaviour
{
    public int nested, nestedHits;
    bool inside;
    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (inside)
        {
            nestedHits++;
            return;
        }
        if (hit.collider.name != "Push")
            return;
        inside = true;
        GetComponent<CharacterController>().Move(new Vector3(-0.05f, -0.05f, 0));
        nested++;
        inside = false;
    }
}

// Makes its controller again from inside every move's hit message (a slope limit set, even the same
// one, remakes the kit controller): each move must still keep its displacement and its flags.
public class Remaker : MonoBehaviour
{
    public int remade;
    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        CharacterController cc = GetComponent<CharacterController>();
        cc.slopeLimit = cc.slopeLimit;
        remade++;
    }
}

// Character controllers, each on its own patch of ground far from the other checks: steps, slopes (of
// boxes and of mesh colliders), a floor and wall of one mesh collider, a
// wall met at 45 degrees, hit messages, a handler that deactivates, a ledge, an ignored layer, a
// static trigger, bodies falling on capsules, refused values and a handler that moves again. Sits on the controller the data builder wrote.
public class ControllerProbe : MonoBehaviour
{
    class Walker
    {
        public string name;
        public CharacterController controller;
        public Vector3 motion;
        public bool simple;
        public int disagreements;
        public float top = -1000;
        // Moved as a script moves a grounded character: no downward part while grounded, gravity's
        // fall speed while not; counts the moves after the landing that end ungrounded.
        public bool scripted;
        public float fallSpeed;
        public int ungrounded;
        public int movesBelow;
        public Vector3 settled; // where it stood at frame 10
    }

    const int kReportFrame = 70;
    readonly List<Walker> walkers = new List<Walker>();
    int patch;
    CharacterController ledge;
    bool ledgeLeft;
    float ledgeEnd;
    int airFrames;
    Rigidbody onCapsule, throughCapsule;
    CharacterController refuser;

    Vector3 Patch()
    {
        return new Vector3(200 + 40 * patch++, 0, 0);
    }

    // A static mesh collider of the given corners (in patch space) and triangles.
    static GameObject MeshBlock(string name, Vector3 at, Vector3[] corners, int[] triangles)
    {
        Mesh mesh = new Mesh();
        mesh.vertices = corners;
        mesh.triangles = triangles;
        GameObject block = new GameObject(name);
        block.transform.position = at;
        MeshCollider collider = (MeshCollider)block.AddComponent(typeof(MeshCollider));
        collider.sharedMesh = mesh;
        return block;
    }

    static GameObject Block(string name, Vector3 position, Vector3 scale, Quaternion rotation)
    {
        GameObject block = GameObject.CreatePrimitive(PrimitiveType.Cube);
        block.name = name;
        block.transform.position = position;
        block.transform.localScale = scale;
        block.transform.rotation = rotation;
        return block;
    }

    // A 20 x 1 x 20 ground whose top is at y = 0 of the patch.
    static void Ground(Vector3 at)
    {
        Block("Ground", at + new Vector3(0, -0.5f, 0), new Vector3(20, 1, 20), Quaternion.identity);
    }

    // A controller of the default sizes standing at x of the patch (its centre 1.08 above the ground).
    Walker Walk(string name, Vector3 at, Vector3 motion, bool simple)
    {
        GameObject body = new GameObject(name);
        body.transform.position = at + new Vector3(0, 1.1f, 0);
        Walker walker = new Walker();
        walker.name = name;
        walker.controller = (CharacterController)body.AddComponent(typeof(CharacterController));
        walker.motion = motion;
        walker.simple = simple;
        walkers.Add(walker);
        return walker;
    }

    void Start()
    {
        CharacterController loaded = GetComponent<CharacterController>();
        Report.Log("controller loaded height=" + Report.F(loaded.height) + " radius=" + Report.F(loaded.radius) +
                   " slope=" + Report.F(loaded.slopeLimit) + " step=" + Report.F(loaded.stepOffset) +
                   " center=" + Report.V(loaded.center) + " detect=" + loaded.detectCollisions);

        Vector3 walk = new Vector3(0.1f, -0.05f, 0);
        foreach (float height in new float[] { 0.29f, 0.31f })
        {
            Vector3 at = Patch();
            Ground(at);
            Block("Step", at + new Vector3(2.5f, height / 2, 0), new Vector3(3, height, 4), Quaternion.identity);
            Walk("Step" + Report.F(height), at, walk, false);
        }
        foreach (float degrees in new float[] { 40, 50 })
        {
            Vector3 at = Patch();
            Ground(at);
            float radians = degrees * 3.14159265f / 180;
            Vector3 along = new Vector3(Mathf.Cos(radians), Mathf.Sin(radians), 0);
            Vector3 normal = new Vector3(-Mathf.Sin(radians), Mathf.Cos(radians), 0);
            Block("Ramp", at + new Vector3(1, 0, 0) + along * 3 - normal * 0.05f, new Vector3(6, 0.1f, 4),
                  Quaternion.AngleAxis(degrees, Vector3.forward));
            Walk("Slope" + degrees, at, new Vector3(0.05f, -0.05f, 0), false);
        }
        foreach (float degrees in new float[] { 40, 50 })
        {
            // The same ramps as one mesh collider each.
            Vector3 at = Patch();
            Ground(at);
            float radians = degrees * 3.14159265f / 180;
            Vector3 top = new Vector3(1 + 6 * Mathf.Cos(radians), 6 * Mathf.Sin(radians), 0);
            MeshBlock("MeshRamp", at,
                      new Vector3[] { new Vector3(1, 0, -2), new Vector3(1, 0, 2), top + new Vector3(0, 0, 2), top + new Vector3(0, 0, -2) },
                      new int[] { 0, 1, 2, 0, 2, 3 });
            Walk("MeshSlope" + degrees, at, new Vector3(0.05f, -0.05f, 0), false);
        }
        {
            // A floor and a wall (at x = 1, facing the walker) of one mesh collider.
            Vector3 at = Patch();
            MeshBlock("MeshRoom", at,
                      new Vector3[] { new Vector3(-10, 0, -10), new Vector3(-10, 0, 10), new Vector3(10, 0, 10), new Vector3(10, 0, -10),
                                      new Vector3(1, 0, -10), new Vector3(1, 4, -10), new Vector3(1, 4, 10), new Vector3(1, 0, 10) },
                      new int[] { 0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6 });
            Walker walker = Walk("MeshHits", at, new Vector3(0.1f, -0.05f, 0.02f), false);
            walker.controller.gameObject.AddComponent(typeof(MeshHitCounter));
        }
        {
            Vector3 at = Patch();
            Ground(at);
            Block("Wall45", at + new Vector3(1.5f, 2, 0), new Vector3(0.2f, 4, 20), Quaternion.AngleAxis(45, Vector3.up));
            Walk("Wall45", at, walk, false);
        }
        {
            Vector3 at = Patch();
            Block("HitFloor", at + new Vector3(0, -0.5f, 0), new Vector3(20, 1, 20), Quaternion.identity);
            Block("HitWall", at + new Vector3(1, 2, 0), new Vector3(0.2f, 4, 20), Quaternion.identity);
            Walker walker = Walk("Hits", at, new Vector3(0.1f, -0.05f, 0.02f), false);
            walker.controller.gameObject.AddComponent(typeof(HitCounter));
        }
        {
            Vector3 at = Patch();
            Ground(at);
            Block("Bump", at + new Vector3(1, 2, 0), new Vector3(0.2f, 4, 4), Quaternion.identity);
            Walker walker = Walk("Deactivated", at, walk, false);
            walker.controller.gameObject.AddComponent(typeof(Deactivator));
        }
        {
            // A platform ending 1 past the walker, over ground 5 below.
            Vector3 at = Patch();
            Block("Platform", at + new Vector3(-4, -0.5f, 0), new Vector3(10, 1, 4), Quaternion.identity);
            Block("Below", at + new Vector3(0, -5.5f, 0), new Vector3(40, 1, 40), Quaternion.identity);
            ledge = Walk("Ledge", at, new Vector3(2, 0, 0), true).controller;
            ledgeEnd = at.x + 1;
        }
        {
            Vector3 at = Patch();
            Ground(at);
            GameObject wall = Block("Ignored", at + new Vector3(1, 2, 0), new Vector3(0.2f, 4, 4), Quaternion.identity);
            wall.layer = 10;
            Walker walker = Walk("Ghost", at, walk, false);
            walker.controller.gameObject.layer = 9;
            Physics.IgnoreLayerCollision(9, 10, true);
        }
        {
            Vector3 at = Patch();
            Ground(at);
            GameObject zone = Block("Zone", at + new Vector3(2, 1, 0), new Vector3(1, 2, 1), Quaternion.identity);
            zone.collider.isTrigger = true;
            ((CollisionLogger)zone.AddComponent(typeof(CollisionLogger))).label = "zone";
            Walker walker = Walk("Visitor", at, walk, false);
            ((CollisionLogger)walker.controller.gameObject.AddComponent(typeof(CollisionLogger))).label = "visitor";
        }
        {
            Vector3 at = Patch();
            Ground(at);
            Walk("Holder", at, new Vector3(0, -0.01f, 0), false);
            Walker open = Walk("Open", at + new Vector3(4, 0, 0), new Vector3(0, -0.01f, 0), false);
            open.controller.detectCollisions = false;
            onCapsule = Block("OnCapsule", at + new Vector3(0, 4, 0), new Vector3(0.5f, 0.5f, 0.5f), Quaternion.identity)
                            .AddComponent(typeof(Rigidbody)) as Rigidbody;
            throughCapsule = Block("ThroughCapsule", at + new Vector3(4, 4, 0), new Vector3(0.5f, 0.5f, 0.5f),
                                   Quaternion.identity).AddComponent(typeof(Rigidbody)) as Rigidbody;
        }
        {
            // Values a controller cannot take are refused, one log line each, and nothing moves.
            Vector3 at = Patch();
            Ground(at);
            GameObject refuserObject = new GameObject("Refuser");
            refuserObject.transform.position = at + new Vector3(0, 1.1f, 0);
            CharacterController cc = (CharacterController)refuserObject.AddComponent(typeof(CharacterController));
            this.refuser = cc;
            Vector3 before = refuserObject.transform.position;
            int flags = (int)cc.Move(new Vector3(float.NaN, 0, 0));
            cc.SimpleMove(new Vector3(float.PositiveInfinity, 0, 0));
            cc.stepOffset = -1;
            cc.slopeLimit = float.NaN;
            cc.height = float.PositiveInfinity;
            Report.Log("controller refused flags=" + flags + " moved=" + (refuserObject.transform.position != before) +
                       " step=" + Report.F(cc.stepOffset) + " slope=" + Report.F(cc.slopeLimit) + " height=" + Report.F(cc.height));
        }
        {
            Vector3 at = Patch();
            Ground(at);
            Block("Push", at + new Vector3(1, 2, 0), new Vector3(0.2f, 4, 4), Quaternion.identity);
            Walker walker = Walk("Nested", at, walk, false);
            walker.controller.gameObject.AddComponent(typeof(NestedMover));
        }
        {
            // Standing still on 30-degree ramps under the slope limit (a box, and a mesh of many
            // triangles through the same surface), pulled only by SimpleMove's gravity.
            Vector3 at = Patch();
            Quaternion tilt = Quaternion.AngleAxis(30, Vector3.forward);
            Block("Ramp30", at + tilt * new Vector3(0, -0.5f, 0), new Vector3(8, 1, 8), tilt);
            Walk("StandBox", at + new Vector3(0, 0.3f, 0), Vector3.zero, true);
            Vector3 meshAt = Patch();
            int cells = 8;
            Vector3[] corners = new Vector3[(cells + 1) * (cells + 1)];
            for (int i = 0; i <= cells; i++)
                for (int j = 0; j <= cells; j++)
                    corners[i * (cells + 1) + j] = tilt * new Vector3(-4 + i, 0, -4 + j);
            int[] triangles = new int[cells * cells * 6];
            for (int i = 0, t = 0; i < cells; i++)
                for (int j = 0; j < cells; j++, t += 6)
                {
                    int a = i * (cells + 1) + j, b = a + cells + 1;
                    triangles[t] = a; triangles[t + 1] = a + 1; triangles[t + 2] = b + 1;
                    triangles[t + 3] = a; triangles[t + 4] = b + 1; triangles[t + 5] = b;
                }
            MeshBlock("MeshRamp30", meshAt, corners, triangles);
            Walk("StandMesh", meshAt + new Vector3(0, 0.3f, 0), Vector3.zero, true);
        }
        {
            // Walking on a floor as a script walks a grounded character (a box floor, and the mesh floor
            // of the room above without its wall).
            Vector3 at = Patch();
            Ground(at);
            Walk("GroundedBox", at, new Vector3(3, 0, 0.9f), false).scripted = true;
            Vector3 meshAt = Patch();
            MeshBlock("MeshFlat", meshAt,
                      new Vector3[] { new Vector3(-10, 0, -10), new Vector3(-10, 0, 10), new Vector3(10, 0, 10), new Vector3(10, 0, -10),
                                      new Vector3(0, 0, -10), new Vector3(0, 0, 10) },
                      new int[] { 0, 1, 5, 0, 5, 4, 4, 5, 2, 4, 2, 3 });
            Walk("GroundedMesh", meshAt, new Vector3(3, 0, 0.9f), false).scripted = true;
        }
        {
            Vector3 at = Patch();
            Ground(at);
            Walker walker = Walk("Remade", at, walk, false);
            walker.controller.gameObject.AddComponent(typeof(Remaker));
        }
    }

    void Update()
    {
        int frame = Time.frameCount;
        if (frame < kReportFrame)
        {
            foreach (Walker walker in walkers)
            {
                CharacterController cc = walker.controller;
                if (cc == null || !cc.gameObject.active)
                    continue;
                HitCounter counter = cc.GetComponent<HitCounter>();
                if (counter != null)
                    counter.thisMove.Clear();
                MeshHitCounter meshCounter = cc.GetComponent<MeshHitCounter>();
                if (meshCounter != null)
                    meshCounter.floorThisMove = meshCounter.wallThisMove = 0;
                int flags;
                if (walker.simple)
                {
                    cc.SimpleMove(walker.motion);
                    flags = (int)cc.collisionFlags;
                }
                else if (walker.scripted)
                {
                    walker.fallSpeed = cc.isGrounded ? 0 : walker.fallSpeed - 9.81f * Time.deltaTime;
                    flags = (int)cc.Move((walker.motion + new Vector3(0, walker.fallSpeed, 0)) * Time.deltaTime);
                    if (frame > 10 && (flags & (int)CollisionFlags.Below) == 0)
                        walker.ungrounded++;
                }
                else
                    flags = (int)cc.Move(walker.motion);
                if ((flags & (int)CollisionFlags.Below) != 0)
                    walker.movesBelow++;
                if (frame == 10)
                    walker.settled = cc.transform.position;
                if (!cc.gameObject.active)
                {
                    Report.Log("controller deactivated in its handler flags=" + flags + " active=" + cc.gameObject.active);
                    continue;
                }
                if (((flags & (int)CollisionFlags.Below) != 0) != cc.isGrounded || flags != (int)cc.collisionFlags)
                    walker.disagreements++;
                walker.top = Mathf.Max(walker.top, cc.transform.position.y);
            }
            if (ledge != null)
            {
                if (!ledge.isGrounded && ledge.transform.position.x > ledgeEnd)
                    ledgeLeft = true;
                if (ledgeLeft && ++airFrames == 8)
                    Report.Log("controller ledge vx=" + Report.F(ledge.velocity.x) + " vy<0=" + (ledge.velocity.y < 0) +
                               " grounded=" + ledge.isGrounded);
            }
            return;
        }
        if (frame != kReportFrame)
            return;
        int disagreements = 0;
        foreach (Walker walker in walkers)
        {
            disagreements += walker.disagreements;
            Vector3 p = walker.controller.transform.position;
            Report.Log("controller " + walker.name + " at x=" + Report.F(p.x % 40) + " y=" + Report.F(p.y) + " z=" + Report.F(p.z) + " top=" + Report.F(walker.top));
        }
        Report.Log("controller flags disagree " + disagreements);
        foreach (Walker walker in walkers)
        {
            Vector3 p = walker.controller.transform.position;
            if (walker.name.StartsWith("Stand"))
                Report.Log("controller stands " + walker.name + " drift=" + Report.F((p - walker.settled).magnitude) +
                           " below=" + walker.movesBelow + "/" + (kReportFrame - 1) + " grounded=" + walker.controller.isGrounded);
            if (walker.scripted)
                Report.Log("controller walks " + walker.name + " ungrounded=" + walker.ungrounded + " y=" + Report.F(p.y) +
                           " x=" + Report.F(p.x % 40));
            Remaker remaker = walker.controller.GetComponent<Remaker>();
            if (remaker != null)
                Report.Log("controller remade x=" + Report.F(p.x % 40) + " y=" + Report.F(p.y) + " below=" + walker.movesBelow +
                           " remade>0=" + (remaker.remade > 0) + " velocity=" + Report.F(walker.controller.velocity.magnitude));
        }
        foreach (Walker walker in walkers)
        {
            HitCounter counter = walker.controller.GetComponent<HitCounter>();
            if (counter != null)
                Report.Log("controller hits most per shape=" + counter.mostPerShape + " wall=" + counter.sawWall +
                           " floor=" + counter.sawFloor);
        }
        foreach (Walker walker in walkers)
        {
            MeshHitCounter counter = walker.controller.GetComponent<MeshHitCounter>();
            if (counter != null)
                Report.Log("controller mesh hits most floor=" + counter.mostFloor + " wall=" + counter.mostWall);
        }
        // Rays see the capsule and name the controller as its collider.
        RaycastHit hit;
        Vector3 above = refuser.transform.position + new Vector3(0, 5, 0);
        bool seen = Physics.Raycast(above, Vector3.down, out hit, 10);
        Report.Log("controller ray hit=" + (seen ? hit.collider.name : "none") + " controller=" + (seen && hit.collider is CharacterController) +
                   " same=" + (seen && hit.collider == refuser) + " top=" + Report.F(seen ? hit.point.y - refuser.transform.position.y : 0));
        foreach (Walker walker in walkers)
        {
            NestedMover mover = walker.controller.GetComponent<NestedMover>();
            if (mover != null)
                Report.Log("controller nested moves>0=" + (mover.nested > 0) + " their hits>0=" + (mover.nestedHits > 0));
        }
        Report.Log("controller bodies on=" + Report.F(onCapsule.position.y) + " through=" + Report.F(throughCapsule.position.y));
    }
}
}
