using System;
using QueltEngine;

// The script of the two-player check (tests/NetworkPlayer/network.json). Its role and the server's port
// come from the environment (QUELT_NET_ROLE, QUELT_NET_PORT, QUELT_NET_PASSWORD); a server logs the
// port it hosts on ("net: hosting on port N"); it logs every
// network message it hears as "net: <message> <argument>" and quits the player when its part is done.
// The server moves the scene's two network views (one reliable delta, one unreliable) once the expected
// clients have joined and shuts down a while later; a client waits for that and then says whether
// its copies reached the server's values. Calls by name on the probe's own view (scene ID 3): the server
// keeps one call for later joiners and drops another by its group before the second client joins; each
// client calls the server with every parameter kind, the first keeps a call for the others that the
// second answers through the server (not connected to the first), and wrong calls are refused before
// anything is sent. A client whose
// attempt timed out (the server not up yet) tries again, a few times. Each frame sleeps a millisecond
// so that the frame count bounds the run in real time too.
namespace QueltNetworkPlayerTest
{
public class NetworkProbe : MonoBehaviour
{
    string role;
    int port;
    string password;
    int expectedPlayers;
    int shutdownFrame = -1;
    int attempts;
    NetworkPlayer dropped;
    GameObject serverThing;
    int masterPort;
    Ping ping;
    Ping emptyPing;
    bool hostsLogged;
    GameObject prefab;
    int dropFrame = -1;
    bool testingConnection;
    string natGuid = "";
    int refusingMasterPort;
    bool masterDone;

    static readonly Vector3 kReliablePosition = new Vector3(1.25f, -2.5f, 3.0000076f);
    static readonly Quaternion kReliableRotation = Quaternion.Euler(10, 20, 30);
    static readonly Vector3 kReliableScale = new Vector3(1, 2, 0.5f);
    static readonly Vector3 kUnreliablePosition = new Vector3(-4.5f, 0.125f, 7.75f);

    static void Log(string text) { Debug.Log("net: " + text); }

