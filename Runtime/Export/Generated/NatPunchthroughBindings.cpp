// Native bodies of the NAT punch-through's and security's internal calls (the end of Network.bindings):
// forwards to the network manager. Without a manager a connect answers -2 and the facilitator reads as the
// built-in one.
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NatPunchthrough.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

SInt32 Network_CUSTOM_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return NetworkManager::kPeerStartFailed;
    const std::string text = MonoStringToCpp(guid);
    TransportGUID target;
    if (!target.FromString(text) || target.IsUnassigned())
    {
        ErrorString(Format("'%s' is not a GUID: connecting by GUID needs its decimal text.", text.c_str()));
        return NetworkManager::kConnectRefused;
    }
    return manager->Connect(target, 0, MonoStringToCpp(password));
}

MonoBoolean Network_Get_Custom_PropUseNat()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->GetUseNat();
}

MonoString* Network_Get_Custom_PropNatFacilitatorIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    // Read with resolving: address 0, the built-in endpoint, reports that it cannot be resolved.
    const SystemAddress address =
        manager ? manager->GetFacilitatorAddress(true) : SystemAddress(0, kDefaultFacilitatorPort);
    return MonoStringNew(address.ToString(true));
}

void Network_Set_Custom_PropNatFacilitatorIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    const std::string text = MonoStringToCpp(value);
    SystemAddress address = manager->GetFacilitatorAddress();
    SystemAddress parsed;
    if (!parsed.FromString(text, address.port))
    {
        ErrorString(Format("The NAT facilitator address '%s' is not a dotted IPv4 address.", text.c_str()));
        return;
    }
    // A port in the text replaces the stored one; without one the stored port stays.
    address = parsed;
    manager->SetFacilitatorAddress(address);
}

SInt32 Network_Get_Custom_PropNatFacilitatorPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetFacilitatorAddress(true).port : kDefaultFacilitatorPort;
}

void Network_Set_Custom_PropNatFacilitatorPort(SInt32 value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    SystemAddress address = manager->GetFacilitatorAddress();
    address.port = PortFromScriptValue(value);
    manager->SetFacilitatorAddress(address);
}
