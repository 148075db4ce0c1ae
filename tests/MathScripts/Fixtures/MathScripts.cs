using System;
using QueltEngine;

namespace QueltMathTest
{
// Scripts that drive the math types the way game code does.
public static class Scripts
{
    // SetRow checks no index of its own: row 4 reaches positions 4, 8 and 12 before 16 throws.
    public static Matrix4x4 SetRowPastTheEnd(out bool threw)
    {
        Matrix4x4 m = Matrix4x4.zero;
        threw = false;
        try
        {
            m.SetRow(4, new Vector4(1, 2, 3, 4));
        }
        catch (IndexOutOfRangeException)
        {
            threw = true;
        }
        return m;
    }

    // A turret turning 10 degrees a frame towards a quarter turn, then frozen for a few frames with a
    // step of 0 (a paused game scales its step by a delta time of 0).
    public static Quaternion TurretAfterPause()
    {
        Quaternion aim = Quaternion.identity;
        Quaternion target = Quaternion.Euler(0, 90, 0);
        for (int frame = 0; frame < 12; frame++)
            aim = Quaternion.RotateTowards(aim, target, 10f);
        for (int frame = 0; frame < 3; frame++)
            aim = Quaternion.RotateTowards(aim, target, 0f);
        return aim;
    }

    // A camera easing towards a goal at 30 frames a second; answers the frame on which it first went
    // past the goal along the way (-1 for never) and where it ended.
    public static int FollowerPassesGoal(int frames, out Vector3 position)
    {
        Vector3 goal = new Vector3(10, 0, -5);
        Vector3 velocity = Vector3.zero;
        position = Vector3.zero;
        for (int frame = 0; frame < frames; frame++)
        {
            position = Vector3.SmoothDamp(position, goal, ref velocity, 0.5f, float.PositiveInfinity, 1f / 30f);
            if (Vector3.Dot(goal - position, goal) < 0f)
                return frame;
        }
        return -1;
    }
}
}
