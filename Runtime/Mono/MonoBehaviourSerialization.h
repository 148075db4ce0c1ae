// Runtime/Mono/MonoBehaviourSerialization.h
// The script data of a script component: the serializable fields of its managed instance, in
// declaration order, base classes first, without a type tree of their own.
//
// MonoBehaviour::Transfer (MonoBehaviour.cpp) transfers the engine fields first ("m_GameObject",
// "m_Enabled" with its alignment step, "m_Script", "m_Name"), assigns the script on a read or a
// write-back remap, and then calls TransferScriptFields, which covers the managed instance's fields
// when the component has an instance and does nothing otherwise.
//
// The body lives in MonoBehaviourSerialization.cpp, which instantiates it explicitly for every
// transfer kind that MonoBehaviour's redirects use: ProxyTransfer, StreamedBinaryWrite<false>,
// StreamedBinaryRead<false> and RemapPPtrTransfer.
#pragma once

class MonoBehaviour;

template <class TransferFunction>
void TransferScriptFields(MonoBehaviour& behaviour, TransferFunction& transfer);
