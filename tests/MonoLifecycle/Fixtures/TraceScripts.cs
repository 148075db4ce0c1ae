using System;
using System.Collections;
using System.Collections.Generic;
using QueltEngine;

// Lines logged from many kinds of frame, for the comparison of the engine's log trace with the one
// StackTraceUtility gives: namespaces (none, nested types), generic types and methods, by-reference,
// array and generic parameters, constructors, properties, delegates, iterators, and messages reached
// through the engine (SendMessage, coroutines, the per-frame dispatcher).
public class GlobalTraceCase
{
    public static void Log(string text) { Debug.Log(text); }
}

namespace QueltLifecycleTest
{
public static class TraceCases
{
    public class Nested
    {
        public class Deeper
        {
            public static void Log(ref int counter, int[] values, float[,] grid, string[] names)
            {
                counter++;
                Debug.Log("nested deeper");
            }
        }
    }

    class Holder<T>
    {
        public T held;
        public Holder(T value)
        {
            held = value;
            Debug.Log("generic constructor");
        }
        public void Show<U>(U other, List<T> list, Dictionary<string, U> map) { Debug.LogWarning("generic method"); }
        public int Property
        {
            get
            {
                Debug.LogError("property getter");
                return 0;
            }
        }
    }

    static int Out(out Vector3 position, Vector3? maybe)
    {
        position = Vector3.zero;
        Debug.Log("out and nullable");
        return 1;
    }

    static IEnumerable<int> Numbers()
    {
        Debug.Log("iterator");
        yield return 1;
    }

    // Every case once; the engine's log trace of each line is compared with the managed one.
    public static void RunAll()
    {
        GlobalTraceCase.Log("global namespace");
        int counter = 0;
        Nested.Deeper.Log(ref counter, new int[1], new float[1, 1], null);
        Holder<string> holder = new Holder<string>("text");
        holder.Show<object>(null, null, null);
        new Holder<int>(3).Show<Vector3>(Vector3.zero, null, null);
        int unused = holder.Property;
        Vector3 position;
        Out(out position, null);
        foreach (int number in Numbers())
            unused += number;
        Action lambda = () => Debug.Log("lambda");
        lambda();
        Func<int, string> function = delegate(int value)
        {
            Debug.Log("anonymous " + value);
            return "";
        };
        function(4);
        Debug.Log(null);
    }

    // Managed bytes that logging a line allocates once the place has logged before.
    public static long BytesOfARepeatedLine()
    {
        long bytes = 0;
        for (int i = 0; i < 2; i++)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            Debug.Log("repeated line");
            bytes = GC.GetAllocatedBytesForCurrentThread() - before;
        }
        return bytes;
    }
}

// Logs from a message sent through the engine, from a coroutine step and from Update.
public class TraceCaseScript : MonoBehaviour
{
    bool sent;
    void Update()
    {
        if (!sent)
        {
            sent = true;
            SendToSelf();
        }
        Debug.Log("update");
    }
    void TraceMessage(int value) { Debug.Log("message " + value); }
    IEnumerator Routine()
    {
        Debug.Log("coroutine first step");
        yield return null;
        Debug.Log("coroutine later step");
    }
    public void SendToSelf()
    {
        SendMessage("TraceMessage", 7);
        StartCoroutine("Routine");
    }
}
}
