using System;
using System.Reflection;
using QueltEngine;

namespace QueltGameTest
{
// Drives the menu screens' logic on the real runtime: medal grading, the shared sizes, the touch list's
// and the credits' touch handling, the instruction pages and the main menu's first-launch sound. Each
// method answers what it saw as one line.
public static class ScreenProbes
{
    static string Medals(float s, float t, int p, LevelData level)
    {
        int[] indices = new int[3];
        string[] captions = new string[3];
        int count = BaseScreen.GradeMedals(s, t, p, level, indices, captions);
        string text = "";
        for (int i = 0; i < count; i++)
            text += (i > 0 ? " " : "") + indices[i] + "(" + captions[i] + ")";
        return text;
    }

    // Level 1: gold 8, silver 8; level 3: gold 8.8, silver 10.92.
    public static string MedalGrading()
    {
        LevelData one = Settings.levels[1], three = Settings.levels[3];
        return string.Join(" | ", new string[] {
            Medals(1.0f, 8.0f, 50, one),   // perfect run at exactly gold
            Medals(1.0f, 8.01f, 50, one),  // a time above gold: three medals
            Medals(0.8f, 9.0f, 20, three), // 0.8 is not above 0.8
            Medals(0.81f, 11.0f, 10, three),
            Medals(0.7f, 8.8f, 0, three),  // 0.7f is captioned 69
            Medals(0.5f, 0.0f, 50, three),
        });
    }

    public static string GoalTexts()
    {
        string text = "";
        for (int goal = 0; goal <= 6; goal++)
            text += (goal > 0 ? " " : "") + goal + ":" + (BaseScreen.GoalText(goal) == "" ? "empty" : "text");
        return text + " distinct " + (BaseScreen.GoalText(1) != BaseScreen.GoalText(2) &&
                                      BaseScreen.GoalText(2) != BaseScreen.GoalText(3) &&
                                      BaseScreen.GoalText(3) != BaseScreen.GoalText(4));
    }

    static string Sizes()
    {
        return BaseScreen.buttonWidth + "x" + BaseScreen.buttonHeight + " title " + BaseScreen.titleRect.width + "x" +
               BaseScreen.titleRect.height + " picture " + BaseScreen.pictureRect.width + "x" +
               BaseScreen.pictureRect.height + " medal " + BaseScreen.medalRowRect.height + " preview " +
               BaseScreen.previewRowRect.height + " pending " + BaseScreen.sizesPending;
    }

    static void ResetSizes()
    {
        BaseScreen.buttonWidth = 160;
        BaseScreen.buttonHeight = 80;
        BaseScreen.titleRect = new Rect(0, 0, 512, 128);
        BaseScreen.pictureRect = new Rect(0, 0, 360, 256);
        BaseScreen.medalRowRect = new Rect(0, 0, 150, 150);
        BaseScreen.previewRowRect = new Rect(0, 0, 256, 256);
        BaseScreen.sizesPending = true;
    }

    // The halving on a low-resolution device (generation 3), run twice, then on a high-resolution one.
    public static string Halving()
    {
        string text = "initial " + Sizes();
        Settings.deviceGeneration = 3;
        BaseScreen.HalveSizesOnce();
        text += "; low " + Sizes();
        BaseScreen.HalveSizesOnce();
        text += "; again " + Sizes();
        ResetSizes();
        Settings.deviceGeneration = 1;
        BaseScreen.HalveSizesOnce();
        text += "; high " + Sizes();
        ResetSizes();
        Settings.deviceGeneration = 0;
        return text;
    }

    static GUITouchScroll MakeList()
    {
        GUITouchScroll list = new GUITouchScroll();
        list.rowCount = 10;
        list.rowSize = new Vector2(300, 50);
        list.windowMargin = new Vector2(20, 30);
        list.listMargin = new Vector2(10, 20);
        return list;
    }

    static Vector2 At(float guiY)
    {
        return new Vector2(100, Screen.height - guiY);
    }

    // Touch positions count y up from the bottom: the list's top is 50 pixels below the screen's top.
    public static string RowUnderTouch()
    {
        GUITouchScroll list = MakeList();
        string text = "top " + list.TouchToRowIndex(At(50)) + " above " + list.TouchToRowIndex(At(10)) +
                      " row3 " + list.TouchToRowIndex(At(50 + 3 * 50 + 1)) + " last " +
                      list.TouchToRowIndex(At(50 + 9 * 50 + 49)) + " below " + list.TouchToRowIndex(At(50 + 20 * 50));
        list.scrollPosition = new Vector2(0, 120);
        text += " scrolled " + list.TouchToRowIndex(At(50));
        return text;
    }

