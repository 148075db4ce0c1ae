// Native bodies of the internal calls of QueltEngine.Network and QueltEngine.NetworkPlayer
// (Network, NetworkPlayer, NetworkView and NetworkViewID .bindings): thin forwards to the network manager.
// Without a manager (a tool hosting the runtime) the getters answer the disconnected values and the setters
// do nothing.
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Export/Generated/NetworkScripting.h"

#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Asks afresh on each call, so no binding keeps the pointer between calls; every caller tests the
// result for null before using it.
NetworkManager* Manager()
{
    return GetNetworkManagerPtr();
}

// The packer of a bound stream; an unbound one raises the null-reference exception.
BitstreamPacker& PackerOf(MonoObject* self)
{
    // SerializeScriptState binds the packer just for the length of the script's callback, so a
    // stream that a script keeps and uses later arrives here with null.
    BitstreamPacker* packer = GetBoundPacker(self);
    if (!packer)
        RaiseNullException("%s", "");
    return *packer;
}
} // namespace

// ---- Network ----

SInt32 Network_CUSTOM_Internal_InitializeServerDeprecated(SInt32 connections, SInt32 listenPort)
{
    // The two-argument form fixes the third argument to false, so callers of this entry cannot
    // change it.
    return Network_CUSTOM_InitializeServer(connections, listenPort, false);
}

SInt32 Network_CUSTOM_Internal_ConnectToSingleIP(MonoString* ip, SInt32 remotePort, SInt32 localPort,
                                                 MonoString* password)
{
    // Without a manager the answer is an ordinary error value, so the script sees a failed connect
    // instead of an exception.
    NetworkManager* manager = Manager();
    return manager ? manager->Connect(MonoStringToCpp(ip), remotePort, localPort, MonoStringToCpp(password))
                   : NetworkManager::kPeerStartFailed;
}

SInt32 Network_CUSTOM_Internal_ConnectToIPs(MonoArray* ips, SInt32 remotePort, SInt32 localPort,
                                            MonoString* password)
{
    NetworkManager* manager = Manager();
    if (!manager)
        return NetworkManager::kPeerStartFailed;
    // The addresses are copied into native strings in array order. A null array gives an empty
    // list, which still goes to Connect, so the manager decides what having no address means.
    std::vector<std::string> list;
    const uintptr_t count = ips ? mono_array_length(ips) : 0;
    for (uintptr_t i = 0; i < count; ++i)
        list.push_back(MonoStringToCpp(mono_array_get(ips, MonoString*, i)));
    return manager->Connect(list, remotePort, localPort, MonoStringToCpp(password));
}

// The script chooses just the timeout; the second argument is fixed to true for calls made from
// here.
void Network_CUSTOM_Disconnect(SInt32 timeout)
{
    if (NetworkManager* manager = Manager())
        manager->Disconnect(timeout, true);
}

MonoString* Network_Get_Custom_PropIncomingPassword()
{
    // The fallback is an empty native string, so the script gets a string object rather than null.
    NetworkManager* manager = Manager();
    return MonoStringNew(manager ? manager->GetIncomingPassword() : std::string());
}

// Sizes the array from GetConnectionCount, then lets GetConnections write the indices straight
// into its storage. GetConnections receives the address of element 0 but no length, so the
// connection list must not change between the two calls.
MonoArray* Network_Get_Custom_PropConnections()
{
    NetworkManager* manager = Manager();
    MonoManager* scripts = GetMonoManagerPtr();
    MonoClass* playerClass = scripts ? scripts->GetCommonClasses().networkPlayer : nullptr;
    // A non-zero count needs both the manager and the player class. If either is missing the array
    // is empty; int stands in as the element class when there is no player class, because
    // mono_array_new needs one.
    const int count = manager && playerClass ? manager->GetConnectionCount() : 0;
    MonoArray* array =
        mono_array_new(mono_domain_get(), playerClass ? playerClass : mono_get_int32_class(), size_t(count));
    // A player is its 32-bit index, so the array's elements are the manager's list as it is.
    if (count > 0)
        manager->GetConnections(mono_array_addr(array, int32_t, 0));
    return array;
}

MonoBoolean Network_Get_Custom_PropIsClient()
{
    NetworkManager* manager = Manager();
    return manager && manager->IsClient();
}

MonoBoolean Network_Get_Custom_PropIsServer()
{
    NetworkManager* manager = Manager();
    return manager && manager->IsServer();
}

