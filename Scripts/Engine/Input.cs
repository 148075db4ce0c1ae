namespace QueltEngine
{
// The device's input as scripts see it: keys and buttons of the input manager, the mouse (one finger
// simulates it), the touch table and the accelerometer. Every member but the four below and the
// array builders is an internal call (the generated part of this class).
public sealed partial class Input
{
    public static bool GetKey(string name)
    {
        return GetKeyString(name);
    }

    public static bool GetKey(KeyCode key)
    {
        return GetKeyInt((int)key);
    }

    public static bool GetKeyDown(string name)
    {
        return GetKeyDownString(name);
    }

    public static bool GetKeyDown(KeyCode key)
    {
        return GetKeyDownInt((int)key);
    }

    public static bool GetKeyUp(string name)
    {
        return GetKeyUpString(name);
    }

    public static bool GetKeyUp(KeyCode key)
    {
        return GetKeyUpInt((int)key);
    }

    public static Vector3 mousePosition
    {
        get
        {
            Vector3 position;
            INTERNAL_get_mousePosition(out position);
            return position;
        }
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

    public static Touch GetTouch(int index)
    {
        Touch touch;
        INTERNAL_CALL_GetTouch(index, out touch);
        return touch;
    }

    public static AccelerationEvent GetAccelerationEvent(int index)
    {
        AccelerationEvent sample;
        INTERNAL_CALL_GetAccelerationEvent(index, out sample);
        return sample;
    }

    public static Quaternion GetRotation(int deviceID)
    {
        Quaternion rotation;
        INTERNAL_CALL_GetRotation(deviceID, out rotation);
        return rotation;
    }

    public static Vector3 GetPosition(int deviceID)
    {
        Vector3 position;
        INTERNAL_CALL_GetPosition(deviceID, out position);
        return position;
    }

    // A new array at every read, ordered by finger ID (the touch table does not change within a frame).
    public static Touch[] touches
    {
        get
        {
            int count = touchCount;
            Touch[] result = new Touch[count];
            for (int i = 0; i < count; ++i)
                result[i] = GetTouch(i);
            return result;
        }
    }

    public static AccelerationEvent[] accelerationEvents
    {
        get
        {
            int count = accelerationEventCount;
            AccelerationEvent[] result = new AccelerationEvent[count];
            for (int i = 0; i < count; ++i)
                result[i] = GetAccelerationEvent(i);
            return result;
        }
    }
}
}
