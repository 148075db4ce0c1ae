using System;
using System.Collections;
using System.Collections.Generic;

namespace QueltEngine
{
// A named holder of components in the scene.
public sealed partial class GameObject : Object
{
    public GameObject(string name)
    {
        Internal_CreateGameObject(this, name);
    }

    public GameObject()
    {
        Internal_CreateGameObject(this, null);
    }

    public GameObject(string name, params Type[] components)
    {
        Internal_CreateGameObject(this, name);
        foreach (Type t in components)
            AddComponent(t);
    }

    public GameObject gameObject
    {
        get { return this; }
    }

    public Component GetComponent(string type)
    {
        return GetComponentByName(type);
    }

    public T GetComponent<T>() where T : Component
    {
        return GetComponent(typeof(T)) as T;
    }

    public T[] GetComponents<T>() where T : Component
    {
        return (T[])GetComponentsWithCorrectReturnType(typeof(T));
    }

    public static GameObject FindWithTag(string tag)
    {
        return FindGameObjectWithTag(tag);
    }

    // Depth first in pre-order: an inactive game object's own components are skipped, its children are
    // still searched, each by its own active state.
    public Component GetComponentInChildren(Type type)
    {
        if (active)
        {
            Component found = GetComponent(type);
            if (found != null)
                return found;
        }
        Transform own = transform;
        if (own != null)
        {
            foreach (Transform child in own)
            {
                Component found = child.gameObject.GetComponentInChildren(type);
                if (found != null)
                    return found;
            }
        }
        return null;
    }

    public T GetComponentInChildren<T>() where T : Component
    {
        return GetComponentInChildren(typeof(T)) as T;
    }

    public Component[] GetComponentsInChildren(Type type)
    {
        return GetComponentsInChildren(type, false);
    }

    // Parents before children, siblings in child order; without includeInactive an inactive game
    // object contributes none of its own components but its children are still visited.
    public Component[] GetComponentsInChildren(Type type, bool includeInactive)
    {
        List<Component> found = new List<Component>();
        GetComponentsInChildrenRecurse(type, found, includeInactive);
        return found.ToArray();
    }

    public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
    {
        List<Component> found = new List<Component>();
        GetComponentsInChildrenRecurse(typeof(T), found, includeInactive);
        T[] typed = new T[found.Count];
        for (int i = 0; i < typed.Length; ++i)
            typed[i] = (T)found[i];
        return typed;
    }

    public T[] GetComponentsInChildren<T>() where T : Component
    {
        return GetComponentsInChildren<T>(false);
    }

    private void GetComponentsInChildrenRecurse(Type type, List<Component> found, bool includeInactive)
    {
        if (includeInactive || active)
            found.AddRange(GetComponents(type));
        Transform own = transform;
        if (own != null)
        {
            // By index, as the transform's enumerator walks (the count read again at every step),
            // without allocating that enumerator for every visited object.
            for (int i = 0; i < own.childCount; ++i)
                own.GetChild(i).gameObject.GetComponentsInChildrenRecurse(type, found, includeInactive);
        }
    }

    // Children first (post-order), this game object last.
    public void SetActiveRecursively(bool state)
    {
        foreach (Transform child in transform)
            child.gameObject.SetActiveRecursively(state);
        active = state;
    }

    public Component AddComponent(Type componentType)
    {
        return Internal_AddComponentWithType(componentType);
    }

    public T AddComponent<T>() where T : Component
    {
        return AddComponent(typeof(T)) as T;
    }

    public void SendMessage(string methodName, object value)
    {
        SendMessage(methodName, value, SendMessageOptions.ReceiverRequired);
    }

    public void SendMessage(string methodName)
    {
        SendMessage(methodName, null, SendMessageOptions.ReceiverRequired);
    }

    public void SendMessage(string methodName, SendMessageOptions options)
    {
        SendMessage(methodName, null, options);
    }

    public void SendMessageUpwards(string methodName, object value)
    {
        SendMessageUpwards(methodName, value, SendMessageOptions.ReceiverRequired);
    }

    public void SendMessageUpwards(string methodName)
    {
        SendMessageUpwards(methodName, null, SendMessageOptions.ReceiverRequired);
    }

    public void SendMessageUpwards(string methodName, SendMessageOptions options)
    {
        SendMessageUpwards(methodName, null, options);
    }

    public void BroadcastMessage(string methodName, object parameter)
    {
        BroadcastMessage(methodName, parameter, SendMessageOptions.ReceiverRequired);
    }

    public void BroadcastMessage(string methodName)
    {
        BroadcastMessage(methodName, null, SendMessageOptions.ReceiverRequired);
    }

    public void BroadcastMessage(string methodName, SendMessageOptions options)
    {
        BroadcastMessage(methodName, null, options);
    }
}
}
