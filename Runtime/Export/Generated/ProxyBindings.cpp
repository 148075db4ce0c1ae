// Native bodies of the relay proxy's settings (the end of Network.bindings): forwards to the network
// manager. Without a manager the settings read as their defaults and are not kept.
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoBoolean Network_Get_Custom_PropUseProxy()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager && manager->GetUseProxy();
}

MonoString* Network_Get_Custom_PropProxyIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const SystemAddress address = manager ? manager->GetProxyAddress() : SystemAddress(0, 0);
    // Address 0 is the built-in endpoint, which has no dotted form here.
    return MonoStringNew(address.binaryAddress == 0 ? std::string() : address.ToString(false));
}

void Network_Set_Custom_PropProxyIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    const std::string text = MonoStringToCpp(value);
    SystemAddress address = manager->GetProxyAddress();
    SystemAddress parsed;
    if (!parsed.FromString(text, address.port))
    {
        ErrorString(Format("The proxy address '%s' is not a dotted IPv4 address.", text.c_str()));
        return;
    }
    // A port in the text replaces the stored one; without one the stored port stays.
    address = parsed;
    manager->SetProxyAddress(address);
}

SInt32 Network_Get_Custom_PropProxyPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetProxyAddress().port : NetworkManager::kDefaultProxyPort;
}

void Network_Set_Custom_PropProxyPort(SInt32 value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    SystemAddress address = manager->GetProxyAddress();
    address.port = PortFromScriptValue(value);
    manager->SetProxyAddress(address);
}

MonoString* Network_Get_Custom_PropProxyPassword()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return MonoStringNew(manager ? manager->GetProxyPassword() : std::string());
}
