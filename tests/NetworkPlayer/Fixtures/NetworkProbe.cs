using System;
using QueltEngine;

// The script of the two-player check (tests/NetworkPlayer/network.json). Its role and the server's port
// come from the environment (QUELT_NET_ROLE, QUELT_NET_PORT, QUELT_NET_PASSWORD); it logs every
// network message it hears as "net: <message> <argument>" and quits the player when its part is done.
// The server shuts down once the expected clients have joined; a client waits for that. A client whose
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

    static void Log(string text) { Debug.Log("net: " + text); }

    void Start()
    {
        role = Environment.GetEnvironmentVariable("QUELT_NET_ROLE") ?? "";
        port = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_PORT") ?? "0");
        password = Environment.GetEnvironmentVariable("QUELT_NET_PASSWORD") ?? "";
        if (role == "server")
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
        if (shutdownFrame >= 0 && Time.frameCount > shutdownFrame)
        {
            shutdownFrame = -1;
            Network.Disconnect();
        }
    }

    void OnServerInitialized(NetworkPlayer player) { Log("OnServerInitialized " + player); }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Log("OnPlayerConnected " + player + " " + player.ipAddress + " " + (player.port > 0) + " " +
            (player.guid.Length > 0) + " of " + Network.connections.Length);
        // A few frames more, so that the last client's init reply is out before the shutdown.
        if (Network.connections.Length == expectedPlayers)
            shutdownFrame = Time.frameCount + 20;
    }

    void OnPlayerDisconnected(NetworkPlayer player) { Log("OnPlayerDisconnected " + player); }

    void OnConnectedToServer()
    {
        Log("OnConnectedToServer " + Network.player + " " + Network.isClient + " " + Network.connections.Length);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (error == NetworkConnectionError.ConnectionFailed && ++attempts < 5)
        {
            Network.Connect("127.0.0.1", port, password);
            return;
        }
        Log("OnFailedToConnect " + (int)error);
        Application.Quit();
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        Log("OnDisconnectedFromServer " + (int)reason);
        Application.Quit();
    }
}
}
