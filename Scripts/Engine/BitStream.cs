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

    public bool isWriting { get { return !isReading; } }

    public void Serialize(ref bool value)
    {
        int bit = value ? 1 : 0;
        Internal_SerializeBool(ref bit);
        value = bit != 0;
    }

    public void Serialize(ref char value) { Internal_SerializeChar(ref value); }
    public void Serialize(ref short value) { Internal_SerializeShort(ref value); }
    public void Serialize(ref int value) { Internal_SerializeInt(ref value); }
    public void Serialize(ref float value) { Serialize(ref value, kDefaultError); }
    public void Serialize(ref float value, float maxDelta) { Internal_SerializeFloat(ref value, maxDelta); }
    public void Serialize(ref Vector3 value) { Serialize(ref value, kDefaultError); }
    public void Serialize(ref Vector3 value, float maxDelta) { INTERNAL_CALL_SerializeVector3(this, ref value, maxDelta); }
    public void Serialize(ref Quaternion value) { Serialize(ref value, kDefaultError); }
    public void Serialize(ref Quaternion value, float maxDelta)
    {
        INTERNAL_CALL_SerializeQuaternion(this, ref value, maxDelta);
    }

    public void Serialize(ref NetworkPlayer value)
    {
        int index = value.index;
        Internal_SerializeInt(ref index);
        value = NetworkPlayer.FromIndex(index);
    }

    public void Serialize(ref NetworkViewID viewID) { INTERNAL_CALL_SerializeViewID(this, ref viewID); }
    public void Serialize(ref string value) { Internal_SerializeString(ref value); }
}
}
