using System;
using QueltEngine;

// The "bindings" role of NetworkProbe: one player on its own calls every internal call of the networking
// classes through the managed API and checks what each answers, logging "net: binding <call> ok" or
// "net: binding <call> FAIL <what it saw>", then "net: bindings checked N failed M". It hosts on a port of
// the system's choice and sends nothing beyond 127.0.0.1 (the tester, facilitator, proxy and master
// server are all set to loopback addresses where nobody listens).
namespace QueltNetworkPlayerTest
{
public static class BindingsCheck
{
    static int checkedCount;
    static int failedCount;

    static void Log(string text) { Debug.Log("net: " + text); }

    static void Check(string call, bool ok, string seen)
    {
        checkedCount++;
        if (!ok)
            failedCount++;
        Log("binding " + call + (ok ? " ok" : " FAIL " + seen));
    }

    static void Same(string call, object expected, object seen)
    {
        Check(call, object.Equals(expected, seen), "expected [" + expected + "] got [" + seen + "]");
    }

    // True when the call raised the null-reference exception.
    static bool Raises(Action call)
    {
        try
        {
            call();
        }
        catch (NullReferenceException)
        {
            return true;
        }
        return false;
    }

    public static void Run(NetworkView view)
    {
        NetworkBeforeHosting();
        int hostPort = Hosting();
        NetworkPlayers(hostPort);
        ViewIDs();
        Views(view);
        Streams();
        Addresses();
        MasterServers();
        Ports();
        Pings();
        Connecting();
        Log("bindings checked " + checkedCount + " failed " + failedCount);
    }

    static void NetworkBeforeHosting()
    {
        Same("Network::get_peerType", 0, Network.peerType);
        Same("Network::get_isServer", false, Network.isServer);
        Same("Network::get_isClient", false, Network.isClient);
        Same("Network::get_connections", 0, Network.connections.Length);
        Network.InitializeSecurity();
        Check("Network::InitializeSecurity", true, "");
        Network.incomingPassword = "open words";
        Same("Network::set_incomingPassword", "open words", Network.incomingPassword);
        Network.sendRate = 15;
        Same("Network::set_sendRate", 15f, Network.sendRate);
        Network.isMessageQueueRunning = false;
        Same("Network::set_isMessageQueueRunning", false, Network.isMessageQueueRunning);
        Network.isMessageQueueRunning = true;
        Same("Network::get_isMessageQueueRunning", true, Network.isMessageQueueRunning);
        Network.minimumAllocatableViewIDs = 200;
        Same("Network::set_minimumAllocatableViewIDs", 200, Network.minimumAllocatableViewIDs);
        NetworkLogLevel level = Network.logLevel;
        Network.logLevel = NetworkLogLevel.Full;
        Same("Network::set_logLevel", NetworkLogLevel.Full, Network.logLevel);
        Network.logLevel = level;
        Network.useNat = true;
        Same("Network::set_useNat", true, Network.useNat);
        Network.useNat = false;
        Same("Network::get_useNat", false, Network.useNat);
        Network.maxConnections = 4;
        Same("Network::set_maxConnections", 4, Network.maxConnections);
    }

    static int Hosting()
    {
        Same("Network::InitializeServer", NetworkConnectionError.NoError, Network.InitializeServer(4, 0, false));
        Network.Disconnect(0);
        // The two-argument form is the deprecated registration: NAT off.
        Same("Network::Internal_InitializeServerDeprecated", NetworkConnectionError.NoError,
             Network.InitializeServer(4, 0));
        Same("Network::Internal_GetPlayer", "0", Network.player.ToString());
        Same("Network::get_isServer hosting", true, Network.isServer);
        Same("Network::get_peerType hosting", 1, Network.peerType);
        NetworkPlayer[] none = Network.connections;
        Check("Network::get_connections hosting", none != null && none.Length == 0 && none.GetType() == typeof(NetworkPlayer[]),
              none == null ? "null" : none.GetType() + " of " + none.Length);
        double t = Network.time;
        Check("Network::Internal_GetTime", t > 0 && !double.IsNaN(t), t.ToString());
        NetworkPlayer stranger = NetworkPlayer.unassigned;
        Same("Network::GetLastPing", -1, Network.GetLastPing(stranger));
        Same("Network::GetAveragePing", -1, Network.GetAveragePing(stranger));
        Network.SetLevelPrefix(2);
        Check("Network::SetLevelPrefix", true, "");
        Network.SetSendingEnabled(3, false);
        Network.SetSendingEnabled(3, true);
        Check("Network::Internal_SetSendingGlobal", true, "");
        Network.SetSendingEnabled(Network.player, 3, false);
        Check("Network::Internal_SetSendingSpecific", true, "");
        Network.SetReceivingEnabled(stranger, 3, false);
        Check("Network::SetReceivingEnabled", true, "");
        Network.CloseConnection(stranger, false);
        Check("Network::CloseConnection", true, "");
        NetworkViewID allocated = Network.AllocateViewID();
        Check("Network::Internal_AllocateViewID", allocated != NetworkViewID.unassigned && allocated.isMine,
              allocated.ToString());
        Network.RemoveRPCs(allocated);
        Network.RemoveRPCs(Network.player, 3);
        Network.RemoveRPCsInGroup(3);
        Check("Network::INTERNAL_CALL_Internal_RemoveRPCs", true, "");
        Network.Destroy(allocated);
        Check("Network::INTERNAL_CALL_Destroy", true, "");
        Network.DestroyPlayerObjects(stranger);
        Check("Network::DestroyPlayerObjects", true, "");
        Check("Network::INTERNAL_CALL_Instantiate", Raises(() => Network.Instantiate(null, Vector3.zero, Quaternion.identity, 0)),
              "no null-reference exception for a null prefab");
        // Whatever this machine has; the answer is a bool either way.
        Log("HavePublicAddress " + Network.HavePublicAddress());
        Check("Network::HavePublicAddress", true, "");
        return Network.player.port;
    }

