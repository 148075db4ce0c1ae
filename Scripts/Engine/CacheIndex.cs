using System;

namespace QueltEngine
{
// Value types that cross to native code as raw records: the engine copies whole arrays of them, so the
// fields, their types and their order are the layout and must not change.
//
// One download cache as the native side lists it: its name, the bytes it uses and when it expires
// (seconds since 1 January 1970).
public partial struct CacheIndex
{
    public string name;
    public int bytesUsed;
    public int expires;
}
}
