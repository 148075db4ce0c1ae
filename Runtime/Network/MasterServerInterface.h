// Runtime/Network/MasterServerInterface.h
// `MasterServerInterface` (class 155, manager-context slot 16): a server announces itself on a master
// server, a client asks it for the hosts of a game type (our protocol, Platform/Network/HostDatabase.h).
// Announcing goes over the network manager's own peer, so that the master server sees the game's
// address; queries use a peer of this manager, shut down after 20 idle seconds. Scripts hear
// `OnMasterServerEvent` (0-2 registration refused: no game type, no game name, not running; 3
// registration confirmed; 4 a host entered the list), `OnFailedToConnectToMasterServer` and
// `OnDisconnectedFromMasterServer`.
//
// The master server's address is a setting (no name is resolved: address 0, the built-in endpoint,
// reports the resolution error; a text "a.b.c.d:port" sets the port too). Only the master server
// connected to may answer: its messages (78-80, 200-202) from anyone else are refused with an error
// naming the sender; counts in host tables and texts are bounded by the packet, a table is read row by
// row keeping only the hosts it lists, and malformed rows are skipped with an error.
//
// On the game's peer (the network manager's dispatch): a failed connection ends the registration that
// waited for it, a lost one is made again with the host resent, and a redirect closes the old link and
// announces the host to the new master server.
// Main thread only.
#pragma once
#include "Platform/Network/HostDatabase.h"
#include "Platform/Network/TransportPeer.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MasterServerInterface : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MasterServerInterface, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MasterServerInterface)

public:
    static const uint16_t kDefaultPort = 23466;

    struct HostData
    {
        int useNat = 0;
        std::string gameType;
        std::string gameName;
        int connectedPlayers = 0;
        int playerLimit = 0;
        std::vector<std::string> ip;
        int port = 0;
        bool passwordProtected = false;
        std::string comment;
        std::string guid;
    };

    MasterServerInterface(BaseAllocator* allocator, ObjectCreationMode mode);
    ~MasterServerInterface() override;
    static void InitializeClass() {}
    static void CleanupClass() {}
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void NetworkUpdate() override;
    void NetworkOnApplicationQuit() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void SendHostUpdate();
    // Refills the row from the current values; false when nothing changed.
    bool PopulateUpdate();
    void QueryHostList(const std::string& gameType);
    void QueryHostList() { QueryHostList(m_GameType); }
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void ResetHostState();

    // A packet from the master server, on either peer (the network manager hands over its own).
    void ProcessPacket(const TransportPacket& packet);
    bool IsMasterServer(const SystemAddress& address) const { return address == m_MasterServerAddress; }
    SystemAddress GetAddress() const { return m_MasterServerAddress; }
    void SetAddress(const SystemAddress& address) { m_MasterServerAddress = address; }
    // A host registered (or being registered) with a game name: what a reconnection announces again.
    bool HasHostRegistration() const { return !m_GameName.empty(); }

    std::string GetIPAddress() const;
    void SetIPAddress(const std::string& address);
    int GetPort() const { return m_MasterServerAddress.port; }
    // Stores the low 16 bits of a script's int (PortFromScriptValue, NetworkManager.h).
    void SetPort(int port);
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int rate) { m_UpdateRate = rate; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

private:
    bool ResolveMasterServerAddress();
    bool CheckServerConnection();
    void ServerConnect();
    // False when the connection could not be started (scripts were told).
    bool ClientConnect();
    void Disconnect();
    void SendRowUpdate(bool withRowID);
    void ReadHostList(BitStream& stream);

    std::unique_ptr<TransportPeer> m_Peer;
    bool m_PendingRegistration = false;
    bool m_PendingQuery = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int64_t m_RowID = -1;
    bool m_Registered = false;
    double m_LastUpdateTime = 0;
    SystemAddress m_MasterServerAddress = SystemAddress(0, kDefaultPort);
    uint8_t m_DatabaseVersion[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    std::vector<DatabaseCell> m_HostCells;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0;
};

template <class TransferFunction> void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
