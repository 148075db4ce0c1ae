// The NAT client's reading of what a facilitator sends, hostile or not. Packets are handed to the
// manager directly, as from the facilitator's address (or another); the client asked for GUID 777.
#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Network/NatPunchthrough.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <string>
#include <vector>

using NetworkTest::ManagerTest;

namespace
{
const SystemAddress kFacilitator(0x7F000001u, 1); // nobody listens: the connect request only starts
// Differs from the facilitator in the port alone, so a comparison by IP address only would confuse
// the two.
const SystemAddress kElsewhere(0x7F000001u, 2);

TransportPacket FacilitatorPacket(const std::vector<uint8_t>& bytes, const SystemAddress& from = kFacilitator)
{
    TransportPacket packet;
    packet.systemAddress = from;
    packet.data = bytes;
    return packet;
}

// Lays out a message as its ID, the GUID in eight bytes with the highest first, then the tail.
// GUID 777 is 0x0309 and becomes 0, 0, 0, 0, 0, 0, 3, 9.
std::vector<uint8_t> WithGUID(uint8_t id, uint64_t guid, std::vector<uint8_t> tail = {})
{
    std::vector<uint8_t> bytes = {id};
    // The counter must be signed: it ends the loop by reaching -8, where an unsigned one would
    // wrap round.
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(uint8_t(guid >> shift));
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}
} // namespace

class NatClientTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // The facilitator has to be known before Connect, because connecting to a GUID goes
        // through it; without one the call returns kPeerStartFailed.
        m_Manager->SetFacilitatorAddress(kFacilitator);
        TransportGUID target;
        ASSERT_TRUE(target.FromString("777"));
        ASSERT_EQ(m_Manager->Connect(target, 0, ""), 0);
        ASSERT_TRUE(m_Manager->GetUseNat());
    }
};

// Each bad message must be refused without using up the pending request. The genuine answer at the
// end proves that the request survived them all.
TEST_F(NatClientTest, FacilitatorMessagesNotAskedForOrCutAreRefusedAndTheAnswerCounts)
{
    // The tails decide several cases. An address takes six bytes, so {127, 0} is cut while {127,
    // 0, 0, 1, 0, 9} is whole and refused only for its kind. In a punch failure the byte 0 marks
    // the server's side; the client's own carries 1.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        SystemAddress from;
        const char* refusal;
    } cases[] = {
        {"cut before the GUID", {kMsgNatTargetUnknown, 0, 0}, kFacilitator, "cut short"},
        {"another GUID", WithGUID(kMsgNatTargetUnknown, 888), kFacilitator, "not asked for"},
        {"lost, another GUID", WithGUID(kMsgNatTargetLost, 1), kFacilitator, "not asked for"},
        {"ready without an address", WithGUID(kMsgNatPunchReady, 777, {127, 0}), kFacilitator, "cut short"},
        {"a server's failure", WithGUID(kMsgNatPunchFailed, 777, {0}), kFacilitator, "for a server"},
        {"a server's announcement", WithGUID(kMsgNatPunchIncoming, 5, {127, 0, 0, 1, 0, 9}), kFacilitator,
         "for a server"},
        {"the request itself", WithGUID(kMsgNatPunchRequest, 777), kFacilitator, "from the NAT facilitator"},
        {"a game message",
         {NetworkManager::kMsgServerInit, 0, 0, 0, 1},
         kFacilitator,
         "from the NAT facilitator"},
        {"a result ID only the transport reports", WithGUID(kNatTargetNotConnected, 777), kFacilitator,
         "only the transport reports"},
        {"the answer from elsewhere", WithGUID(kMsgNatTargetUnknown, 777), kElsewhere,
         "Unhandled message 241"},
    };
    for (const auto& c : cases)
    {
        // A new capture for each case keeps an earlier refusal from satisfying a later check.
        LogCapture log;
        TransportPacket packet = FacilitatorPacket(c.bytes, c.from);
        m_Manager->HandlePacket(packet);
        EXPECT_TRUE(log.Contains(c.refusal)) << c.what << ": " << (log.Size() ? log.Messages()[0] : "");
        // The messages pile up over the whole test, so a zero here covers this case and those
        // before it.
        EXPECT_EQ(CountMessages("OnFailedToConnect"), 0) << c.what;
    }
    LogCapture log;
    TransportPacket answer = FacilitatorPacket(WithGUID(kMsgNatTargetUnknown, 777));
    m_Manager->HandlePacket(answer);
    EXPECT_EQ(CountMessages("OnFailedToConnect"), 1);
    // The facilitator's own message ID does not reach the game: kMsgNatTargetUnknown is reported
    // as result 69.
    EXPECT_EQ(LastArgument("OnFailedToConnect"), 69);
    EXPECT_TRUE(log.Contains("NAT target 777 not connected to NAT facilitator 127.0.0.1:1"));
    // Answered: the same answer again is one not asked for.
    m_Manager->HandlePacket(answer);
    EXPECT_EQ(CountMessages("OnFailedToConnect"), 1);
}

TEST_F(NatClientTest, LostAndFailedAttemptsReportTheirResults)
{
    const struct
    {
        std::vector<uint8_t> bytes;
        int result;
    } cases[] = {{WithGUID(kMsgNatTargetLost, 777), 71}, {WithGUID(kMsgNatPunchFailed, 777, {1}), 73}};
    for (const auto& c : cases)
    {
        // An answer ends the attempt it belongs to, so each case has to ask again. The first round
        // repeats the request SetUp left pending, which must be accepted too.
        TransportGUID target;
        target.FromString("777");
        ASSERT_EQ(m_Manager->Connect(target, 0, ""), 0);
        TransportPacket packet = FacilitatorPacket(c.bytes);
        m_Manager->HandlePacket(packet);
        EXPECT_EQ(LastArgument("OnFailedToConnect"), c.result);
    }
    // One report for each case: the request SetUp made and the first round repeated adds none of
    // its own.
    EXPECT_EQ(CountMessages("OnFailedToConnect"), 2);
}

