namespace QueltEngine
{
// One size override of an automatically laid-out control or group, made by the GUILayout factories:
// kinds 0-5 carry a float, kinds 6 and 7 an int (1 or 0).
public sealed class GUILayoutOption
{
    internal enum Type
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7
    }

    internal Type type;
    internal object value;

    internal GUILayoutOption(Type type, object value)
    {
        this.type = type;
        this.value = value;
    }
}
}
