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
}
}
