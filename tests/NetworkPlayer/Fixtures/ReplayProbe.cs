using System;
using System.IO;
using QueltEngine;

// The players of the replay check (tests/NetworkPlayer): a host, and a client that joins it once a round
// and then calls the host by name `CallsPerFrame` times a frame (reliable, in order), numbered, while a
// relay of the test's replays the client's datagrams to the host long after it passed them. The host
// counts the calls and those that came out of their order (a number not the one after the last). "stop-N"
// in the folder QUELT_NET_CONTROL ends the round's calls: the client then sends the number it made, the
// host logs "round N end sent S taken T out of order O" and answers, and the client leaves. The client
// logs its join, "round N calls K" every 10,000 calls, and how it left or lost the link.
namespace QueltNetworkPlayerTest
{
public class ReplayProbe : CallsProbe
{
    const int CallsPerFrame = 100;
    int taken;
    int outOfOrder;

    protected override string RolePrefix { get { return "replay"; } }

    protected override bool ClientStep()
    {
        if (!calling)
            return true;
        if (stopped)
            return false;
        if (StopAsked())
        {
            networkView.RPC("ReplayEnd", RPCMode.Server, sent);
            return false;
        }
        for (int i = 0; i < CallsPerFrame; ++i)
        {
            networkView.RPC("ReplayCall", RPCMode.Server, sent++);
            if (sent % 10000 == 0)
                Log("round " + round + " calls " + sent);
        }
        return false;
    }

    [RPC]
    void ReplayCall(int number)
    {
        if (number != taken)
            ++outOfOrder;
        ++taken;
    }

    [RPC]
    void ReplayEnd(int count, NetworkMessageInfo info)
    {
        Log("round " + round + " end sent " + count + " taken " + taken + " out of order " + outOfOrder);
        taken = outOfOrder = 0;
        ++round;
        networkView.RPC("ReplayEnded", info.sender);
    }

    [RPC]
    void ReplayEnded() { Leave(); }
}
}