    void Start()
    {
        role = Environment.GetEnvironmentVariable("QUELT_NET_ROLE") ?? "";
        // The flood, burst and replay checks' roles are FloodProbe's, BurstProbe's and ReplayProbe's alone.
        if (role == "flood-host" || role == "flood-client" || role == "burst-host" || role == "burst-client" ||
            role == "replay-host" || role == "replay-client")
        {
            Destroy(this);
            return;
        }
        if (role == "bindings")
        {
            BindingsCheck.Run(networkView);
            Application.Quit();
            return;
        }
        port = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_PORT") ?? "0");
        password = Environment.GetEnvironmentVariable("QUELT_NET_PASSWORD") ?? "";
        // A master-server stand-in of the test, when it runs one.
        masterPort = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_MASTER_PORT") ?? "0");
        // Every address setting takes its port from the text.
        if (masterPort > 0)
        {
            MasterServer.ipAddress = "127.0.0.1:" + masterPort;
            Log("master at " + MasterServer.ipAddress + " " + (MasterServer.port == masterPort));
        }
        // The vanishing host first registers with a master server that drops its connection.
        refusingMasterPort = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_REFUSING_MASTER_PORT") ?? "0");
        // A NAT facilitator stand-in of the test: the server keeps a link to it, a client connects by
        // the server's GUID (first by one nobody has).
        int facilitatorPort = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_FACILITATOR_PORT") ?? "0");
        if (facilitatorPort > 0)
        {
            Network.natFacilitatorIP = "127.0.0.1:" + facilitatorPort;
            Log("facilitator " + Network.natFacilitatorIP + " " + (Network.natFacilitatorPort == facilitatorPort));
            natGuid = Environment.GetEnvironmentVariable("QUELT_NET_GUID") ?? "";
        }
        // A relay-proxy stand-in of the test: the server serves through it, a client joins through it.
        int proxyPort = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_PROXY_PORT") ?? "0");
        if (proxyPort > 0)
        {
            Network.useProxy = true;
            Network.proxyIP = "127.0.0.1:" + proxyPort;
            Network.proxyPassword = Environment.GetEnvironmentVariable("QUELT_NET_PROXY_PASSWORD") ?? "";
            Log("proxy " + Network.useProxy + " " + Network.proxyIP + " " + (Network.proxyPort == proxyPort));
        }
        if (role == "server" || role == "dropper")
        {
            expectedPlayers = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_CLIENTS") ?? "1");
            Network.incomingPassword = password;
            // An echo to this machine, and one to no address (never done).
            if (role == "server")
            {
                ping = new Ping("127.0.0.1");
                emptyPing = new Ping("");
            }
            // A secured server: its clients follow, every frame sealed.
            if (Environment.GetEnvironmentVariable("QUELT_NET_SECURE") == "1")
                Network.InitializeSecurity();
            Log("InitializeServer " + (int)Network.InitializeServer(8, port, facilitatorPort > 0));
            // Told port 0, the server hosts on one of the system's choice: the test reads it here.
            Log("hosting on port " + Network.player.port);
            // A connection-tester stand-in of the test, when it runs one: a forced NAT test, then
            // polled each frame until the tester decides.
            int testerPort = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_TESTER_PORT") ?? "0");
            if (testerPort > 0)
            {
                Network.connectionTesterIP = "127.0.0.1:" + testerPort;
                Log("tester at " + Network.connectionTesterIP + " " + (Network.connectionTesterPort == testerPort));
                Log("TestConnectionNAT " + (int)Network.TestConnectionNAT());
                testingConnection = true;
            }
            Log("isServer " + Network.isServer + " player " + Network.player);
            Log("socket policy " + Security.PrefetchSocketPolicy("127.0.0.1", 843));
            // The data builder wrote the manager's settings into mainData.
            Log("logLevel " + (int)Network.logLevel + " sendRate " + Network.sendRate);
            Network.logLevel = NetworkLogLevel.Full;
            Log("full log level " + (int)Network.logLevel);
            Network.logLevel = NetworkLogLevel.Informational;
            string codes = "";
            int[] values = (int[])Enum.GetValues(typeof(NetworkConnectionError));
            Array.Sort(values);
            foreach (int code in values)
                codes += (codes.Length > 0 ? "," : "") + code;
            Log("connection errors " + codes);
            if (refusingMasterPort > 0)
            {
                MasterServer.ipAddress = "127.0.0.1:" + refusingMasterPort;
                MasterServer.RegisterHost("plovex-check", "Vanishing", "");
            }
        }
        else if (natGuid.Length > 0)
            Log("Connect unknown GUID " + (int)Network.Connect("12345", password) + " useNat " + Network.useNat);
        else
            Log("Connect " + (int)Network.Connect("127.0.0.1", port, password));
    }

