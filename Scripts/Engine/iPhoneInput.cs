namespace QueltEngine
{
// The older device view of the touch table and the accelerometer (see Input).
public sealed partial class iPhoneInput
{
    public static iPhoneTouch GetTouch(int index)
    {
        iPhoneTouch touch;
        INTERNAL_CALL_GetTouch(index, out touch);
        return touch;
    }

    public static iPhoneAccelerationEvent GetAccelerationEvent(int index)
    {
        iPhoneAccelerationEvent sample;
        INTERNAL_CALL_GetAccelerationEvent(index, out sample);
        return sample;
    }

    public static Vector3 acceleration
    {
        get
        {
            Vector3 value;
            INTERNAL_get_acceleration(out value);
            return value;
        }
    }

    public static iPhoneTouch[] touches
    {
        get
        {
            int count = touchCount;
            iPhoneTouch[] result = new iPhoneTouch[count];
            for (int i = 0; i < count; ++i)
                result[i] = GetTouch(i);
            return result;
        }
    }

    public static iPhoneAccelerationEvent[] accelerationEvents
    {
        get
        {
            int count = accelerationEventCount;
            iPhoneAccelerationEvent[] result = new iPhoneAccelerationEvent[count];
            for (int i = 0; i < count; ++i)
                result[i] = GetAccelerationEvent(i);
            return result;
        }
    }

    // The location service's newest fix (all zeros before the first); while updates are not running the
    // engine also prints a console line.
    public static LocationInfo lastLocation
    {
        get
        {
            LocationInfo value;
            INTERNAL_get_lastLocation(out value);
            return value;
        }
    }
}
}
