using QueltEngine;

namespace QueltGUIPlayerTest
{
// Asks the main camera's GUI layer which element lies under a few screen points once the layer has
// drawn.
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
}
}
