using System;
using System.Runtime.InteropServices;

// Asynchronous operations as the native side creates them: the first field is the native operation
// (reference counted; the managed object owns one reference from creation until its finalizer),
// filled by the code that creates the object. Yielding one from a coroutine waits until it is done.
namespace QueltEngine
{
[StructLayout(LayoutKind.Sequential)]
public partial class AsyncOperation : YieldInstruction
{
    internal IntPtr m_NativeRecord;

    // Hands the reference back; the engine releases it on the main thread.
    ~AsyncOperation()
    {
        InternalDestroy();
    }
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
