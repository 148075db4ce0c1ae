using QueltEngine;

// A numbered gate of a race level, with the level-wide count of gates passed.
public class RaceGate : MonoBehaviour
{
    public int order = 0;
    public int direction = RaceDirection.Right;
    public int alternateDirection = 0;
    public float arrowAngle = 0.0f;

    public static int gatesPassed = 0;

    // Every gate resets the count when it wakes, so each level starts at 0.
    void Awake()
    {
        gatesPassed = 0;
    }

    public static bool RaceCompleted(int count)
    {
        return gatesPassed == count;
    }

    public static int GetGatesPassed()
    {
        return gatesPassed;
    }
}
