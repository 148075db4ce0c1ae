using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;

namespace QueltEngine
{
// The base class of every script component. The engine creates the instances and calls their
// messages (Awake, OnEnable, Start, Update, ...); these members call the script's own methods later
// by name and run coroutines.
public partial class MonoBehaviour : Behaviour
{
    public void CancelInvoke()
    {
        Internal_CancelInvokeAll();
    }

    public bool IsInvoking()
    {
        return Internal_IsInvokingAll();
    }

    public Coroutine StartCoroutine(IEnumerator routine)
    {
        return StartCoroutine_Auto(routine);
    }

    public Coroutine StartCoroutine(string methodName)
    {
        return StartCoroutine(methodName, null);
    }

    public static void print(object message)
    {
        Debug.Log(message);
    }
}
}
