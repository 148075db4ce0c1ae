// libFuzzer target for the network manager's dispatcher: each input is one received packet handed to a
// server and to a client that is waiting for its init reply, both from the endpoint the client is
// connecting to. Byte 0: bit 0 marks the packet as the transport's own report, bit 1 makes it come from
// the master server (slot 16 holds a master-server manager that uses 127.0.0.1:40001), bit 2 from the
// NAT facilitator (127.0.0.1:40002, which the server uses), bit 3 from the relay proxy (127.0.0.1:40003,
// which the server also serves through, with a relayed player at 127.0.0.1:40010); the rest is the data.
// Nothing may crash, read out of bounds or hit undefined behaviour, and a refused init reply leaves the
// client disconnected. The server counts that endpoint as a player, so that calls by name (registered
// under "Ping") and requests to remove kept calls reach their handlers.
#include "Platform/Network/TransportPeer.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRegistration.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
const uint16_t kServerPort = 40000;
const uint16_t kMasterServerPort = 40001;
const uint16_t kFacilitatorPort = 40002;
const uint16_t kProxyPort = 40003;
const uint16_t kRelayedPlayerPort = 40010;

struct Peers
{
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
};

void ConnectClient(NetworkManager& client)
{
    client.Connect("127.0.0.1", kServerPort, 0, "");
}

SystemAddress FuzzedSender()
{
    return SystemAddress(0x7F000001u, kServerPort);
}

// An init request from the fuzzed endpoint, again after an input made that player leave.
void KeepSenderAPlayer(NetworkManager& server)
{
    if (server.GetPlayerEntry(FuzzedSender()))
        return;
    TransportPacket request;
    request.systemAddress = FuzzedSender();
    request.guid.value = 1;
    request.data = {NetworkManager::kMsgClientInit, 0, 0, 0, 1};
    server.HandlePacket(request);
}

SystemAddress FuzzedProxy()
{
    return SystemAddress(0x7F000001u, kProxyPort);
}

// The proxy's relayed init request for one client, again after an input made it leave (or the proxy go,
// which the server then serves without).
void KeepRelayedPlayer(NetworkManager& server)
{
    if (server.GetIPAddress(NetworkManager::kProxyPlayer).empty())
    {
        server.InitializeServer(8, 0, true);
        KeepSenderAPlayer(server);
    }
    if (server.GetPlayerEntry(SystemAddress(0x7F000001u, kRelayedPlayerPort)))
        return;
    TransportPacket request;
    request.systemAddress = FuzzedProxy();
    request.guid.value = 2;
    request.data = {NetworkManager::kMsgRelayedFromClient,
                    127,
                    0,
                    0,
                    1,
                    uint8_t(kRelayedPlayerPort >> 8),
                    uint8_t(kRelayedPlayerPort & 0xFF),
                    NetworkManager::kMsgClientInit,
                    0,
                    0,
                    0,
                    3,
                    0,
                    0,
                    0,
                    1};
    server.HandlePacket(request);
}

Peers& Start()
{
    static Peers s_Peers = []
    {
        static FILE* s_Null = std::fopen("/dev/null", "w");
        SetConsoleFile(s_Null);
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterNetworkClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        ManagerContext::InitializeClasses();
        NetworkManager::RegisterRPC("Ping");
        MasterServerInterface* master =
            static_cast<MasterServerInterface*>(Object::Produce(ClassID(MasterServerInterface)));
        master->SetIPAddress("127.0.0.1");
        master->SetPort(kMasterServerPort);
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, master);
        Peers peers;
        peers.server = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager)));
        peers.client = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager)));
        peers.server->SetFacilitatorAddress(SystemAddress(0x7F000001u, kFacilitatorPort));
        peers.client->SetFacilitatorAddress(SystemAddress(0x7F000001u, kFacilitatorPort));
        peers.server->SetUseProxy(true);
        peers.server->SetProxyAddress(FuzzedProxy());
        peers.server->InitializeServer(8, 0, true);
        ConnectClient(*peers.client);
        KeepSenderAPlayer(*peers.server);
        KeepRelayedPlayer(*peers.server);
        return peers;
    }();
    return s_Peers;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Peers& peers = Start();
    TransportPacket packet;
    KeepSenderAPlayer(*peers.server);
    KeepRelayedPlayer(*peers.server);
    packet.systemAddress = (data[0] & 8)   ? FuzzedProxy()
                           : (data[0] & 2) ? SystemAddress(0x7F000001u, kMasterServerPort)
                           : (data[0] & 4) ? SystemAddress(0x7F000001u, kFacilitatorPort)
                                           : FuzzedSender();
    packet.guid.value = 1;
    packet.isReport = (data[0] & 1) != 0;
    packet.data.assign(data + 1, data + size);

    TransportPacket copy = packet;
    peers.server->HandlePacket(copy);
    peers.client->HandlePacket(packet);
    // A client the input made connected (or that lost its attempt) starts waiting again.
    if (peers.client->IsClient() || peers.client->GetPeerType() == NetworkManager::kDisconnected)
    {
        if (peers.client->IsClient() && peers.client->GetViewIDAllocator().GetBatchSize() <= 0)
            std::abort(); // a refused reply must never make a client
        if (peers.client->IsClient() || !peers.client->GetPeer().IsActive())
            ConnectClient(*peers.client);
    }
    return 0;
}