MonoBoolean Network_Get_Custom_PropIsMessageQueueRunning()
{
    NetworkManager* manager = Manager();
    return manager && manager->GetMessageQueueRunning();
}

void Network_CUSTOM_Internal_GetTime(double* t)
{
    // The out parameter is written on both paths, so the caller's double is defined even without a
    // manager.
    NetworkManager* manager = Manager();
    *t = manager ? manager->GetTime() : 0.0;
}

// ---- NetworkPlayer ----

MonoString* NetworkPlayer_CUSTOM_Internal_GetIPAddress(SInt32 index)
{
    NetworkManager* manager = Manager();
    return MonoStringNew(manager ? manager->GetIPAddress(index) : std::string());
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetExternalIP()
{
    NetworkManager* manager = Manager();
    return MonoStringNew(manager ? manager->GetExternalIP() : std::string());
}

// This peer's own address: the machine's primary address as its probe socket finds it.
MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalIP()
{
    // This goes to a free function and not to the manager, so the answer does not depend on
    // whether one exists.
    return MonoStringNew(GetLocalIP());
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetGUID(SInt32 index)
{
    NetworkManager* manager = Manager();
    return MonoStringNew(manager ? manager->GetGUID(index) : std::string());
}

MonoString* NetworkPlayer_CUSTOM_Internal_GetLocalGUID()
{
    NetworkManager* manager = Manager();
    return MonoStringNew(manager ? manager->GetGUID() : std::string());
}

MonoObject* Network_CUSTOM_Instantiate(Reference<Object> prefab, Vector3f& position, Quaternionf& rotation,
                                       SInt32 group)
{
    Object& source = prefab.GetReference();
    NetworkManager* manager = Manager();
    // The range is checked while the group is still signed, so the cast to uint32_t below loses
    // nothing: 31 passes, while 32 and -1 log the error and give null. The check precedes the
    // manager test, so a bad group is reported even without a manager.
    if (group < 0 || group > 31)
    {
        ErrorString("Groups must be between 0 and 31.");
        return nullptr;
    }
    return manager ? ObjectToMonoObjectImpl(manager->Instantiate(source, position, rotation, uint32_t(group)))
                   : nullptr;
}

void Network_CUSTOM_Internal_AllocateViewID(NetworkViewID& viewID)
{
    NetworkManager* manager = Manager();
    // Without a manager the caller's ID is overwritten with a default-constructed one, so no
    // earlier value stays in it.
    viewID = manager ? manager->AllocateViewID() : NetworkViewID();
}

// ---- NetworkView ----

SInt32 NetworkView_GetGroup(Reference<NetworkView> self)
{
    return SInt32(self.GetReference().GetGroup());
}

void NetworkView_SetGroup(Reference<NetworkView> self, SInt32 value)
{
    // A negative group is out of range as well: it reaches the check as a large number.
    self.GetReference().SetGroup(uint32_t(value));
}

void NetworkView_CUSTOM_Internal_RPC(Reference<NetworkView> view, MonoString* name, SInt32 mode,
                                     MonoArray* args)
{
    // Just the name is converted here. The arguments go on as the managed array, the form in which
    // PackRPCParameters checks them against the method's declaration.
    view.GetReference().RPCCall(MonoStringToCpp(name), mode, args);
}

void NetworkView_CUSTOM_Internal_RPC_Target(Reference<NetworkView> view, MonoString* name, SInt32 target,
                                            MonoArray* args)
{
    view.GetReference().RPCCallSpecificTarget(MonoStringToCpp(name), target, args);
}

MonoObject* NetworkView_CUSTOM_Find(NetworkViewID& viewID)
{
    NetworkManager* manager = Manager();
    // A missing manager and an ID that resolves to no view both end as null, and no managed object
    // is asked for.
    NetworkView* view = manager ? manager->ViewIDToNetworkView(viewID) : nullptr;
    return view ? ObjectToMonoObjectImpl(view) : nullptr;
}

// ---- NetworkViewID ----

// Returned by value: the generated declaration relies on the record coming back in registers.
static_assert(std::is_trivially_copyable_v<NetworkViewID> && sizeof(NetworkViewID) == 12);

MonoBoolean NetworkViewID_CUSTOM_Internal_Compare(NetworkViewID& lhs, NetworkViewID& rhs)
{
    return lhs == rhs;
}

MonoBoolean NetworkViewID_CUSTOM_Internal_IsMine(NetworkViewID& value)
{
    NetworkManager* manager = Manager();
    return manager && manager->WasViewIdAllocatedByMe(value);
}

void NetworkViewID_CUSTOM_Internal_GetOwner(NetworkViewID& value, SInt32* player)
{
    // Both paths write the out parameter; -1 is the index reported when there is no manager to
    // ask.
    NetworkManager* manager = Manager();
    *player = manager ? manager->GetNetworkViewIDOwner(value) : -1;
}

MonoString* NetworkViewID_CUSTOM_Internal_GetString(NetworkViewID& value)
{
    return MonoStringNew(value.ToString());
}

// ---- BitStream ----

MonoBoolean BitStream_Get_Custom_PropIsReading(MonoObject* self)
{
    return PackerOf(self).IsReading();
}

MonoBoolean BitStream_Get_Custom_PropIsWriting(MonoObject* self)
{
    // Defined as the negation of reading, so exactly one of the two properties is true for a bound
    // stream.
    return !PackerOf(self).IsReading();
}

void BitStream_CUSTOM_Serializeb(MonoObject* self, SInt32* value)
{
    BitstreamPacker& packer = PackerOf(self);
    // The managed side passes a 32-bit integer but a single bool is serialized. A value of 5 goes
    // in as true, and after the call the integer is 0 or 1 whatever the direction.
    bool bit = *value != 0;
    packer.Serialize(bit);
    *value = bit ? 1 : 0;
}

void BitStream_CUSTOM_Serializec(MonoObject* self, UInt16* value)
{
    // Only the low byte travels; reading keeps the high byte.
    BitstreamPacker& packer = PackerOf(self);
    // With 0x1234 in value, low starts as 0x34. If reading replaces it by 0x56, the caller ends up
    // with 0x1256.
    uint8_t low = uint8_t(*value & 0xFF);
    packer.Serialize(low);
    *value = UInt16((*value & 0xFF00) | low);
}

void BitStream_CUSTOM_Serializes(MonoObject* self, SInt16* value)
{
    // Works on a local and stores it back afterwards, so one path serves both directions. An
    // unbound stream raises before the caller's value is touched.
    int16_t copy = *value;
    PackerOf(self).Serialize(copy);
    *value = copy;
}

void BitStream_CUSTOM_Serializei(MonoObject* self, SInt32* value)
{
    // Goes through the unsigned overload. The casts keep the bit pattern, so -1 is handed over as
    // 0xFFFFFFFF and comes back as -1.
    uint32_t copy = uint32_t(*value);
    PackerOf(self).Serialize(copy);
    *value = SInt32(copy);
}

void BitStream_CUSTOM_Serializef(MonoObject* self, float* value, float maxDelta)
{
    PackerOf(self).Serialize(*value, maxDelta);
}

void BitStream_CUSTOM_Serialize(MonoObject* self, MonoString** value)
{
    BitstreamPacker& packer = PackerOf(self);
    std::string text = MonoStringToCpp(*value);
    packer.Serialize(text);
    // A new managed string is made just when reading; when writing, the script's own reference
    // stays as it was.
    if (packer.IsReading())
        *value = MonoStringNew(text.c_str());
}

void BitStream_CUSTOM_Serializev(MonoObject* self, Vector3f& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_CUSTOM_Serializeq(MonoObject* self, Quaternionf& value, float maxDelta)
{
    PackerOf(self).Serialize(value, maxDelta);
}

void BitStream_CUSTOM_Serializen(MonoObject* self, NetworkViewID& value)
{
    PackerOf(self).Serialize(value);
}

// ---- MasterServer ----

MonoString* MasterServer_Get_Custom_PropIpAddress()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return MonoStringNew(master ? master->GetIPAddress() : std::string());
}

MonoBoolean MasterServer_Get_Custom_PropDedicatedServer()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    return master && master->GetDedicatedServer();
}

namespace
{
// mono_field_set_value takes the address of the data for a value field, but the object pointer
// itself for a reference field. That is why PollHostList passes &port beside a bare string or
// array. A name the class lacks is skipped silently.
void SetHostField(MonoObject* host, const char* name, void* value)
{
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(host), name))
        mono_field_set_value(host, field, value);
}
} // namespace

