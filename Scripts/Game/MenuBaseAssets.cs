using QueltEngine;

// The artwork, skins and sounds that every menu screen shares. Its game object also carries the audio
// source through which the screens play their sounds.
public class MenuBaseAssets : MonoBehaviour
{
    public Texture2D background;
    public GUISkin[] skinsHigh;
    public GUISkin[] skinsLow;
    public AudioClip[] sounds;       // 0 main click, 1 second click, 2 achievement jingle
    public Texture2D[] buttons;      // picture buttons: 0 menu, 1 retry, 3 reset, 4 no, 5 yes, 6 previous,
                                     // 7 next, 8 play, 9 continue, 10 close, 11 back to level selection
    public Texture2D[] menuButtons;  // the six main-menu buttons
    public Texture2D[] levelPictures; // level previews by the level record's pictureIndex
    public Texture2D[] pictures;     // titles, captions and (0) the loading page
    public Texture2D[] medals;       // kind + 3 x grade; 9 the perfect-run medal
    public Texture2D scoreStar;
}
