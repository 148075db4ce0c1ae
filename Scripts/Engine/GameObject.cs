using System;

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
        SendMessage(methodName, value, SendMessageOptions.RequireReceiver);
    }

    public void SendMessage(string methodName)
    {
        SendMessage(methodName, null, SendMessageOptions.RequireReceiver);
    }

    public void SendMessage(string methodName, SendMessageOptions options)
    {
        SendMessage(methodName, null, options);
    }

    public void SendMessageUpwards(string methodName, object value)
    {
        SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver);
    }

    public void SendMessageUpwards(string methodName)
    {
        SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver);
    }

    public void SendMessageUpwards(string methodName, SendMessageOptions options)
    {
        SendMessageUpwards(methodName, null, options);
    }

    public void BroadcastMessage(string methodName, object parameter)
    {
        BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver);
    }

    public void BroadcastMessage(string methodName)
    {
        BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver);
    }

    public void BroadcastMessage(string methodName, SendMessageOptions options)
    {
        BroadcastMessage(methodName, null, options);
    }
}
}
