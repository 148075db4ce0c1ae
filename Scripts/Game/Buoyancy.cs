using QueltEngine;

// The lift that keeps a body afloat, shared by victims and floaters: below the band of `floatHeight`
// over the water the lift grows from nothing to full, damped by the vertical speed.
public static class Buoyancy
{
    // One step; returns false, applying nothing, when floatHeight is not positive (the band would
    // divide by zero).
    public static bool Apply(Transform transform, Rigidbody body, float waterLevel, float floatHeight,
                             Vector3 buoyancyOffset, float bounceDamp)
    {
        if (!(floatHeight > 0))
            return false;
        Vector3 point = transform.position + transform.TransformDirection(buoyancyOffset);
        float f = 1.0f - (point.y - waterLevel) / floatHeight;
        if (f > 0)
        {
            Vector3 lift = -Physics.gravity * (f - body.velocity.y * bounceDamp);
            body.AddForceAtPosition(lift, point);
        }
        return true;
    }
}
