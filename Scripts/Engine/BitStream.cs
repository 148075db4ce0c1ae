using System;

namespace QueltEngine
{
// The state stream of one OnSerializeNetworkView call: writing on the view's owner, reading on the other
// peers. The engine binds it for that call only; kept and used later, every member throws the
// null-reference exception.
public sealed partial class BitStream
{
    internal IntPtr m_NativeRecord;

    const float kDefaultError = 0.00001f;

    public void Serialize(ref bool value)
    {
        int bit = value ? 1 : 0;
        Serializeb(ref bit);
        value = bit != 0;
    }

    public void Serialize(ref char value) { Serializec(ref value); }
    public void Serialize(ref short value) { Serializes(ref value); }
    public void Serialize(ref int value) { Serializei(ref value); }
    public void Serialize(ref float value) { Serialize(ref value, kDefaultError); }
    public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
    public void Serialize(ref Vector3 value) { Serialize(ref value, kDefaultError); }
    public void Serialize(ref Vector3 value, float maxDelta) { INTERNAL_CALL_Serializev(this, ref value, maxDelta); }
    public void Serialize(ref Quaternion value) { Serialize(ref value, kDefaultError); }
    public void Serialize(ref Quaternion value, float maxDelta) { INTERNAL_CALL_Serializeq(this, ref value, maxDelta); }

    public void Serialize(ref NetworkPlayer value)
    {
        int index = value.index;
        Serializei(ref index);
        value = NetworkPlayer.FromIndex(index);
    }

    public void Serialize(ref NetworkViewID viewID) { INTERNAL_CALL_Serializen(this, ref viewID); }
}
}
