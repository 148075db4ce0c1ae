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
        if (Time.frameCount == 50)
            ReportStates();
        if (Time.frameCount == 40)
            SamplePuppet();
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

    // Samples the playing clip onto a hierarchy that has no Animation component: at 0.5 s, and at 1.25 s
    // (the clip loops, so 0.25 s); then with no clip.
    void SamplePuppet()
    {
        GameObject puppet = new GameObject("Puppet");
        GameObject puppetArm = new GameObject("Arm");
        puppetArm.transform.parent = puppet.transform;
        AnimationClip reach = ((Animation)GetComponent(typeof(Animation))).clip;
        puppet.SampleAnimation(reach, 0.5f);
        string text = "anim: sampled " + puppetArm.transform.localPosition.x.ToString("0.000") + " " +
                      puppetArm.transform.localPosition.y.ToString("0.000");
        puppet.SampleAnimation(reach, 1.25f);
        text += " " + puppetArm.transform.localPosition.x.ToString("0.000");
        try
        {
            puppet.SampleAnimation(null, 0.5f);
            text += " null clip: no exception";
        }
        catch (NullReferenceException)
        {
            text += " null clip: NullReferenceException";
        }
        Debug.Log(text);
    }

    // What the managed Animation and AnimationState report of the playing component.
    void ReportStates()
    {
        Animation anim = (Animation)GetComponent(typeof(Animation));
        AnimationState state = anim["reach"];
        int count = 0;
        foreach (AnimationState s in anim)
            count += s == state ? 1 : 0;
        string text = "anim: states " + anim.GetClipCount() + " " + count + " " + state.name + " " +
                      state.length.ToString("0.0") + " " + state.wrapMode + " " + state.enabled + " " +
                      state.weight.ToString("0.0") + " " + anim.isPlaying + " " + anim.IsPlaying("reach") + " " +
                      (anim["missing"] == null) + " " + (anim.clip == state.clip) + " " + anim.playAutomatically;
        try
        {
            anim.GetEnumerator();
            object none = ((System.Collections.IEnumerator)anim.GetEnumerator()).Current;
            text += " no exception " + none;
        }
        catch (QueltException x)
        {
            text += " " + x.Message;
        }
        Debug.Log(text);
    }

    void Halfway(string text)
    {
        Debug.Log("anim: event " + text + " at " + Time.time.ToString("0.0000"));
    }

    void Counted(int value)
    {
        Debug.Log("anim: count " + value);
    }

    AnimationEvent kept;

    void WithRecord(AnimationEvent e)
    {
        string seen = "anim: record " + e.data + " " + e.stringParameter + " " + e.floatParameter + " " + e.intParameter +
                      " " + e.functionName + " " + e.time.ToString("0.0");
        try
        {
            e.time = 9;
            seen += " writable";
        }
        catch (QueltException x)
        {
            seen += " read-only: " + x.Message;
        }
        Debug.Log(seen);
        kept = e;
        AnimationEvent own = new AnimationEvent();
        own.data = "mine";
        Debug.Log("anim: own " + own.stringParameter + " " + own.time + " " + (own.objectReferenceParameter == null));
        Animation anim = (Animation)GetComponent(typeof(Animation));
        Debug.Log("anim: sender " + (e.animationState != null ? e.animationState.name : "none") + " same " +
                  (e.animationState == anim["reach"]) + " own " + (own.animationState == null));
    }

    void WithFloat(float value)
    {
        Debug.Log("anim: float " + value);
        if (kept != null)
        {
            try
            {
                Debug.Log("anim: kept " + kept.data);
            }
            catch (NullReferenceException x)
            {
                Debug.Log("anim: kept gone: " + x.Message);
            }
            kept = null;
        }
    }

    void WithObject(QueltEngine.Object target)
    {
        Debug.Log("anim: object " + (target == null ? "null" : target.name));
    }

    void WithBool(bool value)
    {
        Debug.Log("anim: bool called");
    }

    // Where the managed event's record lies: the clip's own records are distinct and stay put from one
    // pass to the next.
    void WhereIs(AnimationEvent e)
    {
        object record = typeof(AnimationEvent)
                            .GetField("m_NativeRecord", System.Reflection.BindingFlags.NonPublic |
                                                            System.Reflection.BindingFlags.Instance)
                            .GetValue(e);
        Debug.Log("anim: where " + e.data + " " + ((IntPtr)record).ToInt64());
    }
}

// Destroys, from inside an animation event, what the event walk holds (mode 0: the Animation component,
// 1: its game object, 2: the clip) or removes the playing clip's state and adds another (mode 3). A
// second event of the same time logs whether the walk went on; LateUpdate and OnDestroy log what is
// left once the walk has ended.
public class DoomProbe : MonoBehaviour
{
    public int mode;
    public AnimationClip clip;
    int step;

    void Doom()
    {
        if (step != 0)
            return;
        step = 1;
        Animation anim = (Animation)GetComponent(typeof(Animation));
        if (mode == 0)
            DestroyImmediate(anim);
        else if (mode == 1)
            DestroyImmediate(gameObject);
        else if (mode == 2)
            DestroyImmediate(clip);
        else
        {
            anim.RemoveClip(clip);
            anim.AddClip(clip, "again");
            int count = 0;
            foreach (AnimationState s in anim)
                ++count;
            Debug.Log("anim: doom 3 removed " + (anim["doom"] == null) + " added " + (anim["again"] != null) +
                      " states " + count + " clips " + anim.GetClipCount());
            return;
        }
        Debug.Log("anim: doom " + mode + " inside animation " + (anim != null) + " object " + (gameObject != null) +
                  " clip " + (clip != null));
    }

    void StillThere()
    {
        if (step == 1)
            Debug.Log("anim: doom " + mode + " walk went on");
    }

    void LateUpdate()
    {
        if (step != 1)
            return;
        step = 2;
        Debug.Log("anim: doom " + mode + " after animation " + (GetComponent(typeof(Animation)) != null) + " clip " +
                  (clip != null));
    }

    void OnDestroy()
    {
        if (step == 1)
            Debug.Log("anim: doom " + mode + " destroyed");
    }
}
}
