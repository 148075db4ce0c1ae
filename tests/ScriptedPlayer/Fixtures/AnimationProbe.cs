using System;
using QueltEngine;

namespace QueltScriptedPlayerTest
{
// Logs where the animated child stands each frame and the animation events it receives.
public class AnimationProbe : MonoBehaviour
{
    public Transform arm;
    // Animated by the clip's float curve: the engine writes it inside this instance.
    public float power;
    // Garbage made every frame, so that the collections below have something to move.
    object[] litter;

    void Update()
    {
        litter = new object[64];
        for (int i = 0; i < litter.Length; ++i)
            litter[i] = new int[16];
        GC.Collect();
    }

    void LateUpdate()
    {
        Debug.Log("anim: frame " + Time.frameCount + " time " + Time.time.ToString("0.0000") + " arm " +
                  arm.localPosition.x.ToString("0.0000") + " " + arm.localPosition.y.ToString("0.0000") +
                  " power " + power.ToString("0.0000"));
        GC.Collect();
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