// Builds one managed record per polled host, in the same order. Without the host class the array
// has length 0 and the loop does not start, even if the poll returned three hosts.
MonoArray* MasterServer_CUSTOM_PollHostList()
{
    MonoManager* scripts = GetMonoManagerPtr();
    MonoClass* hostClass = scripts ? scripts->GetCommonClasses().hostData : nullptr;
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    const std::vector<MasterServerInterface::HostData> hosts =
        master ? master->PollHostList() : std::vector<MasterServerInterface::HostData>();
    // Never null: no host is an empty array.
    MonoArray* array = mono_array_new(mono_domain_get(), hostClass ? hostClass : mono_get_object_class(),
                                      hostClass ? hosts.size() : 0);
    for (size_t i = 0; hostClass && i < hosts.size(); ++i)
    {
        const MasterServerInterface::HostData& host = hosts[i];
        // mono_object_new just allocates, and mono_runtime_object_init runs the default
        // constructor. It has to come before the fields are set, or the constructor could
        // overwrite them.
        MonoObject* entry = mono_object_new(mono_domain_get(), hostClass);
        mono_runtime_object_init(entry);
        // The setter reads through an address, so the numbers and flags are first put into 32-bit
        // locals, the flags as 0 or 1.
        SInt32 nat = host.useNat != 0 ? 1 : 0, players = host.connectedPlayers, limit = host.playerLimit,
               port = host.port, password = host.passwordProtected ? 1 : 0;
        SetHostField(entry, "m_Nat", &nat);
        SetHostField(entry, "m_GameType", MonoStringNew(host.gameType.c_str()));
        SetHostField(entry, "m_GameName", MonoStringNew(host.gameName.c_str()));
        SetHostField(entry, "m_ConnectedPlayers", &players);
        SetHostField(entry, "m_PlayerLimit", &limit);
        MonoArray* ips = mono_array_new(mono_domain_get(), mono_get_string_class(), host.ip.size());
        // References are stored with mono_array_setref so that the collector learns of the store;
        // a plain write into the array's storage would bypass it.
        for (size_t a = 0; a < host.ip.size(); ++a)
            mono_array_setref(ips, a, MonoStringNew(host.ip[a].c_str()));
        SetHostField(entry, "m_IP", ips);
        SetHostField(entry, "m_Port", &port);
        SetHostField(entry, "m_PasswordProtected", &password);
        SetHostField(entry, "m_Comment", MonoStringNew(host.comment.c_str()));
        SetHostField(entry, "m_GUID", MonoStringNew(host.guid.c_str()));
        mono_array_setref(array, i, entry);
    }
    return array;
}

