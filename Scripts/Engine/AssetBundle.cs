using System;

namespace QueltEngine
{
// A bundle of assets loaded from a download (WWW.assetBundle): its assets by lower-cased name, and its
// main asset. Unload destroys the bundle and closes its files (with true, the assets loaded from it too).
public partial class AssetBundle : Object
{
    public Object Load(string name)
    {
        return Load(name, typeof(Object));
    }

    public Object[] LoadAll()
    {
        return LoadAll(typeof(Object));
    }
}
}