    static void NetworkPlayers(int hostPort)
    {
        NetworkPlayer self = Network.player;
        Check("NetworkPlayer::Internal_GetLocalIP", self.ipAddress.Split('.').Length == 4, self.ipAddress);
        Check("NetworkPlayer::Internal_GetLocalPort", hostPort > 0, hostPort.ToString());
        Check("NetworkPlayer::Internal_GetLocalGUID", self.guid.Length > 0, self.guid);
        Check("NetworkPlayer::Internal_GetPlayerIndex", self.ipAddress != NetworkPlayer.unassigned.ipAddress,
              "this peer's index is not told apart from no player");
        NetworkPlayer stranger = NetworkPlayer.unassigned;
        Same("NetworkPlayer::Internal_GetIPAddress", "", stranger.ipAddress);
        Same("NetworkPlayer::Internal_GetPort", 0, stranger.port);
        Same("NetworkPlayer::Internal_GetGUID", "", stranger.guid);
        Log("external " + self.externalIP + " " + self.externalPort);
        Check("NetworkPlayer::Internal_GetExternalIP", self.externalIP != null, "null");
        Check("NetworkPlayer::Internal_GetExternalPort", self.externalPort >= 0, self.externalPort.ToString());
    }

    static NetworkViewID Copy(NetworkViewID id) { return id; }

    static void ViewIDs()
    {
        NetworkViewID none = NetworkViewID.unassigned;
        Same("NetworkViewID::get_unassigned", new NetworkViewID(), none);
        Check("NetworkViewID::INTERNAL_CALL_Internal_Compare", none == new NetworkViewID() && !(none != new NetworkViewID()),
              "the unassigned ID differs from a default one");
        NetworkViewID mine = Network.AllocateViewID();
        Check("NetworkViewID::INTERNAL_CALL_Internal_Compare allocated", mine != none && mine == Copy(mine), mine.ToString());
        Same("NetworkViewID::INTERNAL_CALL_Internal_IsMine", true, mine.isMine);
        Same("NetworkViewID::INTERNAL_CALL_Internal_GetOwner", Network.player, mine.owner);
        Check("NetworkViewID::INTERNAL_CALL_Internal_GetString", mine.ToString().StartsWith("AllocatedID: "),
              mine.ToString());
    }

    static void Views(NetworkView view)
    {
        NetworkViewID scene = view.viewID;
        // The probe's view is scene ID 3; the level prefix set while hosting is not stamped into it.
        Same("NetworkView::Internal_GetViewID", "SceneID: 3 Level Prefix: 0", scene.ToString());
        NetworkViewID mine = Network.AllocateViewID();
        view.viewID = mine;
        Same("NetworkView::INTERNAL_CALL_Internal_SetViewID", mine, view.viewID);
        Same("NetworkView::INTERNAL_CALL_Find", view, NetworkView.Find(mine));
        view.viewID = scene;
        Same("NetworkView::INTERNAL_CALL_Find none", null, NetworkView.Find(mine));
        view.group = 5;
        Same("NetworkView::set_group", 5, view.group);
        view.group = 32;
        Same("NetworkView::get_group out of range", 5, view.group);
        view.group = 0;
        NetworkStateSynchronization mode = view.stateSynchronization;
        view.stateSynchronization = NetworkStateSynchronization.Unreliable;
        Same("NetworkView::set_stateSynchronization", NetworkStateSynchronization.Unreliable, view.stateSynchronization);
        view.stateSynchronization = mode;
        Component observed = view.observed;
        view.observed = view.transform;
        Same("NetworkView::set_observed", view.transform, view.observed);
        view.observed = null;
        Same("NetworkView::get_observed none", null, view.observed);
        view.observed = observed;
        Same("NetworkView::SetScope", false, view.SetScope(NetworkPlayer.unassigned, false));
        // A view destroyed at once raises on every member, the calls by name included.
        GameObject holder = new GameObject("Short Lived");
        NetworkView gone = holder.AddComponent<NetworkView>();
        QueltEngine.Object.DestroyImmediate(gone);
        Check("NetworkView::Internal_RPC", Raises(() => gone.RPC("Nothing", RPCMode.All)), "no exception");
        Check("NetworkView::Internal_RPC_Target", Raises(() => gone.RPC("Nothing", Network.player)), "no exception");
        QueltEngine.Object.DestroyImmediate(holder);
    }