TEST_F(ManagerTest, WithoutNatTheFacilitatorIsRefusedAndTheBuiltInOneIsNotResolved)
{
    LogCapture log;
    TransportGUID target;
    target.FromString("777");
    // This fixture sets no facilitator address, so the attempt fails at once and is logged rather
    // than left pending.
    EXPECT_EQ(m_Manager->Connect(target, 0, ""), NetworkManager::kPeerStartFailed);
    EXPECT_TRUE(log.Contains("Cannot resolve facilitator address"));
    EXPECT_TRUE(log.Contains("Failed to connect to NAT facilitator at"));

    m_Manager->SetFacilitatorAddress(kFacilitator);
    // The last argument leaves NAT off, so even the announcement meant for servers is refused,
    // although it comes from the configured facilitator's address.
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    TransportPacket packet = FacilitatorPacket(WithGUID(kMsgNatPunchIncoming, 5, {127, 0, 0, 1, 0, 9}));
    m_Manager->HandlePacket(packet);
    EXPECT_TRUE(log.Contains("Refused message 245 from the NAT facilitator from 127.0.0.1:1."));
}

TEST_F(ManagerTest, ARedirectMovesAConnectedServerToTheNewFacilitatorAndIgnoresTheOldOnesNotice)
{
    TransportPeer oldFacilitator, newFacilitator;
    StartRawPeer(oldFacilitator, 4);
    StartRawPeer(newFacilitator, 4);
    // The raw peers stand in for facilitators, and the manager is the side that connects, so they
    // must admit incoming links.
    oldFacilitator.SetMaximumIncomingConnections(4);
    newFacilitator.SetMaximumIncomingConnections(4);
    const SystemAddress oldAddress = oldFacilitator.GetInternalID();
    const SystemAddress newAddress = newFacilitator.GetInternalID();
    m_Manager->SetFacilitatorAddress(oldAddress);
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, true), 0);
    TransportPacket seen;
    // The link must be up before the swap, since a server without one is not moved to the new
    // facilitator, as the end of this test shows.
    ASSERT_TRUE(RawReceive(oldFacilitator, kIDNewIncomingConnection, seen));

    m_Manager->SwapFacilitatorID(newAddress);
    EXPECT_EQ(m_Manager->GetFacilitatorAddress(), newAddress);
    EXPECT_TRUE(RawReceive(newFacilitator, kIDNewIncomingConnection, seen));
    EXPECT_TRUE(RawReceive(oldFacilitator, kIDDisconnectionNotification, seen));

    // The old one's notice changes nothing; the next move, from a link that is gone, connects nobody.
    LogCapture log;
    // Built as the transport's own report that the link closed, not as a message sent by the peer.
    TransportPacket notice;
    notice.isReport = true;
    notice.systemAddress = oldAddress;
    notice.data = {kIDDisconnectionNotification};
    m_Manager->HandlePacket(notice);
    EXPECT_FALSE(log.Contains("A client has disconnected"));
    newFacilitator.Shutdown(0);
    // The manager must have noticed the lost link before the next swap, or it would still count as
    // connected and follow the move.
    PumpUntil([&] { return !m_Manager->GetPeer().IsConnected(newAddress); });
    // Port 3 is an address the server never linked to, so the swap below starts from a facilitator
    // without a connection.
    m_Manager->SetFacilitatorAddress(SystemAddress(0x7F000001u, 3));
    m_Manager->SwapFacilitatorID(oldAddress);
    // Absence can only be shown by waiting, so this pumps for the full 500 rounds; a shorter limit
    // could miss a late connection.
    EXPECT_FALSE(RawReceive(oldFacilitator, kIDNewIncomingConnection, seen, 500));
}

// The results the NAT client hands the manager, in their layouts: 69 and 71 a GUID from the
// facilitator, 73 one bit, 74 one byte from the punched side with its GUID.
TEST(NatResults, EachResultKeepsItsLayout)
{
    TransportGUID guid;
    // Eight different bytes, so a wrong byte order would show in the comparison.
    guid.value = 0x0102030405060708ull;
    const SystemAddress from(0x7F000001u, 9);
    // The two flag layouts differ: a failure writes one bit, which lands at the top of its byte,
    // so true gives 0x80, while a success writes a whole byte, so true gives 1.
    const struct
    {
        uint8_t id;
        bool initiated;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {kNatTargetNotConnected, true, WithGUID(kNatTargetNotConnected, guid.value)},
        {kNatTargetConnectionLost, true, WithGUID(kNatTargetConnectionLost, guid.value)},
        {kNatPunchthroughFailed, true, {kNatPunchthroughFailed, 0x80}},
        {kNatPunchthroughFailed, false, {kNatPunchthroughFailed, 0x00}},
        {kNatPunchthroughSucceeded, true, {kNatPunchthroughSucceeded, 1}},
        {kNatPunchthroughSucceeded, false, {kNatPunchthroughSucceeded, 0}},
    };
    for (const auto& c : cases)
    {
        const TransportPacket result = MakeNatResult(c.id, guid, c.initiated, from);
        EXPECT_EQ(result.data, c.bytes) << int(c.id) << " " << c.initiated;
        // The GUID and address travel beside the bytes in every result, including those whose
        // bytes carry no GUID.
        EXPECT_EQ(result.guid, guid);
        EXPECT_EQ(result.systemAddress, from);
    }
}
