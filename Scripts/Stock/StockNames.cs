// The words the stock control scripts use: the messages they send, the tags, buttons and object names
// they name, and the lines they log. Receivers of a message use the same constant.
public static partial class StockNames
{
    // Character motor: sent to its own game object.
    public const string MotorFell = "OnMotorFell";
    public const string MotorLanded = "OnMotorLanded";
    public const string MotorJumped = "OnMotorJumped";
    public const string MotorVelocitySet = "OnMotorVelocitySet";

    // Third-person controller: the take-off reaches the controller's own DidJump.
    public const string ThirdPersonTakeOff = "DidJump";
    public const string ThirdPersonApex = "OnThirdPersonApex";
    public const string ThirdPersonLanded = "OnThirdPersonLanded";
    public const string PlayerTag = "Player";
    public const string NoAnimationComponent = "No animation component found: the character's animations are off";
    public const string NoIdleClip = "No idle clip given: the character's animations are off";
    public const string NoWalkClip = "No walk clip given: the character's animations are off";
    public const string NoRunClip = "No run clip given: the character's animations are off";
    public const string NoJumpPoseClip =
        "No jump pose clip given and jumping is allowed: the character's animations are off";

    // Third-person camera.
    public const string SnapButton = "Fire2";
    public const string CameraMissing = "The third-person camera has no camera to move and turns itself off";
    public const string CameraNoController =
        "The third-person camera needs a ThirdPersonController on its object; it does nothing";

    // Mesh combiner.
    public const string CombinedMeshName = "Combined mesh";
    public const string CombinedChildName = "Combined mesh";
    public const string MeshRendererClass = "MeshRenderer";
}
