// Runtime/Network/NetworkRPC.h
// Calls by name between the scripts of one network view on several peers. The payload is the view ID
// (compact form), a 3-bit mode (low two bits: 0 server, 1 others, 2 all, 3 one player; 4 keeps the call
// in the server's buffer), for mode 3 a relay bit (1: the server passes the call on to the player index
// that follows in 32 bits), then one entry per declared parameter of the script method:
//   bool 1 bit | int, float, NetworkPlayer 32 bits | string: UTF-8 through the string compressor (cut
//   at 4095 bytes)
//   NetworkViewID compact | Vector3 3 floats | Quaternion x, y, z, w | byte[]: u32 count, the bytes
//   NetworkMessageInfo: nothing (filled in on arrival).
// Only methods carrying the `RPC` attribute take part. The script host announces their names while it
// builds a script's method table; each name is registered on the transport with the handler below.
//
// This file routes; the arguments are packed and unpacked, and the methods run, by the scripting API
// library through the network's script hooks (NetworkScriptHooks.h).
// Outgoing: a refused call (arguments that do not fit the declaration, no such method) sends nothing.
// A server's call to the server (mode 0) runs on the server and is sent to nobody: routed as a call to
// everyone it would run on every client and never on its target.
// Incoming: the checks of the network manager (who may send, per-address caps) run first; arguments that
// do not fit the receiver's declaration, or a byte-array count past the payload, invoke nothing. A script
// may destroy anything during the call: the view is looked up again by its ID after each one.
// Main thread only.
#pragma once
#include "Platform/Network/TransportPeer.h"

#include <string>

class NetworkManager;

// The transport's handler for every registered name, on the manager whose transport received the call.
void NetworkViewRPCCallScript(NetworkManager& manager, const std::string& name,
                              const RPCParameters& parameters);
