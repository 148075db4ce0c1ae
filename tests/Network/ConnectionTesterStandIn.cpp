/*
 * Plays the remote tester on a loopback transport peer. It has no thread of its own here: a test
 * calls `Pump` repeatedly, and each call drains the queue, records the requests and sends the
 * replies. A public-port request can span several calls, because a failed connect-back arrives
 * later as a transport report, so `m_Asker` keeps who to tell.
 */
#include "tests/Network/ConnectionTesterStandIn.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Network/ConnectionTester.h"

#include <gtest/gtest.h>

namespace NetworkTest
{
ConnectionTesterStandIn::ConnectionTesterStandIn()
{
    TransportSettings settings;
    settings.timeoutMilliseconds = 2000;
    m_Peer.SetSettings(settings);
    EXPECT_EQ(m_Peer.Startup(4, 0, "127.0.0.1"), StartupResult::Started);
    m_Peer.SetMaximumIncomingConnections(2);
}

ConnectionTesterStandIn::~ConnectionTesterStandIn()
{
    m_Peer.Shutdown(0);
}

SystemAddress ConnectionTesterStandIn::Address() const
{
    return m_Peer.GetInternalID();
}

void ConnectionTesterStandIn::SendTo(const SystemAddress& target, const std::vector<uint8_t>& bytes)
{
    m_Peer.Send(bytes.data(), bytes.size(), PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                target, false);
}

void ConnectionTesterStandIn::Pump()
{
    TransportPacket packet;
    while (m_Peer.Receive(packet))
    {
        if (packet.data.empty())
            continue;
        const uint8_t id = packet.data[0];
        // Reports carry the transport's own IDs, so they end here and are never matched against
        // the request IDs below.
        if (packet.isReport)
        {
            // A reach-back that failed: tell the asker.
            if (id == kIDConnectionAttemptFailed && !m_Asker.IsUnassigned())
                SendTo(m_Asker, {ConnectionTester::kMsgPublicTestFailed});
            continue;
        }
        if (id == ConnectionTester::kMsgNatTypeRequest)
        {
            // Counted even when answers are off, so a test can wait for the request to arrive and
            // then let it time out.
            ++natRequests;
            if (!answerNatRequests)
                continue;
            if (natAnswers.empty())
                SendTo(packet.systemAddress, {ConnectionTester::kMsgNatTypeResult, uint8_t(natType)});
            for (const std::vector<uint8_t>& answer : natAnswers)
                SendTo(packet.systemAddress, answer);
        }
        else if (id == ConnectionTester::kMsgTestPublicPort)
        {
            BitStream stream(packet.data.data(), packet.data.size());
            stream.ReadUInt8();
            const int port = stream.ReadInt32();
            // Recorded before the range check, so refused ports show up too.
            requestedPorts.push_back(port);
            m_Asker = packet.systemAddress;
            // The range check comes before the cast, which would turn 65537 into port 1. A connect
            // that starts sends nothing: the incoming connection is itself the answer.
            if (!reachBack || port <= 0 || port > 65535 ||
                m_Peer.Connect(packet.systemAddress.ToString(false), uint16_t(port), "") !=
                    ConnectResult::Started)
                SendTo(m_Asker, {ConnectionTester::kMsgPublicTestFailed});
        }
    }
}
} // namespace NetworkTest
