using System;
using QueltEngine;

namespace QueltAnimationTest
{
// Each method drives the managed curve API and answers what it saw as text.
public static class CurveScripts
{
    static string Keys(AnimationCurve curve)
    {
        string text = "";
        foreach (Keyframe k in curve.keys)
            text += (text.Length == 0 ? "" : " ") + "(" + k.time + " " + k.value + " " + k.inTangent + " " + k.outTangent + ")";
        return text;
    }

    public static string LinearAndEaseInOut()
    {
        AnimationCurve linear = AnimationCurve.Linear(0, 0, 2, 4);
        AnimationCurve ease = AnimationCurve.EaseInOut(0, 0, 1, 1);
        return Keys(linear) + " mid " + linear.Evaluate(1) + " | " + Keys(ease) + " quarter " + ease.Evaluate(0.25f);
    }

    public static string SetKeysSortsAndAddKeyRefusesATakenTime()
    {
        AnimationCurve curve = new AnimationCurve();
        string text = "empty " + curve.length + " at 5: " + curve.Evaluate(5);
        curve.keys = new Keyframe[] { new Keyframe(2, 20), new Keyframe(0, 0), new Keyframe(1, 10) };
        text += ", sorted " + Keys(curve);
        text += ", taken " + curve.AddKey(new Keyframe(1, 99)) + " value " + curve[1].value;
        text += ", smooth " + curve.AddKey(1.5f, 15) + " slope " + curve[2].inTangent;
        text += ", moved to " + curve.MoveKey(0, new Keyframe(3, 30));
        curve.RemoveKey(0);
        text += ", after remove " + Keys(curve);
        curve.SmoothTangents(0, 0);
        text += ", smoothed " + curve[0].outTangent;
        return text;
    }

    public static string IndexesOutsideTheKeysRaise()
    {
        AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
        string text = "";
        Action[] uses = {
            () => { Keyframe k = curve[2]; },
            () => { Keyframe k = curve[-1]; },
            () => curve.RemoveKey(2),
            () => curve.MoveKey(5, new Keyframe(0.5f, 0)),
            () => curve.SmoothTangents(-1, 0),
        };
        foreach (Action use in uses)
        {
            try
            {
                use();
                text += "none ";
            }
            catch (IndexOutOfRangeException e)
            {
                text += "range" + (e.Message.Length == 0 ? "" : "(" + e.Message + ")") + " ";
            }
        }
        return text + curve.length;
    }

    public static string WrapModes()
    {
        AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
        curve.preWrapMode = WrapMode.Once;
        curve.postWrapMode = WrapMode.PingPong;
        return curve.preWrapMode + " " + curve.postWrapMode + " " + curve.Evaluate(1.25f).ToString("0.0000") + " " +
               curve.Evaluate(0.75f).ToString("0.0000");
    }

    public static string ClipFromScript()
    {
        AnimationClip clip = new AnimationClip();
        string text = "empty " + clip.length + " " + clip.frameRate;
        clip.SetCurve("Arm", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0.5f, 0, 2, 1));
        clip.wrapMode = WrapMode.PingPong;
        text += ", length " + clip.length + " " + clip.wrapMode;
        AnimationEvent later = new AnimationEvent();
        later.time = 3;
        later.functionName = "Later";
        clip.AddEvent(later);
        text += ", with event " + clip.length;
        try
        {
            clip.SetCurve("", null, "x", null);
        }
        catch (NullReferenceException)
        {
            text += ", null type raises";
        }
        clip.ClearCurves();
        text += ", cleared " + clip.length;
        clip.EnsureQuaternionContinuity();
        return text;
    }

    // Curves dropped by the script: their finalizers queue the native frees for the main thread.
    public static void DropCurves()
    {
        for (int i = 0; i < 20; ++i)
            new AnimationCurve(new Keyframe(0, i), new Keyframe(1, i));
    }

    public static void Collect()
    {
        GC.Collect();
        GC.WaitForPendingFinalizers();
    }
}
}