    // A stream nobody bound (as one kept past its OnSerializeNetworkView call) raises on every member;
    // the bound ones are checked between the players (StateProbe).
    static void Streams()
    {
        BitStream stream = new BitStream();
        bool flag = true;
        char letter = 'A';
        short small = 1;
        int number = 1;
        float real = 1;
        Vector3 vector = Vector3.one;
        Quaternion rotation = Quaternion.identity;
        NetworkViewID id = NetworkViewID.unassigned;
        string text = "text";
        Check("BitStream::get_isReading", Raises(() => { bool b = stream.isReading; }), "no exception");
        Check("BitStream::get_isWriting", Raises(() => { bool b = stream.isWriting; }), "no exception");
        Check("BitStream::Serializeb", Raises(() => stream.Serialize(ref flag)), "no exception");
        Check("BitStream::Serializec", Raises(() => stream.Serialize(ref letter)), "no exception");
        Check("BitStream::Serializes", Raises(() => stream.Serialize(ref small)), "no exception");
        Check("BitStream::Serializei", Raises(() => stream.Serialize(ref number)), "no exception");
        Check("BitStream::Serializef", Raises(() => stream.Serialize(ref real)), "no exception");
        Check("BitStream::INTERNAL_CALL_Serializev", Raises(() => stream.Serialize(ref vector)), "no exception");
        Check("BitStream::INTERNAL_CALL_Serializeq", Raises(() => stream.Serialize(ref rotation)), "no exception");
        Check("BitStream::INTERNAL_CALL_Serializen", Raises(() => stream.Serialize(ref id)), "no exception");
        Check("BitStream::Serialize", Raises(() => stream.Serialize(ref text)) && text == "text", text);
    }

    static void Addresses()
    {
        Network.connectionTesterIP = "127.0.0.1:5000";
        Same("Network::set_connectionTesterIP", "127.0.0.1", Network.connectionTesterIP);
        Same("Network::get_connectionTesterPort", 5000, Network.connectionTesterPort);
        Network.connectionTesterPort = 5001;
        Same("Network::set_connectionTesterPort", 5001, Network.connectionTesterPort);
        Same("Network::set_connectionTesterIP keeps the port", 5001, TesterPortAfter("127.0.0.2"));
        Network.natFacilitatorIP = "127.0.0.1";
        Network.natFacilitatorPort = 5002;
        Same("Network::set_natFacilitatorPort", 5002, Network.natFacilitatorPort);
        Same("Network::get_natFacilitatorIP", "127.0.0.1:5002", Network.natFacilitatorIP);
        Network.natFacilitatorIP = "127.0.0.3:5003";
        Same("Network::set_natFacilitatorIP", "127.0.0.3:5003", Network.natFacilitatorIP);
        Same("Network::get_natFacilitatorPort", 5003, Network.natFacilitatorPort);
        Network.proxyIP = "127.0.0.4:5004";
        Same("Network::set_proxyIP", "127.0.0.4", Network.proxyIP);
        Same("Network::get_proxyPort", 5004, Network.proxyPort);
        Network.proxyPort = 5005;
        Same("Network::set_proxyPort", 5005, Network.proxyPort);
        Same("Network::get_proxyIP keeps the address", "127.0.0.4", Network.proxyIP);
        Network.proxyPassword = "relay words";
        Same("Network::set_proxyPassword", "relay words", Network.proxyPassword);
        Same("Network::get_useProxy", false, Network.useProxy);
        Network.useProxy = true;
        Same("Network::set_useProxy", true, Network.useProxy);
        Network.useProxy = false;
        // Nobody answers on the tester's loopback port: the test is undecided while it waits.
        Network.connectionTesterIP = "127.0.0.1:5001";
        Same("Network::TestConnection", ConnectionTestResult.NotDecided, Network.TestConnection(true));
        Same("Network::TestConnectionNAT", ConnectionTestResult.NotDecided, Network.TestConnectionNAT());
    }

