using System;
using QueltEngine;

namespace QueltScriptedPlayerTest
{
// Logs where the animated child stands each frame and the animation events it receives.
public class AnimationProbe : MonoBehaviour
{
    public Transform arm;

    void LateUpdate()
    {
        Debug.Log("anim: frame " + Time.frameCount + " time " + Time.time.ToString("0.0000") + " arm " +
                  arm.localPosition.x.ToString("0.0000") + " " + arm.localPosition.y.ToString("0.0000"));
    }

    void Halfway(string text)
    {
        Debug.Log("anim: event " + text + " at " + Time.time.ToString("0.0000"));
    }

    void Counted(int value)
    {
        Debug.Log("anim: count " + value);
    }
}
}
