using System;

namespace QueltEngine
{
// An ICMP echo to an IPv4 address, run on the network manager's ping thread. `time` is -1 until done (or
// when nothing answered within a second); after DestroyPing `isDone` is false, `time` -1 and `ip` "".
public sealed partial class Ping
{
    internal IntPtr m_NativeRecord;

    ~Ping() { DestroyPing(); }
}
}
