using System.Collections.Generic;
using System.Diagnostics;
using QueltEngine;

namespace QueltStockBench
{
// The bare baseline: the same 50 CharacterController.Move calls per fixed step as the 50 motors
// make, with no motor around them.
public class BareMover : MonoBehaviour
{
    readonly List<CharacterController> controllers = new List<CharacterController>();

    void Start()
    {
        for (int i = 0; i < 50; i++)
            controllers.Add(GameObject.Find("Bare " + i).GetComponent<CharacterController>());
    }

    void FixedUpdate()
    {
        Vector3 step = new Vector3(0, -0.3f, 0.1f * Time.deltaTime);
        for (int i = 0; i < controllers.Count; i++)
            controllers[i].Move(step);
    }
}

// What the benchmark program calls between frames.
public static class StockBenchSwitch
{
    // The motors and their input scripts on, the bare mover off, or the other way round.
    public static void UseMotors(bool motors)
    {
        for (int i = 0; i < 50; i++)
        {
            GameObject walker = GameObject.Find("Walker " + i);
            ((Behaviour)walker.GetComponent(typeof(CharacterMotor))).enabled = motors;
            ((Behaviour)walker.GetComponent(typeof(FPSInputController))).enabled = motors;
        }
        ((Behaviour)GameObject.Find("Bare Mover").GetComponent(typeof(BareMover))).enabled = !motors;
    }

    // Milliseconds of CombineChildren.Start over `count` children of a small strip mesh, then of the
    // engine's Mesh.CombineMeshes on the same pieces: [children, engine].
    public static double[] CombineTimes(int count)
    {
        Mesh piece = new Mesh();
        piece.vertices = new[] { Vector3.zero, Vector3.up, Vector3.right, new Vector3(1, 1, 0) };
        piece.normals = new[] { Vector3.back, Vector3.back, Vector3.back, Vector3.back };
        piece.uv = new[] { Vector2.zero, Vector2.up, Vector2.right, Vector2.one };
        piece.SetTriangleStrip(new[] { 0, 1, 2, 3 }, 0);
        Material material = new Material("Shader \"Bench/Plain\" { SubShader { Pass { Color (1, 1, 1, 1) } } }");

        GameObject group = new GameObject("Combined group");
        CombineInstance[] instances = new CombineInstance[count];
        for (int i = 0; i < count; i++)
        {
            GameObject child = new GameObject("Child " + i);
            child.transform.parent = group.transform;
            child.transform.localPosition = new Vector3(i % 25, i / 25, 0);
            ((MeshFilter)child.AddComponent(typeof(MeshFilter))).sharedMesh = piece;
            child.AddComponent("MeshRenderer");
            child.renderer.sharedMaterial = material;
            instances[i].mesh = piece;
            instances[i].transform = child.transform.localToWorldMatrix;
        }
        CombineChildren combiner = (CombineChildren)group.AddComponent(typeof(CombineChildren));
        combiner.enabled = false; // its Start runs here, timed, and not again from the engine

        Stopwatch watch = Stopwatch.StartNew();
        combiner.Start();
        double children = watch.Elapsed.TotalMilliseconds;
        watch = Stopwatch.StartNew();
        Mesh engine = new Mesh();
        engine.CombineMeshes(instances);
        double engineTime = watch.Elapsed.TotalMilliseconds;

        Object.DestroyImmediate(group);
        Object.DestroyImmediate(engine);
        return new[] { children, engineTime };
    }
}
}
