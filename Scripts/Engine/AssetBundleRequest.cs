using System;
using System.Runtime.InteropServices;

namespace QueltEngine
{
// A load from an asset bundle; the native LoadAsync fills all four fields.
[StructLayout(LayoutKind.Sequential)]
public partial class AssetBundleRequest : AsyncOperation
{
    internal AssetBundle m_Bundle;
    internal string m_AssetName;
    internal Type m_AssetType;

    // Loaded through the bundle at each read (nothing is kept).
    public Object asset
    {
        get { return m_Bundle.Load(m_AssetName, m_AssetType); }
    }
}
}
