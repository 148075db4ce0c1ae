using System.Runtime.CompilerServices;
using QueltEngine;

// Scripts for the call-cost benchmarks. The loops run inside managed code so that one native entry
// pays for `count` calls and the figure is the call itself.
namespace QueltMonoBench
{
public class UpdateTarget : MonoBehaviour
{
    public static int s_Calls;
    void Update() { s_Calls++; }
}

// A script frame's typical work: a transform read-modify-write and one component lookup.
public class FrameMover : MonoBehaviour
{
    public static int s_Found;
    static readonly Vector3 kStep = new Vector3(0.001f, 0.0f, -0.001f);

    void Update()
    {
        Transform t = transform;
        t.position = t.position + kStep;
        if (GetComponent(typeof(FrameMover)) != null)
            s_Found++;
    }
}

public static class CallLoops
{
    // Registered by the bench straight with mono_add_internal_call: returns 0, touches nothing.
    [MethodImpl(MethodImplOptions.InternalCall)]
    static extern int BareCall(Object target);

    // Object.hideFlags: an engine binding that resolves the engine object behind the wrapper.
    public static int EngineLoop(Object target, int count)
    {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += (int)target.hideFlags;
        return sum;
    }

    public static int BareLoop(Object target, int count)
    {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += BareCall(target);
        return sum;
    }
}
}
