using QueltEngine;

// Smoothing over the frame's delta time, as the stock scripts use it.
public static class StockMath
{
    // Mathf's smoothing step, unlimited in speed, over this frame. A frame of no time (paused) leaves
    // the value and its velocity as they are: the step would divide by the zero length when it sits on
    // its target, and the velocity would stay not-a-number for good.
    public static float SmoothDamp(float current, float target, ref float velocity, float smoothTime)
    {
        float deltaTime = Time.deltaTime;
        if (deltaTime <= 0)
            return current;
        return Mathf.SmoothDamp(current, target, ref velocity, smoothTime, float.PositiveInfinity, deltaTime);
    }

    public static float SmoothDampAngle(float current, float target, ref float velocity, float smoothTime)
    {
        float deltaTime = Time.deltaTime;
        if (deltaTime <= 0)
            return current;
        return Mathf.SmoothDampAngle(current, target, ref velocity, smoothTime, float.PositiveInfinity, deltaTime);
    }
}
