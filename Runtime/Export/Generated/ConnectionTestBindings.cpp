// Native bodies of the connection test's internal calls (the end of Network.bindings): forwards to the
// network manager. Without a manager the test answers -2 and the endpoint reads as the built-in one.
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

SInt32 Network_CUSTOM_TestConnection(MonoBoolean forceTest)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->TestConnection(false, forceTest != 0) : ConnectionTester::kTestFailed;
}

SInt32 Network_CUSTOM_TestConnectionNAT()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->TestConnection(true, true) : ConnectionTester::kTestFailed;
}

MonoString* Network_Get_Custom_PropConnectionTesterIP()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const SystemAddress address = manager ? manager->GetConnTesterAddress() : SystemAddress(0, 0);
    // Address 0 is the built-in endpoint, which has no dotted form here.
    return MonoStringNew(address.binaryAddress == 0 ? std::string() : address.ToString(false));
}

void Network_Set_Custom_PropConnectionTesterIP(MonoString* value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    const std::string text = MonoStringToCpp(value);
    SystemAddress address = manager->GetConnTesterAddress();
    SystemAddress parsed;
    if (!parsed.FromString(text, address.port))
    {
        ErrorString(Format("The connection tester address '%s' is not a dotted IPv4 address.", text.c_str()));
        return;
    }
    // A port in the text replaces the stored one; without one the stored port stays.
    address = parsed;
    manager->SetConnTesterAddress(address);
}

SInt32 Network_Get_Custom_PropConnectionTesterPort()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager ? manager->GetConnTesterAddress().port : ConnectionTester::kDefaultPort;
}

void Network_Set_Custom_PropConnectionTesterPort(SInt32 value)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        return;
    SystemAddress address = manager->GetConnTesterAddress();
    address.port = PortFromScriptValue(value);
    manager->SetConnTesterAddress(address);
}
