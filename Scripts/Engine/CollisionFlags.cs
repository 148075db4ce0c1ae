namespace QueltEngine
{
// Where a character controller's last move touched something (bits).
public enum CollisionFlags
{
    None = 0,
    Sides = 1,
    Above = 2,
    Below = 4
}
}
