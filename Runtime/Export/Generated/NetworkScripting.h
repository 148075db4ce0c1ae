// Runtime/Export/Generated/NetworkScripting.h
// The script side of networking: the managed arguments of calls by name packed against a script
// method's declaration and unpacked on arrival, the script methods those calls and OnNetworkInstantiate
// run, and a script's state stream (a managed `BitStream` bound to the state packer for one
// OnSerializeNetworkView call). It fills the network's script hooks (Runtime/Network/NetworkScriptHooks.h)
// and the script host's hook that announces RPC methods (`MonoScript::ms_RegisterMonoRPC`).
//
// Arriving arguments are made in a scratch area on the stack, where the collector sees them (and keeps
// the objects it finds there in place) during the call. A script may destroy anything during a call:
// script components are looked up again by instance ID after each one. After its call a stream is
// unbound: a script that kept it gets the null-reference exception from any member. A script exception
// is logged with the script object's instance ID and packing goes on with what was written before it.
// Main thread only.
#pragma once

class BitstreamPacker;
typedef struct _MonoObject MonoObject;

// Fills the network's script hooks and the script host's RPC announcement hook; the player's start-up
// makes this call.
void InstallNetworkScriptHooks();
// The packer a managed BitStream is bound to; null outside its call (or for null).
BitstreamPacker* GetBoundPacker(MonoObject* stream);
