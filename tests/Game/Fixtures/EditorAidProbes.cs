using System;
using System.Reflection;
using QueltEngine;

namespace QueltGameTest
{
// The game's editor aids: each class that draws one declares OnDrawGizmos (the name the engine would
// call it by) and, on a live component, it runs without an error; the player itself never calls them.
public static class EditorAidProbes
{
    public static string EditorIcons()
    {
        string seen = "";
        foreach (Type type in new Type[] { typeof(CollectableCaster), typeof(GUIHud) })
        {
            MethodInfo method = type.GetMethod("OnDrawGizmos", BindingFlags.Instance | BindingFlags.NonPublic |
                                                                   BindingFlags.Public);
            GameObject holder = new GameObject("editor aid");
            Component component = holder.AddComponent(type);
            string result = "missing";
            if (method != null && component != null)
            {
                try
                {
                    method.Invoke(component, null);
                    result = "drawn";
                }
                catch (Exception e)
                {
                    result = e.GetType().Name;
                }
            }
            QueltEngine.Object.DestroyImmediate(holder);
            seen += (seen.Length > 0 ? " " : "") + type.Name + "=" + result;
        }
        return seen;
    }
}
}
