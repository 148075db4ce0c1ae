// Runtime/Network/NetworkScriptState.h
// A script as a view's observed state: its `OnSerializeNetworkView` (BitStream[, NetworkMessageInfo])
// writes or reads the state through a managed `BitStream` bound to the state packer for that one call.
// After the call the stream is unbound: a script that kept it gets the null-reference exception from any
// member. A script exception is logged and packing goes on with whatever was written before it.
// Main thread only.
#pragma once
#include "Runtime/Network/NetworkView.h"

class BitstreamPacker;
class MonoBehaviour;
typedef struct _MonoObject MonoObject;

// Runs the script's call when its game object is active, it has an instance and the method; answers
// the packer's wrote-data flag after it.
bool SerializeMono(MonoBehaviour& behaviour, BitstreamPacker& packer, const NetworkMessageInfo& info);
// The packer a managed BitStream is bound to; null outside its call.
BitstreamPacker* GetBoundPacker(MonoObject* stream);
