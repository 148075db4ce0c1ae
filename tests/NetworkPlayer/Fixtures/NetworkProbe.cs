using System;
using QueltEngine;

// The script of the two-player check (tests/NetworkPlayer/network.json). Its role and the server's port
// come from the environment (QUELT_NET_ROLE, QUELT_NET_PORT, QUELT_NET_PASSWORD); it logs every
// network message it hears as "net: <message> <argument>" and quits the player when its part is done.
// The server moves the scene's two network views (one reliable delta, one unreliable) once the expected
// clients have joined and shuts down a while later; a client waits for that and then says whether
// its copies reached the server's values. A client whose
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
    int dropFrame = -1;

    static readonly Vector3 kReliablePosition = new Vector3(1.25f, -2.5f, 3.0000076f);
    static readonly Quaternion kReliableRotation = Quaternion.Euler(10, 20, 30);
    static readonly Vector3 kReliableScale = new Vector3(1, 2, 0.5f);
    static readonly Vector3 kUnreliablePosition = new Vector3(-4.5f, 0.125f, 7.75f);

    static void Log(string text) { Debug.Log("net: " + text); }

    void Start()
    {
        role = Environment.GetEnvironmentVariable("QUELT_NET_ROLE") ?? "";
        port = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_PORT") ?? "0");
        password = Environment.GetEnvironmentVariable("QUELT_NET_PASSWORD") ?? "";
        if (role == "server" || role == "dropper")
        {
            expectedPlayers = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_CLIENTS") ?? "1");
            Network.incomingPassword = password;
            Log("InitializeServer " + (int)Network.InitializeServer(8, port));
            Log("isServer " + Network.isServer + " player " + Network.player);
            // The data builder wrote the manager's settings into mainData.
            Log("logLevel " + (int)Network.logLevel + " sendRate " + Network.sendRate);
        }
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
        if (shutdownFrame >= 0 && Time.frameCount > shutdownFrame)
        {
            shutdownFrame = -1;
            Network.Disconnect();
        }
    }

    void OnServerInitialized(NetworkPlayer player) { Log("OnServerInitialized " + player); }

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
        // Move the views, then give the send passes (20 a second) half a second and more of frames.
        if (Network.connections.Length == expectedPlayers)
        {
            Transform reliable = GameObject.Find("Reliable Mover").transform;
            reliable.localPosition = kReliablePosition;
            reliable.localRotation = kReliableRotation;
            reliable.localScale = kReliableScale;
            GameObject.Find("Unreliable Mover").transform.localPosition = kUnreliablePosition;
            shutdownFrame = Time.frameCount + 500;
        }
    }

    void OnPlayerDisconnected(NetworkPlayer player) { Log("OnPlayerDisconnected " + player); }

    void OnConnectedToServer()
    {
        Log("OnConnectedToServer " + Network.player + " " + Network.isClient + " " + Network.connections.Length);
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
        Application.Quit();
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
        Log("OnDisconnectedFromServer " + (int)reason);
        Application.Quit();
    }
}
}
