using QueltEngine;

namespace QueltGameTest
{
// Logs the scene's touch list's scroll offset and selection once a frame, after the list's own
// update, as "List frame N y Y row R".
public class ScrollListProbe : MonoBehaviour
{
    GUITouchScroll list;

    void Start()
    {
        list = (GUITouchScroll)Object.FindObjectOfType(typeof(GUITouchScroll));
    }

    void LateUpdate()
    {
        Debug.Log("List frame " + Time.frameCount + " y " + list.scrollPosition.y + " row " + list.selectedRow);
    }
}
}
