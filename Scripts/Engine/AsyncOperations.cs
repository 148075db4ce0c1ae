using System;
using System.Runtime.InteropServices;

// Asynchronous operations as the native side creates them: the first field is the native operation
// (reference counted; the managed object owns one reference), filled by the code that creates the
// object. The members that reach the operation come with the resource and level-loading bindings.
namespace QueltEngine
{
public partial class AsyncOperation
{
    internal IntPtr m_NativeRecord;
}

// A load from an asset bundle; the native LoadAsync fills all four fields.
[StructLayout(LayoutKind.Sequential)]
public partial class AssetBundleRequest : AsyncOperation
{
    internal AssetBundle m_Bundle;
    internal string m_AssetName;
    internal Type m_AssetType;
}

// A bundle of assets loaded from a download.
public partial class AssetBundle : Object
{
}
}
