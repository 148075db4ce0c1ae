// The strings the stock scripts send, look for or name, in one place: scenes and shaders that work
// with the stock scripts use the same words.
public static partial class StockNames
{
    // Cameras, triggers and dragging.
    public const string ActivateTriggerMessage = "DoActivateTrigger";
    public const string DraggerObject = "Drag Handle";
    public const string DragCoroutine = "DragObject";
    public const string DestroyNowCall = "DestroyNow";
    public const string MouseXAxis = "Mouse X";
    public const string MouseYAxis = "Mouse Y";

    // The five properties of the simple water shader.
    public const string WaterWaveSpeed = "_RippleSpeed";
    public const string WaterWaveScale = "_RippleScale";
    public const string WaterWaveOffset = "_RippleOffset";
    public const string WaterFirstMatrix = "_RippleMatrixA";
    public const string WaterSecondMatrix = "_RippleMatrixB";

    // The object whose position the touch control schemes start from.
    public const string SpawnObject = "Start Point";

    // Side-view levels.
    public const string LevelWallsObject = "Level Walls";
    public const string LeftWallObject = "Left Wall";
    public const string RightWallObject = "Right Wall";
    public const string TopWallObject = "Top Wall";
    public const string BottomWallObject = "Bottom Wall";
    public const string NoLevelAttributes = "The scene has no LevelAttributes object";
    public const string DeathMessage = "OnDeath";
    public const string DeathTriggerIcon = "Death Icon";
    public const string PlatformTargetIcon = "Platform Target Icon";
    public const string SpawnPointIcon = "Spawn Icon";
}