    void Update()
    {
        System.Threading.Thread.Sleep(1);
        if (dropFrame >= 0 && Time.frameCount > dropFrame)
        {
            dropFrame = -1;
            Network.CloseConnection(dropped, false);
            Log("dropped " + dropped);
            shutdownFrame = Time.frameCount + 20;
        }
        if (testingConnection)
        {
            ConnectionTestResult result = Network.TestConnection();
            if (result != ConnectionTestResult.NotDecided)
            {
                testingConnection = false;
                Log("TestConnection " + (int)result + " " + result);
            }
        }
        if (ping != null && ping.isDone)
        {
            Log("ping done " + (ping.time >= 0) + " " + ping.ip);
            ping.DestroyPing();
            Log("after DestroyPing " + ping.isDone + " " + ping.time + " [" + ping.ip + "]");
            ping = null;
        }
        // Clients ask the master server for the host until they see it.
        if (masterPort > 0 && Network.isClient && !hostsLogged && Time.frameCount % 30 == 0)
        {
            HostData[] hosts = MasterServer.PollHostList();
            if (hosts.Length > 0)
            {
                hostsLogged = true;
                HostData host = hosts[0];
                Log("hosts " + hosts.Length + " " + host.gameType + " " + host.gameName + " " + host.connectedPlayers +
                    " of " + host.playerLimit + " nat " + host.useNat + " password " + host.passwordProtected +
                    " port " + (host.port > 0) + " ips " + (host.ip.Length > 0) + " guid " + (host.guid.Length > 0) +
                    " [" + host.comment + "]");
                Log("loopback listed " + (Array.IndexOf(host.ip, "127.0.0.1") >= 0));
            }
            else
                MasterServer.RequestHostList("plovex-check");
        }
        // The vanishing host stays until the master server it came to after the refusing one confirmed it.
        if (shutdownFrame >= 0 && Time.frameCount > shutdownFrame && (refusingMasterPort == 0 || masterDone))
        {
            shutdownFrame = -1;
            Network.Disconnect();
        }
    }

    // The prefab by the network manager's table: the data builder put it in the shared assets.
    GameObject Prefab()
    {
        if (prefab == null)
            foreach (QueltEngine.Object found in Resources.FindObjectsOfTypeAll(typeof(GameObject)))
                if (found.name == "NetThing")
                    prefab = (GameObject)found;
        return prefab;
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Log("OnServerInitialized " + player);
        // Behind the proxy this server is player -2: the proxy's address and the port it relays.
        if (player.ToString() == "-2")
            Log("relayed at " + player.ipAddress + " port " + (player.port > 0));
        // This peer's own address is the machine's, as its probe socket finds it: dotted IPv4 text.
        Log("local address dotted " + IsDottedAddress(player.ipAddress));
    }

    static bool IsDottedAddress(string text)
    {
        string[] parts = text.Split('.');
        if (parts.Length != 4)
            return false;
        foreach (string part in parts)
        {
            int value;
            if (part.Length == 0 || part.Length > 3 || !int.TryParse(part, out value) || value > 255)
                return false;
        }
        return true;
    }

    void OnMasterServerEvent(MasterServerEvent happened)
    {
        Log("master event " + (int)happened);
        masterDone = masterDone || happened == MasterServerEvent.RegistrationConfirmed;
    }

    // The refusing master server: the registration that waited for it is over, and the next one, with
    // the master server that answers, goes out.
    void OnFailedToConnectToMasterServer(NetworkConnectionError error)
    {
        Log("master failed " + (int)error);
        if (refusingMasterPort > 0 && masterPort > 0)
        {
            MasterServer.ipAddress = "127.0.0.1:" + masterPort;
            MasterServer.RegisterHost("plovex-check", "Vanishing", "");
        }
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        // The dropper lets its client go without a word, as a host that died would, and stops.
        if (role == "dropper")
        {
            dropped = player;
            dropFrame = Time.frameCount + 20;
            return;
        }
        Log("OnPlayerConnected " + player + " " + player.ipAddress + " " + (player.port > 0) + " " +
            (player.guid.Length > 0) + " of " + Network.connections.Length);
        if (Network.connections.Length == 1)
        {
            // Kept for the second client; the call of group 3 reaches only the first.
            networkView.RPC("Kept", RPCMode.BufferedOthers, 7);
            networkView.group = 3;
            networkView.RPC("Dropped", RPCMode.BufferedOthers, 8);
            networkView.group = 0;
            Network.RemoveRPCsInGroup(3);
            // Made here and on every peer, the second client from the buffer.
            serverThing = (GameObject)Network.Instantiate(Prefab(), new Vector3(10, 0, 0), Quaternion.identity, 0);
            Log("vanishing copy answered " + (Network.Instantiate(Prefab(), new Vector3(30, 0, 0), Quaternion.identity, 0) == null));
        }
        // Move the views, then give the send passes (20 a second) half a second and more of frames.
        if (Network.connections.Length == expectedPlayers)
        {
            Transform reliable = GameObject.Find("Reliable Mover").transform;
            reliable.localPosition = kReliablePosition;
            reliable.localRotation = kReliableRotation;
            reliable.localScale = kReliableScale;
            GameObject.Find("Unreliable Mover").transform.localPosition = kUnreliablePosition;
            networkView.RPC("Everyone", RPCMode.All, "from the server");
            // Gone everywhere, and from the buffer for later joiners.
            Network.RemoveRPCs(serverThing.networkView.viewID);
            Network.Destroy(serverThing);
            GameObject.Find("Doomed").networkView.RPC("Vanish", RPCMode.All);
            Log("after Vanish " + (GameObject.Find("Doomed") == null));
            // A call to the server runs here only.
            networkView.RPC("ToServer", RPCMode.Server, 3);
            // Neither the empty view ID nor this server's own objects name the prefab asset: it stays here and
            // on the clients, and makes one more copy everywhere.
            Network.Destroy(NetworkViewID.unassigned);
            Network.DestroyPlayerObjects(Network.player);
            Log("prefab kept " + (Prefab() != null));
            Network.Instantiate(Prefab(), new Vector3(40, 0, 0), Quaternion.identity, 0);
            shutdownFrame = Time.frameCount + 500;
            if (masterPort > 0)
                MasterServer.RegisterHost("plovex-check", "Network Check", "two clients");
        }
    }

