namespace QueltEngine
{
// The scripts' pseudo-random generator. It lives in the engine, which seeds it from the clock at
// start-up; every draw advances it.
public sealed partial class Random
{
    public static Vector2 insideUnitCircle
    {
        get
        {
            Vector2 point = new Vector2(0f, 0f);
            GetRandomUnitCircle(ref point);
            return point;
        }
    }

    public static Vector3 insideUnitSphere
    {
        get
        {
            Vector3 point;
            INTERNAL_get_insideUnitSphere(out point);
            return point;
        }
    }

    public static Vector3 onUnitSphere
    {
        get
        {
            Vector3 point;
            INTERNAL_get_onUnitSphere(out point);
            return point;
        }
    }

    public static Quaternion rotation
    {
        get
        {
            Quaternion value;
            INTERNAL_get_rotation(out value);
            return value;
        }
    }

    // The older names of Range.
    public static float RandomRange(float min, float max)
    {
        return Range(min, max);
    }

    public static int RandomRange(int min, int max)
    {
        return Range(min, max);
    }

    // The upper bound is excluded (min > max: the lower one is).
    public static int Range(int min, int max)
    {
        return RandomRangeInt(min, max);
    }
}
}
