using System;

namespace QueltEngine
{
// Single-precision functions for scripts and the other math types. Each member widens its floats to
// double, computes and rounds its result to single; the power-of-two functions and the noise are
// internal calls. It holds no state.
public sealed partial class Mathf
{
    // 8 times the smallest positive float: the absolute floor of Approximately.
    const float kApproximatelyFloor = float.Epsilon * 8f;

    public static float Sin(float f) { return (float)Math.Sin(f); }
    public static float Cos(float f) { return (float)Math.Cos(f); }
    public static float Tan(float f) { return (float)Math.Tan(f); }
    public static float Asin(float f) { return (float)Math.Asin(f); }
    public static float Acos(float f) { return (float)Math.Acos(f); }
    public static float Atan(float f) { return (float)Math.Atan(f); }
    public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
    public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
    public static float Abs(float f) { return Math.Abs(f); }
    public static int Abs(int value) { return Math.Abs(value); }
    public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
    public static float Exp(float power) { return (float)Math.Exp(power); }
    // The logarithm of f to base p.
    public static float Log(float f, float p) { return (float)Math.Log(f, p); }
    public static float Log(float f) { return (float)Math.Log(f); }
    public static float Log10(float f) { return (float)Math.Log10(f); }
    public static float Ceil(float f) { return (float)Math.Ceiling(f); }
    public static float Floor(float f) { return (float)Math.Floor(f); }
    // Halves go to the even neighbour.
    public static float Round(float f) { return (float)Math.Round(f); }
    public static int CeilToInt(float f) { return (int)Math.Ceiling(f); }
    public static int FloorToInt(float f) { return (int)Math.Floor(f); }
    public static int RoundToInt(float f) { return (int)Math.Round(f); }

    // A not-a-number first argument gives the second.
    public static float Min(float a, float b) { return a < b ? a : b; }
    public static float Max(float a, float b) { return a > b ? a : b; }
    public static int Min(int a, int b) { return a < b ? a : b; }
    public static int Max(int a, int b) { return a > b ? a : b; }

    // 0 for no values.
    public static float Min(params float[] values)
    {
        if (values.Length == 0)
            return 0f;
        float result = values[0];
        for (int i = 1; i < values.Length; i++)
            if (values[i] < result)
                result = values[i];
        return result;
    }

    public static int Min(params int[] values)
    {
        if (values.Length == 0)
            return 0;
        int result = values[0];
        for (int i = 1; i < values.Length; i++)
            if (values[i] < result)
                result = values[i];
        return result;
    }

    public static float Max(params float[] values)
    {
        if (values.Length == 0)
            return 0f;
        float result = values[0];
        for (int i = 1; i < values.Length; i++)
            if (values[i] > result)
                result = values[i];
        return result;
    }

    public static int Max(params int[] values)
    {
        if (values.Length == 0)
            return 0;
        int result = values[0];
        for (int i = 1; i < values.Length; i++)
            if (values[i] > result)
                result = values[i];
        return result;
    }

    // -1 for negative numbers and not-a-number, 1 otherwise (0 and -0 included).
    public static float Sign(float f) { return f >= 0f ? 1f : -1f; }

    // The minimum test comes first; a not-a-number value comes back unchanged.
    public static float Clamp(float value, float min, float max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }

    public static int Clamp(int value, int min, int max)
    {
        if (value < min)
            return min;
        if (value > max)
            return max;
        return value;
    }

    public static float Clamp01(float value)
    {
        if (value < 0f)
            return 0f;
        if (value > 1f)
            return 1f;
        return value;
    }

    public static float Lerp(float a, float b, float t)
    {
        return a + (b - a) * Clamp01(t);
    }

    // Where value lies between from and to, 0 to 1; 0 when the two are equal.
    public static float InverseLerp(float from, float to, float value)
    {
        if (from < to)
        {
            if (value < from)
                return 0f;
            if (value > to)
                return 1f;
            value -= from;
            return value / (to - from);
        }
        if (from > to)
        {
            if (value < to)
                return 1f;
            if (value > from)
                return 0f;
            return 1f - (value - to) / (from - to);
        }
        return 0f;
    }

    // Interpolates along the shorter arc; the result is not wrapped into 0..360.
    public static float LerpAngle(float a, float b, float t)
    {
        float delta = Repeat(b - a, 360f);
        if (delta > 180f)
            delta -= 360f;
        return a + delta * Clamp01(t);
    }

    public static float MoveTowards(float current, float target, float maxDelta)
    {
        if (Abs(target - current) <= maxDelta)
            return target;
        return current + Sign(target - current) * maxDelta;
    }

    public static float MoveTowardsAngle(float current, float target, float maxDelta)
    {
        target = current + DeltaAngle(current, target);
        return MoveTowards(current, target, maxDelta);
    }

    // The shortest signed difference of two angles in degrees, in (-180, 180].
    public static float DeltaAngle(float current, float target)
    {
        float delta = Repeat(target - current, 360f);
        if (delta > 180f)
            delta -= 360f;
        return delta;
    }

    public static float SmoothStep(float from, float to, float t)
    {
        t = Clamp01(t);
        t = -2f * t * t * t + 3f * t * t;
        return to * t + from * (1f - t);
    }

    // Maps |value| / absmax through the power gamma, keeping the sign; values beyond absmax pass.
    public static float Gamma(float value, float absmax, float gamma)
    {
        bool negative = value < 0f;
        float absolute = Abs(value);
        if (absolute > absmax)
            return negative ? -absolute : absolute;
        float result = Pow(absolute / absmax, gamma) * absmax;
        return negative ? -result : result;
    }

    public static bool Approximately(float a, float b)
    {
        return Abs(b - a) < Max(1E-06f * Max(Abs(a), Abs(b)), kApproximatelyFloor);
    }

    public static float Repeat(float t, float length)
    {
        return t - Floor(t / length) * length;
    }

    public static float PingPong(float t, float length)
    {
        t = Repeat(t, length * 2f);
        return length - Abs(t - length);
    }

    // One step of a critically damped spring from current towards target; never passes the target.
    public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                   float maxSpeed, float deltaTime)
    {
        smoothTime = Max(0.0001f, smoothTime);
        float omega = 2f / smoothTime;
        float x = omega * deltaTime;
        float e = 1f / (1f + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        float goal = target;
        float maxChange = maxSpeed * smoothTime;
        change = Clamp(change, -maxChange, maxChange);
        target = current - change;
        float temp = (currentVelocity + omega * change) * deltaTime;
        currentVelocity = (currentVelocity - omega * temp) * e;
        float output = target + (change + temp) * e;
        if (goal - current > 0f == output > goal)
        {
            // At the goal the velocity is 0; dividing 0 by a paused frame's deltaTime of 0 would make it
            // not-a-number, and every later step with it.
            output = goal;
            currentVelocity = 0f;
        }
        return output;
    }

    // SmoothDamp towards the angle target by the shorter way round.
    public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                        float maxSpeed, float deltaTime)
    {
        target = current + DeltaAngle(current, target);
        return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
    }
}
}
