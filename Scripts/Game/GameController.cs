using QueltEngine;

// The in-level display's bottom panels: the fuel gauge, the ammunition left and the touch zones for
// firing and thrust. The craft sets the pressed states; the level switches the weapon panel on.
public class GameController : MonoBehaviour
{
    public Texture2D[] panelTextures;
    public Texture2D[] buttonTextures;
    public Texture2D[] pressedTextures;
    public Texture2D[] fuelFrames; // 0 full .. 8 empty
    public Texture2D[] ammoPictures; // by ammunition count
    public bool showWeaponPanel = false;
    public bool firePressed = false;
    public bool thrustPressed = false;
    public LevelAttributes2D levelAttributes;

    // The gauge's last frame, shown once the tank is empty.
    public const int kEmptyFrame = 8;

    void Awake()
    {
        levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
    }

    // An editor aid (the player never calls it): the controller's icon where it stands.
    void OnDrawGizmos()
    {
        Gizmos.DrawIcon(transform.position, "game-controller-icon.png");
    }

    // A full tank shows frame 0, any fuel below full frame 1 or more, an empty tank the last frame.
    public static int FuelFrame(float fuel, float startFuel)
    {
        float share = fuel / startFuel;
        if (share <= 0.0f)
            return kEmptyFrame;
        return kEmptyFrame - Mathf.FloorToInt(share * kEmptyFrame);
    }

    void OnGUI()
    {
        // A level scene made without the panels' pictures (a test scene) shows no panels.
        if (fuelFrames == null || fuelFrames.Length == 0 || panelTextures == null || panelTextures.Length == 0)
            return;
        float W = Screen.width, H = Screen.height;
        bool high = Settings.IsHighRes();
        float p = high ? 300 : 150, g = high ? 120 : 60;
        GUI.DrawTexture(new Rect(W - p + 2, H - p + 2, p, p), panelTextures[1]);
        if (levelAttributes == null)
            MissingParts.LevelCannotBePlayed("LevelAttributes2D");
        int frame = FuelFrame(PlovexPlayer.fuel,
                              levelAttributes != null ? levelAttributes.startFuel : LevelAttributes2D.kDefaultStartFuel);
        GUI.DrawTexture(new Rect(W - 0.85f * p, H - 0.8f * g, g, g), fuelFrames[frame]);
        if (showWeaponPanel)
        {
            GUI.DrawTexture(new Rect(-2, H - p + 2, p, p), panelTextures[0]);
            GUI.DrawTexture(new Rect(0, H - p, p, p), firePressed ? pressedTextures[0] : buttonTextures[0]);
            PlovexPlayer craft = levelAttributes != null ? levelAttributes.player : null;
            if (craft != null)
                GUI.DrawTexture(new Rect(0.45f * p, H - 0.8f * g, g, g), ammoPictures[craft.ammo]);
        }
        GUI.DrawTexture(new Rect(W - p, H - p, p, p), thrustPressed ? pressedTextures[1] : buttonTextures[1]);
    }
}
