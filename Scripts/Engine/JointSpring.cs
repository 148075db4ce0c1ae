using System.Runtime.InteropServices;

namespace QueltEngine
{
// A joint's spring, laid out like the engine's record (angles in degrees).
[StructLayout(LayoutKind.Sequential)]
public struct JointSpring
{
    public float spring;
    public float damper;
    public float targetPosition;
}
}