// ---- Ping ----

namespace
{
MonoClassField* PingField(MonoObject* self)
{
    return mono_class_get_field_from_name(mono_object_get_class(self), "m_NativeRecord");
}

Ping* PingOf(MonoObject* self)
{
    // Stays null when the object is null or its class lacks the field, so callers need a single
    // test.
    Ping* ping = nullptr;
    if (MonoClassField* field = self ? PingField(self) : nullptr)
        mono_field_get_value(self, field, &ping);
    return ping;
}
} // namespace

void Ping_CUSTOM_Ping(MonoObject* self, MonoString* address)
{
    // The record is stored in the managed object before the manager gets it, so the properties can
    // already find it through PingOf. Without a manager the record still exists, but nothing here
    // starts it.
    Ping* ping = new Ping(MonoStringToCpp(address));
    if (MonoClassField* field = PingField(self))
        mono_field_set_value(self, field, &ping);
    if (NetworkManager* manager = Manager())
        manager->PingWrapper(ping);
}

void Ping_CUSTOM_DestroyPing(MonoObject* self)
{
    Ping* ping = PingOf(self);
    if (!ping)
        return;
    // The field is cleared before Release, so later calls find no record: a second destroy returns
    // early and the time reads -1. PingField cannot be null here, since PingOf has just read a
    // record through it.
    Ping* none = nullptr;
    mono_field_set_value(self, PingField(self), &none);
    ping->Release();
}

MonoBoolean Ping_Get_Custom_PropIsDone(MonoObject* self)
{
    Ping* ping = PingOf(self);
    return ping && ping->GetIsDone();
}

SInt32 Ping_Get_Custom_PropTime(MonoObject* self)
{
    Ping* ping = PingOf(self);
    return ping ? ping->GetTime() : -1;
}

MonoString* Ping_Get_Custom_PropIp(MonoObject* self)
{
    Ping* ping = PingOf(self);
    return MonoStringNew(ping ? ping->GetIP().c_str() : "");
}