    static int TesterPortAfter(string address)
    {
        Network.connectionTesterIP = address;
        return Network.connectionTesterPort;
    }

    static void MasterServers()
    {
        MasterServer.ipAddress = "127.0.0.1:5006";
        Same("MasterServer::set_ipAddress", "127.0.0.1", MasterServer.ipAddress);
        Same("MasterServer::get_port", 5006, MasterServer.port);
        MasterServer.port = 70000;
        Same("MasterServer::set_port low 16 bits", 70000 & 0xFFFF, MasterServer.port);
        Same("MasterServer::get_ipAddress keeps the address", "127.0.0.1", MasterServer.ipAddress);
        MasterServer.port = 5006;
        MasterServer.ipAddress = "127.0.0.5";
        Same("MasterServer::set_ipAddress keeps the port", 5006, MasterServer.port);
        MasterServer.updateRate = 7;
        Same("MasterServer::set_updateRate", 7, MasterServer.updateRate);
        MasterServer.dedicatedServer = true;
        Same("MasterServer::set_dedicatedServer", true, MasterServer.dedicatedServer);
        MasterServer.dedicatedServer = false;
        Same("MasterServer::get_dedicatedServer", false, MasterServer.dedicatedServer);
        HostData[] hosts = MasterServer.PollHostList();
        Check("MasterServer::PollHostList", hosts != null && hosts.Length == 0, hosts == null ? "null" : hosts.Length.ToString());
        // Refused by the interface, which names the refusal in the log (the test reads it).
        MasterServer.RequestHostList("");
        Check("MasterServer::RequestHostList", true, "");
        MasterServer.RegisterHost("", "Nameless");
        Check("MasterServer::RegisterHost", true, "");
        MasterServer.UnregisterHost();
        Check("MasterServer::UnregisterHost", true, "");
        MasterServer.ClearHostList();
        Same("MasterServer::ClearHostList", 0, MasterServer.PollHostList().Length);
    }

    // Every port setting keeps the low 16 bits of whatever int a script gives (0 and negatives too) and
    // keeps the address beside it.
    static void Ports()
    {
        int[] values = { 70000, 65537, 65535, 0, -1, -65535, 5010 };
        Network.connectionTesterIP = "127.0.0.6";
        Network.natFacilitatorIP = "127.0.0.7";
        Network.proxyIP = "127.0.0.8";
        MasterServer.ipAddress = "127.0.0.9";
        foreach (int value in values)
        {
            string given = " given " + value;
            Network.connectionTesterPort = value;
            Same("Network::set_connectionTesterPort" + given, value & 0xFFFF, Network.connectionTesterPort);
            Same("Network::set_connectionTesterPort keeps the address" + given, "127.0.0.6", Network.connectionTesterIP);
            Network.natFacilitatorPort = value;
            Same("Network::set_natFacilitatorPort" + given, value & 0xFFFF, Network.natFacilitatorPort);
            Same("Network::set_natFacilitatorPort keeps the address" + given, "127.0.0.7:" + (value & 0xFFFF),
                 Network.natFacilitatorIP);
            Network.proxyPort = value;
            Same("Network::set_proxyPort" + given, value & 0xFFFF, Network.proxyPort);
            Same("Network::set_proxyPort keeps the address" + given, "127.0.0.8", Network.proxyIP);
            MasterServer.port = value;
            Same("MasterServer::set_port" + given, value & 0xFFFF, MasterServer.port);
            Same("MasterServer::set_port keeps the address" + given, "127.0.0.9", MasterServer.ipAddress);
        }
    }

    static void Pings()
    {
        // No address: never done.
        Ping ping = new Ping("");
        Same("Ping::.ctor", "", ping.ip);
        Same("Ping::get_isDone", false, ping.isDone);
        Same("Ping::get_time", -1, ping.time);
        Same("Ping::get_ip", "", ping.ip);
        ping.DestroyPing();
        ping.DestroyPing();
        Same("Ping::DestroyPing", false, ping.isDone);
    }

    static void Connecting()
    {
        Network.incomingPassword = "open words";
        Network.Disconnect(0);
        Same("Network::Disconnect", "", Network.incomingPassword);
        Same("Network::get_peerType after Disconnect", 0, Network.peerType);
        Same("Network::Internal_ConnectToIPs", NetworkConnectionError.EmptyAddressList, Network.Connect(new string[0], 5007));
        Same("Network::Internal_ConnectToGuid", NetworkConnectionError.ConnectRequestRefused, Network.Connect("not a guid"));
        // Nobody listens there: the attempt starts and fails later, by a message.
        Same("Network::Internal_ConnectToSingleIP", NetworkConnectionError.NoError, Network.Connect("127.0.0.1", 5007));
        Same("Network::get_isClient connecting", false, Network.isClient);
        Network.Disconnect();
    }
}
}
