using System;

namespace QueltEngine
{
// Anything attached to a game object: component lookups and messages through its game object.
public partial class Component : Object
{
    public T GetComponent<T>() where T : Component
    {
        return GetComponent(typeof(T)) as T;
    }

    public Component GetComponent(string type)
    {
        return gameObject.GetComponent(type);
    }

    public Component GetComponentInChildren(Type type)
    {
        return gameObject.GetComponentInChildren(type);
    }

    public T GetComponentInChildren<T>() where T : Component
    {
        return gameObject.GetComponentInChildren<T>();
    }

    public Component[] GetComponentsInChildren(Type type)
    {
        return GetComponentsInChildren(type, false);
    }

    public Component[] GetComponentsInChildren(Type type, bool includeInactive)
    {
        return gameObject.GetComponentsInChildren(type, includeInactive);
    }

    public T[] GetComponentsInChildren<T>(bool includeInactive) where T : Component
    {
        return gameObject.GetComponentsInChildren<T>(includeInactive);
    }

    public T[] GetComponentsInChildren<T>() where T : Component
    {
        return GetComponentsInChildren<T>(false);
    }

    public T[] GetComponents<T>() where T : Component
    {
        return (T[])GetComponentsWithCorrectReturnType(typeof(T));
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
