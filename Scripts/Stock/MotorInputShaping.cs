using QueltEngine;

// What the motor's input controllers share: the input's direction kept, its strength the square of
// the deflection clamped to 1.
public static class MotorInputShaping
{
    public static Vector3 Shape(Vector3 direction)
    {
        if (direction == Vector3.zero)
            return direction;
        float length = direction.magnitude;
        direction = direction / length;
        length = Mathf.Min(1, length);
        length = length * length;
        return direction * length;
    }
}
