// Runtime/Network/NetworkScriptHooks.h
// What the networking layer asks of the scripts, as a table of hooks that the scripting API library
// fills (InstallNetworkScriptHooks, Runtime/Export/Generated/NetworkScripting.h) and the player's
// start-up installs. The networking library never calls the script runtime itself: a call's managed
// arguments, the script methods it runs and a script's state stream are all reached through here.
// Every hook may be left null; each entry point says what an absent hook means (no script runtime: no
// script has a method, nothing of a script is packed or run).
// Main thread only.
#pragma once
#include "Runtime/Utilities/HookTable.h"
#include <string>

class BitStream;
class BitstreamPacker;
struct NetworkMessageInfo;
namespace Quelt
{
class Component;
class GameObject;
} // namespace Quelt
typedef struct _MonoArray MonoArray;

struct NetworkScriptHooks
{
    // Checks a call's managed arguments (an object array, null for none) against the declaration of the
    // RPC method `name` on the game object's scripts and appends them to `stream` (the first script that
    // has the method writes; later ones only check). False refuses the call; the error is logged with
    // `contextInstanceID` as its object.
    bool (*packRPCParameters)(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                              MonoArray* arguments, int contextInstanceID) = nullptr;
    // Reads the arguments from `stream` (at the first parameter) by the declaration of `name` on the
    // first of the game object's scripts that has it, and invokes it there; a script whose declaration
    // the arguments do not fit is passed over for the next. Scripts may destroy anything meanwhile.
    void (*unpackAndInvokeRPCMethod)(Quelt::GameObject& gameObject, const std::string& name,
                                     BitStream& stream, const NetworkMessageInfo& info) = nullptr;
    // OnNetworkInstantiate of the script component with that instance ID, when its class has one, with
    // only the message info; a component whose script is missing reports the error.
    void (*invokeOnNetworkInstantiate)(int scriptInstanceID, const NetworkMessageInfo& info) = nullptr;
    // A script component observed by a view: its OnSerializeNetworkView writes or reads the state
    // through a managed stream bound to `packer` for that one call.
    void (*serializeScriptState)(Quelt::Component& script, BitstreamPacker& packer,
                                 const NetworkMessageInfo& info) = nullptr;
};

// Installs the hooks (copied).
void SetNetworkScriptHooks(const NetworkScriptHooks& hooks);
const NetworkScriptHooks& GetNetworkScriptHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_NETWORK_SCRIPT_HOOK_ENTRIES(ENTRY, T)                                                          \
    ENTRY(T, packRPCParameters, Player, "false with the error that no script has the function")              \
    ENTRY(T, unpackAndInvokeRPCMethod, Player, "the error that no script has the function; nothing runs")    \
    ENTRY(T, invokeOnNetworkInstantiate, Player, "nothing runs")                                             \
    ENTRY(T, serializeScriptState, Player, "nothing is read or written")
QUELT_HOOK_TABLE_COVERS(NetworkScriptHooks, QUELT_NETWORK_SCRIPT_HOOK_ENTRIES);

// The networking layer's null-safe entry points to the hooks.
namespace NetworkScripts
{
// Absent: false with the error "RPC call failed because the function '%s' does not exist in the any
// script attached to'%s'" (no script has a method).
bool PackRPCParameters(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                       MonoArray* arguments, int contextInstanceID);
// Absent: the error "RPC call failed because the function '%s' does not exist in any script attached
// to'%s'" and nothing runs.
void UnpackAndInvokeRPCMethod(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                              const NetworkMessageInfo& info);
// Absent: nothing runs.
void InvokeOnNetworkInstantiate(int scriptInstanceID, const NetworkMessageInfo& info);
// Absent: nothing is read or written. Answers the packer's wrote-data flag after the call.
bool SerializeScriptState(Quelt::Component& script, BitstreamPacker& packer, const NetworkMessageInfo& info);
} // namespace NetworkScripts
