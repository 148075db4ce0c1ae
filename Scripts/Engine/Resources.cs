namespace QueltEngine
{
// Objects known to the engine beyond the scene: assets loaded by path from the build's resources
// (paths in any letter case), the built-in resources, and every object of a type, assets and hidden
// objects included.
public sealed partial class Resources
{
    public static Object Load(string path)
    {
        return Load(path, typeof(Object));
    }

    public static Object[] LoadAll(string path)
    {
        return LoadAll(path, typeof(Object));
    }
}
}
