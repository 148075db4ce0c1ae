using System;
using QueltEngine;

// The target of the pointer messages: periphery-input.txt touches the screen beside and over it; each
// frame's messages are logged on one line, in the order they came.
namespace QueltPeripheryPlayerTest
{
public class MouseProbe : MonoBehaviour
{
    const int kLastFrame = 160;
    // The log prefix; only the probe that ends the run counts towards its end.
    public string label = "mouse";
    public bool endsRun = true;
    string m_Frame = "";
    bool m_Finished;

    void Note(string name) { m_Frame += (m_Frame.Length > 0 ? " " : "") + name; }

    void OnPointerArrive() { Note("arrive"); }
    void OnPointerStay() { Note("stay"); }
    void OnPointerLeave() { Note("leave"); }
    void OnPointerPress() { Note("press"); }
    void OnPointerRelease() { Note("release"); }
    void OnPointerHeld() { Note("held"); }

    // The host page's messages (periphery-input.txt's page records), to the target by its path.
    void OnPageNumber(int number) { Debug.Log("page: number " + number); }
    void OnPageScale(float scale) { Debug.Log("page: scale " + scale.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
    void OnPageText(object text) { Debug.Log("page: text [" + text + "] " + (text is string)); }
    // No value: a method without parameters takes it.
    void OnPageNothing() { Debug.Log("page: nothing"); }
    void OnPageBoxed(object value) { Debug.Log("page: boxed " + value.GetType().FullName); }

    // Drawing the GUI costs every frame of the run: once the pointer's frames are over, the GUI
    // element and the cameras' GUI layers are switched off.
    void SwitchOffTheGUI()
    {
        foreach (Camera camera in Camera.allCameras)
        {
            GUILayer layer = (GUILayer)camera.GetComponent(typeof(GUILayer));
            if (layer != null)
                layer.enabled = false;
        }
        gameObject.active = false;
    }

    void LateUpdate()
    {
        if (m_Frame.Length > 0)
            Debug.Log(label + ": " + m_Frame);
        m_Frame = "";
        if (!m_Finished && Time.frameCount >= kLastFrame)
        {
            m_Finished = true;
            if (endsRun)
                ProbeEnd.Finish();
            else
                SwitchOffTheGUI();
        }
    }
}
}

namespace QueltPeripheryPlayerTest
{
// A page message's receiver that destroys its own object, and its bystander on the same object.
public class PageDestroyer : MonoBehaviour
{
    void OnPageDestroy()
    {
        Debug.Log("page: destroying " + name);
        DestroyImmediate(gameObject);
        Debug.Log("page: destroyed");
    }
}
}
