using QueltEngine;

namespace QueltGUIPlayerTest
{
// The GUI texts of the touch-button bundle from a script: at the recorded touches of frame 12 it asks
// the camera's GUI layer and the elements which element lies under each finger, logs the texts'
// screen rectangles, and plays the managed members' cases on its own disabled text ("Scratch"), each
// result one line.
public class GUITextProbe : MonoBehaviour
{
    static void Log(string text) { Debug.Log("guitext: " + text); }

    static string Name(Object o) { return o != null ? o.name : "null"; }

    static string Show(Rect r) { return "(" + r.x + "," + r.y + "," + r.width + "," + r.height + ")"; }

    void Update()
    {
        if (Time.frameCount == 12)
        {
            HitTests();
            MemberChecks();
        }
    }

    void HitTests()
    {
        Camera camera = GameObject.Find("Main Camera").GetComponent<Camera>();
        GUILayer layer = camera.GetComponent<GUILayer>();
        GUIText digits = GameObject.Find("Digits").GetComponent<GUIText>();
        GUIText over = GameObject.Find("Over").GetComponent<GUIText>();
        foreach (Touch touch in Input.touches)
        {
            Vector3 point = new Vector3(touch.position.x, touch.position.y, 7);
            Log("touch " + (int)point.x + "," + (int)point.y + " layer=" + Name(layer.HitTest(point)) +
                " digits=" + digits.HitTest(point) + "/" + digits.HitTest(point, camera) + " over=" + over.HitTest(point));
        }
        foreach (string name in new string[] { "Caption", "Scaled", "Lines", "Digits", "Over", "Scratch" })
        {
            GUIText text = GameObject.Find(name).GetComponent<GUIText>();
            Log("rect " + name + " " + Show(text.GetScreenRect()) + " " + Show(text.GetScreenRect(camera)));
        }
        foreach (string name in new string[] { "Picture", "Ignored" })
        {
            GUITexture texture = GameObject.Find(name).GetComponent<GUITexture>();
            Log("rect " + name + " " + Show(texture.GetScreenRect()) + " " + Show(texture.GetScreenRect(camera)));
        }
    }

    void MemberChecks()
    {
        GUIText scratch = GetComponent<GUIText>();
        GUIText digits = GameObject.Find("Digits").GetComponent<GUIText>();

        // The material: a copy of the default font's material, made once and kept.
        Material first = scratch.material;
        Material second = scratch.material;
        Log("material " + Name(first) + " same=" + (first == second) +
            " default=" + Name(scratch.font.material) + " copy=" + (first != scratch.font.material));
        scratch.material = null;
        Log("material cleared " + Name(scratch.material) + " fresh=" + (scratch.material != first));
        // A text's own material stays its own once copied.
        Material overCopy = GameObject.Find("Over").GetComponent<GUIText>().material;
        Log("own material " + Name(overCopy));

        // The font: null selects the default one again.
        scratch.font = digits.font;
        Log("font " + Name(scratch.font));
        scratch.font = null;
        Log("font null " + Name(scratch.font));

        // 16-bit anchor and alignment: narrowed on the way in, sign-extended on the way out.
        int[] anchors = { 4, 65537, 65535, 8, 9 };
        foreach (int value in anchors)
        {
            scratch.anchor = (TextAnchor)value;
            scratch.alignment = (TextAlignment)value;
            Log("anchor " + value + " reads " + (int)scratch.anchor + " alignment " + (int)scratch.alignment);
        }

        scratch.text = "abc\u00e9";
        Log("text " + scratch.text + " length=" + scratch.text.Length);
        scratch.text = null;
        Log("text null \"" + scratch.text + "\"");
        scratch.pixelOffset = new Vector2(0.4f, -0.6f);
        Vector2 offset = scratch.pixelOffset;
        Log("pixelOffset " + offset.x + "," + offset.y);
        scratch.lineSpacing = 1.5f;
        scratch.tabSize = 2.25f;
        scratch.fontSize = 12;
        scratch.fontStyle = FontStyle.Normal;
        Log("lineSpacing " + scratch.lineSpacing + " tabSize " + scratch.tabSize + " fontSize " + scratch.fontSize +
            " fontStyle " + (int)scratch.fontStyle);
        scratch.fontSize = 0;

        // Pixel correct at (0.5, 0.5) with the offset (0.4, -0.6): anchored at pixel (160, 239); one grid
        // cell is 16 pixels wide and, at line spacing 1.5, the line 24 high.
        scratch.text = "0";
        scratch.font = digits.font;
        scratch.anchor = TextAnchor.UpperLeft;
        Log("anchored " + Show(scratch.GetScreenRect()));
        scratch.text = "";
        Log("empty " + Show(scratch.GetScreenRect()));

        // A text past 16,383 UTF-16 units is measured as its first 16,383, with one console line.
        scratch.text = new string('0', 16390);
        Rect longRect = scratch.GetScreenRect();
        scratch.GetScreenRect();
        Log("long width=" + longRect.width + " kept=" + scratch.text.Length);
        scratch.text = "";

        // Fonts.
        Font grid = digits.font;
        scratch.font = null;
        Font builtin = scratch.font;
        Log("font material " + Name(grid.material) + " " + Name(builtin.material));
        Log("has " + grid.HasCharacter('5') + " " + builtin.HasCharacter('A') + " " + builtin.HasCharacter('\u4e00'));
        string[] names = builtin.fontNames;
        Log("fontNames " + names.Length);
        builtin.fontNames = new string[] { "Sans", null };
        Log("fontNames after " + builtin.fontNames.Length);
        Material keep = grid.material;
        grid.material = null;
        Log("font material cleared " + Name(grid.material));
        grid.material = keep;
        Log("font material back " + Name(grid.material));
        try
        {
            Log("new font " + new Font().HasCharacter('a'));
        }
        catch (System.NullReferenceException)
        {
            Log("new font raises");
        }
    }
}
}
