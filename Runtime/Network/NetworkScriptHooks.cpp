/*
 * Keeps one process-wide table of script callbacks and forwards the networking layer's script
 * requests through it. SetNetworkScriptHooks replaces the table, and the functions in
 * NetworkScripts test the one pointer they need before calling it. With a null pointer, the two
 * RPC functions log an error, while the other two go on quietly.
 */
#include "Runtime/Network/NetworkScriptHooks.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
NetworkScriptHooks gNetworkScriptHooks;
} // namespace

void SetNetworkScriptHooks(const NetworkScriptHooks& hooks)
{
    // The whole table is replaced, so a pointer left null in `hooks` also clears the one installed
    // before it.
    gNetworkScriptHooks = hooks;
}

const NetworkScriptHooks& GetNetworkScriptHooks()
{
    // A reference to the live table: a later SetNetworkScriptHooks shows through it.
    return gNetworkScriptHooks;
}

namespace NetworkScripts
{
bool PackRPCParameters(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                       MonoArray* arguments, int contextInstanceID)
{
    if (gNetworkScriptHooks.packRPCParameters)
        return gNetworkScriptHooks.packRPCParameters(gameObject, name, stream, arguments, contextInstanceID);
    // Logged against `contextInstanceID`, which the receiving side below does not have.
    ErrorStringObject(Format("RPC call failed because the function '%s' does not exist in the any script "
                             "attached to'%s'",
                             name.c_str(), gameObject.GetName()),
                      contextInstanceID);
    return false;
}

void UnpackAndInvokeRPCMethod(Quelt::GameObject& gameObject, const std::string& name, BitStream& stream,
                              const NetworkMessageInfo& info)
{
    if (gNetworkScriptHooks.unpackAndInvokeRPCMethod)
    {
        gNetworkScriptHooks.unpackAndInvokeRPCMethod(gameObject, name, stream, info);
        return;
    }
    ErrorString(
        Format("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
               name.c_str(), gameObject.GetName()));
}

void InvokeOnNetworkInstantiate(int scriptInstanceID, const NetworkMessageInfo& info)
{
    if (gNetworkScriptHooks.invokeOnNetworkInstantiate)
        gNetworkScriptHooks.invokeOnNetworkInstantiate(scriptInstanceID, info);
}

bool SerializeScriptState(Quelt::Component& script, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    if (gNetworkScriptHooks.serializeScriptState)
        gNetworkScriptHooks.serializeScriptState(script, packer, info);
    // The hook returns nothing, so the answer is read from the packer itself.
    return packer.HasWrittenData();
}
} // namespace NetworkScripts
