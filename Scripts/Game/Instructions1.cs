using QueltEngine;

// One page of the instructions: its title and text, and the picture beside them (-1 for none).
public class InstructionData
{
    public int pageNumber;
    public int pictureIndex; // index into Instructions1.pagePictures
    public string title;
    public string text;

    public InstructionData(int pageNumber, int pictureIndex, string title, string text)
    {
        this.pageNumber = pageNumber;
        this.pictureIndex = pictureIndex;
        this.title = title;
        this.text = text;
    }
}

// The instruction pages, turned with previous and next buttons that wrap around at either end.
public class Instructions1 : BaseScreen
{
    public Texture2D[] pagePictures;
    public InstructionData[] pages;
    public int page = 0;

    public Instructions1()
    {
        pages = new InstructionData[] {
            new InstructionData(0, -1, "Welcome, pilot",
                                "Fly the Plovex lander through each level, meet its goal, then touch down on the landing pad."),
            new InstructionData(1, 0, "Steering",
                                "Tilt the device (in a window: the arrow keys) to turn the lander. Small tilts are easier to control than large ones."),
            new InstructionData(2, 1, "Engine",
                                "Hold a finger (in a window: the mouse button) on the right half of the screen to fire the engine. Every burn uses fuel."),
            new InstructionData(3, 1, "Fuel",
                                "When the tank is empty the run is over. Short bursts take you further than one long burn."),
            new InstructionData(4, 2, "Bombs and bullets",
                                "A tap (in a window: a click) on the left half of the screen drops what the craft carries, straight down: a bomb onto the targets of a bomb level, a bullet on a rescue level, which knocks aside what it lands on and sinks in the sea."),
            new InstructionData(5, 3, "Landing",
                                "Land upright and slowly. A landing in the middle of the pad, every star and a quick time earn the best medals."),
        };
    }

    // The next page, after the last the first.
    public void NextPage()
    {
        page = page + 1 >= pages.Length ? 0 : page + 1;
    }

    // The previous page, before the first the last.
    public void PreviousPage()
    {
        page = page - 1 < 0 ? pages.Length - 1 : page - 1;
    }

    void OnGUI()
    {
        InstructionData shown = pages[page];
        UseMainSkin();
        DrawBackground();
        GUIStyle pageStyle = new GUIStyle();
        pageStyle.padding = new RectOffset(0, 0, 0, 0);
        GUILayout.BeginVertical(pageStyle, GUILayout.Width(Screen.width), GUILayout.Height(Screen.height));
        GUILayout.Label(assets.pictures[9], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                        GUILayout.ExpandWidth(true));

        GUILayout.BeginHorizontal();
        GUILayout.Space(buttonWidth * 0.25f);
        GUILayout.BeginVertical(GUILayout.ExpandHeight(true));
        GUILayout.FlexibleSpace();
        TextAnchor previous = GUI.skin.label.alignment;
        GUI.skin.label.alignment = TextAnchor.MiddleLeft;
        GUILayout.Label(shown.title);
        GUI.skin.label.alignment = previous;
        GUI.skin = GetSkin(2);
        previous = GUI.skin.label.alignment;
        GUI.skin.label.alignment = TextAnchor.MiddleLeft;
        GUILayout.Label(shown.text, GUILayout.ExpandHeight(false));
        GUI.skin.label.alignment = previous;
        GUILayout.FlexibleSpace();
        GUILayout.EndVertical();
        if (shown.pictureIndex >= 0)
            GUILayout.Label(pagePictures[shown.pictureIndex], GUILayout.Width(pictureRect.width),
                            GUILayout.Height(pictureRect.height));
        GUILayout.EndHorizontal();

        GUILayout.FlexibleSpace();
        GUI.skin = GetSkin(0);
        GUILayout.BeginHorizontal(GUILayout.ExpandWidth(true));
        if (GUILayout.Button(assets.buttons[6], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true)))
        {
            PreviousPage();
            PlaySound(1);
        }
        if (GUILayout.Button(assets.buttons[0], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true)))
            LoadSceneWithSound(Scenes.MainMenu, assets.sounds[0]);
        if (GUILayout.Button(assets.buttons[7], GUILayout.Width(buttonWidth), GUILayout.Height(buttonHeight),
                             GUILayout.ExpandWidth(true), GUILayout.ExpandHeight(true)))
        {
            NextPage();
            PlaySound(1);
        }
        GUILayout.EndHorizontal();
        GUILayout.EndVertical();
    }
}
