using System;
using System.IO;
using QueltEngine;

// The players of the forged-burst check (tests/NetworkPlayer): a host, and a client that joins it once a
// round and then calls the host by name every frame (reliable, in order), each call echoed back to it,
// while the test sends the host forged datagrams from the client's address and port. The test steers
// both through files in the folder QUELT_NET_CONTROL: "round-N" holds the port the client joins through
// in round N (a relay of the test's), "stop-N" ends the round's calls (the client leaves once every call
// came back), "secured" asks the host to host again with security, "done" ends both. The host logs the
// port it hosts on and every player it sees come and go; the client logs its join, every echo as
// "round N echo K", the number of calls it made ("round N sent K") and how it left or lost the link.
// Other roles leave it to NetworkProbe.
namespace QueltNetworkPlayerTest
{
public class BurstProbe : MonoBehaviour
{
    string role;
    string control;
    bool secured;
    int round;
    bool connecting;
    bool calling;
    int sent;
    int echoed;
    bool stopped;

    static void Log(string text) { Debug.Log("net: " + text); }

    void Start()
    {
        role = Environment.GetEnvironmentVariable("QUELT_NET_ROLE") ?? "";
        if (role != "burst-host" && role != "burst-client")
        {
            Destroy(this);
            return;
        }
        control = Environment.GetEnvironmentVariable("QUELT_NET_CONTROL") ?? "";
        if (role == "burst-host")
            Host();
    }

    void Host()
    {
        if (secured)
            Network.InitializeSecurity();
        Log("InitializeServer " + (int)Network.InitializeServer(8, 0, false));
        Log("hosting " + (secured ? "secured" : "unsecured") + " on port " + Network.player.port);
    }

    void Update()
    {
        if (File.Exists(Path.Combine(control, "done")))
        {
            Application.Quit();
            return;
        }
        if (role == "burst-host")
        {
            if (!secured && File.Exists(Path.Combine(control, "secured")))
            {
                Network.Disconnect();
                secured = true;
                Host();
            }
            return;
        }
        if (calling)
        {
            if (!stopped && File.Exists(Path.Combine(control, "stop-" + round)))
            {
                stopped = true;
                Log("round " + round + " sent " + sent);
            }
            if (!stopped)
                networkView.RPC("BurstCall", RPCMode.Server, sent++);
            else if (echoed == sent)
                Leave();
            return;
        }
        string next = Path.Combine(control, "round-" + round);
        if (connecting || !File.Exists(next))
            return;
        int port = int.Parse(File.ReadAllText(next).Trim());
        connecting = true;
        Log("round " + round + " Connect " + (int)Network.Connect("127.0.0.1", port));
    }

    void Leave()
    {
        calling = false;
        Log("round " + round + " left");
        Network.Disconnect();
        ++round;
        sent = echoed = 0;
        stopped = false;
    }

    [RPC]
    void BurstCall(int number, NetworkMessageInfo info) { networkView.RPC("BurstEcho", info.sender, number); }

    [RPC]
    void BurstEcho(int number)
    {
        Log("round " + round + " echo " + number);
        ++echoed;
    }

    void OnPlayerConnected(NetworkPlayer player) { Log("OnPlayerConnected " + player); }

    void OnPlayerDisconnected(NetworkPlayer player) { Log("OnPlayerDisconnected " + player); }

    void OnConnectedToServer()
    {
        connecting = false;
        calling = true;
        Log("round " + round + " joined");
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        if (!calling)
            return;
        calling = false;
        Log("round " + round + " lost " + (int)reason);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        connecting = false;
        Log("round " + round + " failed " + (int)error);
        ++round;
    }
}
}
