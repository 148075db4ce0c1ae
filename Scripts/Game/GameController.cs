using QueltEngine;

// The in-level display's bottom panels: the fuel gauge, the ammunition left and the touch zones for
// firing and thrust. The craft sets the pressed states; the level switches the weapon panel on.
public class GameController : MonoBehaviour
{
    public Texture2D[] panelTextures;
    public Texture2D[] buttonTextures;
    public Texture2D[] pressedTextures;
    public Texture2D[] fuelTextures;
    public Texture2D[] ammoPictures;
    public bool showWeaponPanel = false;
    public bool firePressed = false;
    public bool thrustPressed = false;
    public LevelAttributes2D levelAttributes;

    void Awake()
    {
        levelAttributes = (LevelAttributes2D)Object.FindObjectOfType(typeof(LevelAttributes2D));
    }
}