    void OnPlayerDisconnected(NetworkPlayer player) { Log("OnPlayerDisconnected " + player); }

    void OnConnectedToServer()
    {
        Log("OnConnectedToServer " + Network.player + " " + Network.isClient + " " + Network.connections.Length);
        // Every parameter kind, and the message info filled in on arrival.
        networkView.RPC("Kinds", RPCMode.Server, true, -5, 1.5f, "h\u00e9llo", Network.player, networkView.viewID,
                        new Vector3(1, 2, 3), new Quaternion(0.5f, -0.5f, 0.25f, 1), new byte[] { 1, 2, 255 }, "");
        // Refused before anything goes out: each logs its error on this client.
        networkView.RPC("Kinds", RPCMode.Server, 1.0f);
        networkView.RPC("Typed", RPCMode.Server, 1.5f);
        networkView.RPC("Typed", RPCMode.Server, new object[] { null });
        networkView.RPC("Unmarked", RPCMode.Server);
        networkView.RPC("Missing", RPCMode.Server);
        networkView.RPC("Ints", RPCMode.Server, new int[] { 1, 2 });
        networkView.RPC("Bytes", RPCMode.Server, new int[] { 3 });
        if (Network.player.ToString() == "1")
        {
            Network.Instantiate(Prefab(), new Vector3(20, 0, 0), Quaternion.identity, 0);
            networkView.RPC("Hello", RPCMode.BufferedOthers, Network.player);
        }
        NetworkView view = GameObject.Find("Unreliable Mover").networkView;
        Log("view " + view.viewID + " mine " + view.isMine + " owner " + view.owner + " mode " +
            (int)view.stateSynchronization + " group " + view.group + " equal " +
            (view.viewID == GameObject.Find("Reliable Mover").networkView.viewID) + " unassigned " +
            (NetworkViewID.unassigned == new NetworkViewID()));
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (error == NetworkConnectionError.ConnectAttemptFailed && ++attempts < 5)
        {
            Network.Connect("127.0.0.1", port, password);
            return;
        }
        Log("OnFailedToConnect " + (int)error);
        if (error == NetworkConnectionError.NatTargetUnknown && natGuid.Length > 0)
        {
            Log("Connect " + (int)Network.Connect(natGuid, password));
            natGuid = "";
            return;
        }
        Application.Quit();
    }