    static string State(GUITouchScroll list)
    {
        return "row " + list.selectedRow + " speed " + list.releaseSpeed + " time " + list.releaseTime + " y " +
               Math.Round(list.scrollPosition.y, 3);
    }

    // A flick of 25 pixels over 0.1 s at time 1, coasting frames of 0.05 s; then a slow release; then a
    // still tap; then a tap that moves; then two fingers during a coast.
    public static string TouchScrolling()
    {
        GUITouchScroll list = MakeList();
        Vector2 none = Vector2.zero;
        list.HandleTouch(TouchPhase.FingerPlaced, At(60), none, 0, 0.8f);
        string text = "down " + State(list);
        list.HandleTouch(TouchPhase.FingerMoved, At(40), new Vector2(0, 20), 0.05f, 0.9f);
        text += "; moved " + State(list);
        list.HandleTouch(TouchPhase.FingerLifted, At(15), new Vector2(0, 25), 0.1f, 1.0f);
        text += "; flick " + State(list);
        string speeds = "";
        float y = list.scrollPosition.y;
        for (int frame = 1; frame <= 6; frame++)
        {
            list.Coast(1.0f + 0.05f * frame, 0.05f);
            float used = (list.scrollPosition.y - y) / 0.05f;
            y = list.scrollPosition.y;
            speeds += (frame > 1 ? "," : "") + Math.Round(used, 2);
        }
        text += "; coast " + speeds + " then " + list.releaseSpeed;

        list.HandleTouch(TouchPhase.FingerPlaced, At(60), none, 0, 2.0f);
        list.HandleTouch(TouchPhase.FingerMoved, At(55), new Vector2(0, 5), 0.05f, 2.05f);
        list.HandleTouch(TouchPhase.FingerLifted, At(50), new Vector2(0, 9), 0.1f, 2.1f);
        text += "; slow " + State(list);
        list.Coast(2.2f, 0.05f);
        text += " after " + Math.Round(list.scrollPosition.y, 3);

        list.scrollPosition = Vector2.zero;
        list.HandleTouch(TouchPhase.FingerPlaced, At(50 + 2 * 50 + 5), none, 0, 3.0f);
        list.HandleTouch(TouchPhase.FingerResting, At(50 + 2 * 50 + 5), none, 0.05f, 3.05f);
        list.HandleTouch(TouchPhase.FingerLifted, At(50 + 2 * 50 + 5), new Vector2(0, 30), 0.05f, 3.1f);
        text += "; tap " + State(list);

        list.HandleTouch(TouchPhase.FingerPlaced, At(50 + 4 * 50 + 5), none, 0, 4.0f);
        list.HandleTouch(TouchPhase.FingerMoved, At(50 + 4 * 50), new Vector2(0, 5), 0.05f, 4.05f);
        list.HandleTouch(TouchPhase.FingerLifted, At(50 + 4 * 50), none, 0.05f, 4.1f);
        text += "; moved tap " + State(list);

        list.HandleTouch(TouchPhase.FingerLifted, At(50), new Vector2(0, -40), 0.1f, 5.0f);
        list.HandleTouch(TouchPhase.FingerPlaced, At(50 + 1 * 50 + 5), none, 0, 5.02f);
        list.HandleTouch(TouchPhase.TouchCancelled, At(50 + 1 * 50 + 5), none, 0, 5.03f);
        text += "; cancelled " + list.selectedRow + " speed " + list.releaseSpeed;
        list.HandleTouch(TouchPhase.FingerLifted, At(50), new Vector2(0, -40), 0.1f, 5.05f);
        list.selectedRow = 3;
        list.Coast(5.1f, 0.1f);
        text += "; two fingers row " + list.selectedRow + " y " + Math.Round(list.scrollPosition.y, 3) +
                " speed " + list.releaseSpeed;
        return text;
    }

