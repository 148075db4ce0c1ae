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

    // Every menu scene holds these assets beside its screen; a screen the data lost cannot name itself,
    // so the assets do, once every object of the scene is awake. The result screen's stores of progress
    // are made without it, so the finished level, its achievement and a level group it opens are kept
    // (the windows that tell them are not shown).
    void Start()
    {
        if (Object.FindObjectOfType(typeof(BaseScreen)) != null)
            return;
        int scene = Application.loadedLevel;
        if (scene == Scenes.Result)
        {
            bool groupOpened;
            Win.StoreProgress(out groupOpened);
        }
        bool leadsOn = scene == Scenes.MainMenu || scene == Scenes.Intro || scene == Scenes.Result;
        MissingParts.ScreenCannotBeShown(ScreenOf(scene), leadsOn ? Scenes.LevelSelection : Scenes.MainMenu);
    }

    // The screen the build places in each menu scene.
    static string ScreenOf(int scene)
    {
        switch (scene)
        {
        case Scenes.MainMenu:
            return typeof(MainMenu).Name;
        case Scenes.LevelMenu:
            return typeof(LevelMenu).Name;
        case Scenes.Instructions:
            return typeof(Instructions1).Name;
        case Scenes.Settings:
            return typeof(SettingsScr).Name;
        case Scenes.Credits:
            return typeof(About).Name;
        case Scenes.LevelSelection:
            return typeof(SelectLevel).Name;
        case Scenes.Death:
            return typeof(LoseScreen).Name;
        case Scenes.Result:
            return typeof(Win).Name;
        case Scenes.Achievements:
            return typeof(Achievements).Name;
        case Scenes.Intro:
            return typeof(GameIntro).Name;
        default:
            return "menu screen";
        }
    }
}