    [RPC]
    void Kinds(bool b, int i, float f, string s, NetworkPlayer p, NetworkViewID id, Vector3 v, Quaternion q,
               byte[] bytes, string empty, NetworkMessageInfo info)
    {
        Log("Kinds " + b + " " + i + " " + f + " " + (s == "h\u00e9llo") + " " + p + " " + (id == networkView.viewID) +
            " " + v.x + "," + v.y + "," + v.z + " " + q.x + "," + q.y + "," + q.z + "," + q.w + " " + bytes.Length +
            ":" + bytes[0] + "," + bytes[1] + "," + bytes[2] + " [" + empty + "] sender " + info.sender + " " +
            (info.networkView == networkView) + " " + (info.timestamp > 0));
    }

    [RPC]
    void Typed(int value) { Log("Typed ran " + value); }

    void Unmarked() { Log("Unmarked ran"); }

    // Arrays other than bytes are not sent, declared or given.
    [RPC]
    void Ints(int[] values) { Log("Ints ran"); }

    [RPC]
    void Bytes(byte[] values) { Log("Bytes ran"); }

    [RPC]
    void Kept(int value, NetworkMessageInfo info) { Log("Kept " + value + " sender " + info.sender); }

    [RPC]
    void Dropped(int value) { Log("Dropped " + value); }

    [RPC]
    void Everyone(string text, NetworkMessageInfo info) { Log("Everyone " + text + " sender " + info.sender); }

    [RPC]
    void Hello(NetworkPlayer from, NetworkMessageInfo info)
    {
        Log("Hello from " + from + " on " + Network.player);
        // The first client's copy is its own: the second may not destroy it, and is refused at once.
        if (Network.isClient)
            foreach (QueltEngine.Object found in FindObjectsOfType(typeof(InstanceProbe)))
                if (((InstanceProbe)found).transform.position.x == 20)
                    Network.Destroy(((InstanceProbe)found).gameObject);
        // The second client answers the first, which it reaches only through the server.
        if (Network.isClient)
            networkView.RPC("Direct", from, "passed on by the server");
    }

    [RPC]
    void Direct(string text, NetworkMessageInfo info) { Log("Direct " + text + " sender " + info.sender); }

    [RPC]
    void ToServer(int value, NetworkMessageInfo info)
    {
        Log("ToServer " + value + " sender " + info.sender + " on " + Network.player);
    }

    static bool Near(Vector3 a, Vector3 b, float error)
    {
        return Mathf.Abs(a.x - b.x) <= error && Mathf.Abs(a.y - b.y) <= error && Mathf.Abs(a.z - b.z) <= error;
    }

    static bool Near(Quaternion a, Quaternion b, float error)
    {
        return Mathf.Abs(a.x - b.x) <= error && Mathf.Abs(a.y - b.y) <= error && Mathf.Abs(a.z - b.z) <= error &&
               Mathf.Abs(a.w - b.w) <= error;
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        if (role == "client")
        {
            Transform reliable = GameObject.Find("Reliable Mover").transform;
            Transform unreliable = GameObject.Find("Unreliable Mover").transform;
            Log("reliable synced " + (Near(reliable.localPosition, kReliablePosition, 0.00001f) &&
                                      Near(reliable.localRotation, kReliableRotation, 0.0001f) &&
                                      Near(reliable.localScale, kReliableScale, 0.00001f)));
            Log("unreliable synced " + Near(unreliable.localPosition, kUnreliablePosition, 0.00001f));
        }
        Log("instances " + InstanceProbe.live);
        if (role == "client")
            Log("prefab kept " + (Prefab() != null));
        if (emptyPing != null)
            Log("empty ping done " + emptyPing.isDone + " " + emptyPing.time);
        Log("OnDisconnectedFromServer " + (int)reason);
        // Heard once this peer is disconnected: disconnecting again tells nobody.
        if (role == "server")
        {
            Network.Disconnect();
            Log("disconnected again " + Network.peerType);
        }
        Application.Quit();
    }
}
}