    // Steps that take no time: a flick whose last step took 0 s starts no coast in the list and leaves
    // the credits at their last speed; a coasting frame of 0 s moves nothing.
    public static string ZeroTimeSteps()
    {
        GUITouchScroll list = MakeList();
        list.HandleTouch(TouchPhase.FingerPlaced, At(60), Vector2.zero, 0, 1.0f);
        list.HandleTouch(TouchPhase.FingerMoved, At(40), new Vector2(0, 20), 0.05f, 1.0f);
        list.HandleTouch(TouchPhase.FingerLifted, At(10), new Vector2(0, 30), 0, 1.0f);
        string text = "list " + State(list);
        list.Coast(1.05f, 0.05f);
        text += " then y " + list.scrollPosition.y;
        list.HandleTouch(TouchPhase.FingerLifted, At(10), new Vector2(0, 25), 0.1f, 2.0f);
        list.Coast(2.0f, 0);
        text += "; coast without time speed " + list.releaseSpeed + " y " + list.scrollPosition.y;

        About credits = new About();
        credits.HandleTouch(TouchPhase.FingerLifted, new Vector2(0, 25), 0.1f, 1.0f);
        credits.HandleTouch(TouchPhase.FingerLifted, new Vector2(0, 40), 0, 1.5f);
        credits.Coast(1.5f, 0);
        text += "; credits speed " + credits.releaseSpeed + " time " + credits.releaseTime + " y " +
                credits.scrollPosition.y;
        return text;
    }

    // The credits: a touch-down does not stop a coast, and a slow release restarts it.
    public static string CreditsScrolling()
    {
        About credits = new About();
        credits.HandleTouch(TouchPhase.FingerLifted, new Vector2(0, 25), 0.1f, 1.0f);
        credits.HandleTouch(TouchPhase.FingerPlaced, Vector2.zero, 0, 1.1f);
        string text = "down speed " + credits.releaseSpeed;
        credits.HandleTouch(TouchPhase.FingerMoved, new Vector2(0, 4), 0.05f, 1.15f);
        credits.HandleTouch(TouchPhase.FingerLifted, new Vector2(0, 3), 0.05f, 1.2f);
        text += " slow release speed " + credits.releaseSpeed + " time " + credits.releaseTime + " y " +
                credits.scrollPosition.y;
        credits.Coast(1.3f, 0.1f);
        text += " coast y " + Math.Round(credits.scrollPosition.y, 3);
        Settings.deviceGeneration = 2;
        text += "; gap low " + About.SectionGap();
        Settings.deviceGeneration = 1;
        text += " high " + About.SectionGap();
        Settings.deviceGeneration = 0;
        return text;
    }

    public static string InstructionPages()
    {
        Instructions1 screen = new Instructions1();
        string text = "pages " + screen.pages.Length + ":";
        foreach (InstructionData page in screen.pages)
            text += " " + page.pageNumber + "/" + page.pictureIndex + (string.IsNullOrEmpty(page.title) ||
                                                                    string.IsNullOrEmpty(page.text) ? "/empty" : "");
        screen.PreviousPage();
        text += "; previous from first " + screen.page;
        screen.NextPage();
        text += " next from last " + screen.page;
        screen.NextPage();
        screen.NextPage();
        text += " two on " + screen.page;
        return text;
    }

    static void Invoke(object target, string message)
    {
        target.GetType().GetMethod(message, BindingFlags.Instance | BindingFlags.NonPublic).Invoke(target, null);
    }

    // The main menu's Awake on a first launch, after the player turned sound off, and after a reset;
    // then its Start on both kinds of device, which leaves the shared sizes alone.
    public static string MainMenuStartUp()
    {
        PlayerPrefs.DeleteAll();
        MainMenu menu = new MainMenu();
        string text = "before " + PlayerPrefs.HasKey(PrefKeys.Audio);
        Invoke(menu, "Awake");
        text += " first " + Settings.GetAudio();
        Settings.SetAudio(0);
        Invoke(menu, "Awake");
        text += " off stays " + Settings.GetAudio();
        Settings.ResetGame();
        Invoke(menu, "Awake");
        text += " after reset " + Settings.GetAudio();

        BaseScreen.sizesPending = true;
        Settings.deviceGeneration = 4;
        Invoke(menu, "Start");
        text += "; low " + menu.menuButtonWidth + "x" + menu.menuButtonHeight + " shared " + BaseScreen.buttonWidth +
                " pending " + BaseScreen.sizesPending;
        Settings.deviceGeneration = 1;
        Invoke(menu, "Start");
        text += " high " + menu.menuButtonWidth + "x" + menu.menuButtonHeight;
        Settings.deviceGeneration = 0;
        return text;
    }
}
}
