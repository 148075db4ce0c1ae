using QueltEngine;

namespace QueltGUIPlayerTest
{
// Asks the main camera's GUI layer which element lies under a few screen points once the layer has
// drawn, and draws the screen-space texture's picture through a GUI group that offsets and clips it.
public class ElementShowcase : MonoBehaviour
{
    static void Log(string text) { Debug.Log("gui: " + text); }

    void Update()
    {
        if (Time.frameCount != 2)
            return;
        GUILayer layer = GameObject.Find("Main Camera").GetComponent<GUILayer>();
        Vector3[] points = { new Vector3(160, 240, 0), new Vector3(140, 220, 0), new Vector3(180, 240, 0), new Vector3(10, 10, 0) };
        foreach (Vector3 point in points)
        {
            GUIElement hit = layer.HitTest(point);
            Log("hit " + (int)point.x + "," + (int)point.y + " " + (hit != null ? hit.name : "none"));
        }
    }

    void OnGUI()
    {
        if (Event.current.type != EventType.Repaint)
            return;
        Texture picture = GameObject.Find("Picture").GetComponent<GUITexture>().texture;
        // The group's corner is (20, 300) from the top left; the picture starts 10 inside it and is cut
        // at the group's far edges (60, 340).
        GUI.BeginGroup(new Rect(20, 300, 40, 40));
        GUI.DrawTexture(new Rect(10, 10, 100, 100), picture);
        GUI.EndGroup();
    }
}
}
