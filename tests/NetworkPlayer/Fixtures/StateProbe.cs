using System;
using QueltEngine;

// The observed states other than a transform (tests/NetworkPlayer/network.json): this script's own
// OnSerializeNetworkView with every kind the stream takes (view 5, reliable delta), a rigid body without
// gravity or drag (view 6, unreliable) and an animation state held still (view 7, reliable delta). The
// server sets them once its clients have joined; each client logs what it has when the server ends, and
// whether the stream it kept from a call still works (it must not).
namespace QueltNetworkPlayerTest
{
public class StateProbe : MonoBehaviour
{
    bool flag;
    char letter = 'a';
    short small;
    int whole;
    float fraction;
    Vector3 place;
    Quaternion turn = Quaternion.identity;
    NetworkPlayer who = NetworkPlayer.unassigned;
    NetworkViewID which;
    string text = "";
    BitStream kept;
    int reads;
    bool writerLogged;

    static void Log(string line) { Debug.Log("net: " + line); }

    string Role() { return Environment.GetEnvironmentVariable("QUELT_NET_ROLE") ?? ""; }

    AnimationState Swing() { return GameObject.Find("Animated State").animation["swing"]; }

    void Start()
    {
        // The scene wrote which component each view observes.
        Log("observed " + (networkView.observed == this) + " " +
            (GameObject.Find("Body State").networkView.observed == GameObject.Find("Body State").rigidbody));
        // Held still on every peer, so that the time that arrives is the time that stays.
        Swing().speed = 0;
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        int expected = int.Parse(Environment.GetEnvironmentVariable("QUELT_NET_CLIENTS") ?? "1");
        if (Role() != "server" || Network.connections.Length != expected)
            return;
        flag = true;
        letter = (char)0x1234; // only the low byte travels
        small = -1234;
        whole = 123456789;
        fraction = 2.5f;
        place = new Vector3(4, 5, 6);
        turn = new Quaternion(0, 0.6f, 0, 0.8f);
        who = player;
        which = GameObject.Find("Body State").networkView.viewID;
        text = "state \u00e9";
        Rigidbody body = GameObject.Find("Body State").rigidbody;
        body.velocity = new Vector3(1.5f, 0, 0);
        body.angularVelocity = new Vector3(0, 0.5f, 0);
        AnimationState swing = Swing();
        swing.enabled = true;
        swing.weight = 0.75f;
        swing.time = 0.4f;
    }

    void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
    {
        // Packing its own state, this peer has no time stamp and no sender for it.
        if (stream.isWriting && !writerLogged)
        {
            writerLogged = true;
            Log("writing with sender " + info.sender + " time " + info.timestamp + " view " + (info.networkView == networkView));
        }
        if (stream.isReading)
        {
            kept = stream;
            // A client's letter starts with a high byte of its own, which reading keeps.
            if (reads++ == 0)
                letter = (char)0x5600;
        }
        stream.Serialize(ref flag);
        stream.Serialize(ref letter);
        stream.Serialize(ref small);
        stream.Serialize(ref whole);
        stream.Serialize(ref fraction);
        stream.Serialize(ref place);
        stream.Serialize(ref turn);
        stream.Serialize(ref who);
        stream.Serialize(ref which);
        stream.Serialize(ref text);
    }

    void OnDisconnectedFromServer(NetworkDisconnection reason)
    {
        if (Role() != "client")
            return;
        Log("script state " + flag + " " + ((int)letter).ToString("x") + " " + small + " " + whole + " " + fraction +
            " " + place.x + "," + place.y + "," + place.z + " " + turn.y + "," + turn.w + " " +
            (who == Network.player || who.ToString() != "-1") + " " +
            (which == GameObject.Find("Body State").networkView.viewID) + " [" + text + "]");
        bool refused = false;
        try
        {
            bool reading = kept.isReading;
            Log("kept stream answered " + reading);
        }
        catch (NullReferenceException)
        {
            refused = true;
        }
        Log("kept stream refused " + refused);
        Rigidbody body = GameObject.Find("Body State").rigidbody;
        Log("body velocity " + (Vector3.Distance(body.velocity, new Vector3(1.5f, 0, 0)) < 0.001f) + " angular " +
            (Vector3.Distance(body.angularVelocity, new Vector3(0, 0.5f, 0)) < 0.001f));
        AnimationState swing = Swing();
        Log("animation " + swing.enabled + " " + (Mathf.Abs(swing.weight - 0.75f) < 0.01f) + " " +
            (Mathf.Abs(swing.time - 0.4f) < 0.01f));
    }
}
}
