// Secured links between peers of one process over 127.0.0.1: the server's security decides, the
// password travels sealed, frames are sealed both ways, a flipped byte is reported and dropped with the
// link kept, a replayed frame is dropped, and a link ends by its sealed farewell. Waits are bounded.
#include "tests/NetworkTransport/LoopbackPeers.h"

#include <enet/enet.h>

using namespace loopback;

namespace
{
const char* kSecureLoopback = "127.0.0.1";

TransportSettings SecureTestSettings()
{
    return TestSettings(2000);
}

// Packets that arrive ahead of the wanted id go to skipped when a list is given, so a test can
// later check what else was reported. The wait gives up after 8 seconds unless the caller sets a
// shorter limit.
bool WaitForSecureID(TransportPeer& peer, uint8_t id, TransportPacket& out,
                     std::vector<TransportPacket>* skipped, int maximumMilliseconds = 8000)
{
    return WaitForID(peer, id, out, maximumMilliseconds, skipped);
}

// Only the server turns security on; the client is left at its default, so each secured link made
// here also shows that the server decides. The constructor checks with EXPECT because GoogleTest's
// fatal ASSERT macros cannot be used in a constructor, so a failed start shows up again when Join
// fails.
struct SecurePair
{
    TransportPeer server, client;
    uint16_t port = 0;

    explicit SecurePair(const std::string& password = "")
    {
        server.SetSettings(SecureTestSettings());
        client.SetSettings(SecureTestSettings());
        // Must come before Startup, as a running peer refuses to change its security.
        EXPECT_TRUE(server.InitializeSecurity());
        // Port 0 lets the system pick a free port, so the real number can only be read back after
        // this call.
        EXPECT_EQ(server.Startup(4, 0, kSecureLoopback), StartupResult::Started);
        server.SetMaximumIncomingConnections(4);
        server.SetIncomingPassword(password);
        port = server.GetInternalID().port;
        EXPECT_EQ(client.Startup(1, 0, kSecureLoopback), StartupResult::Started);
    }

    // Each step runs only if the one before it succeeded. Waiting on both sides matters: the
    // client may learn of the link before the server has reported it, and a test may send from the
    // server straight away. It also takes both connection packets out of the queues, so later
    // waits start after them.
    bool Join(const std::string& password = "")
    {
        TransportPacket packet;
        return client.Connect(kSecureLoopback, port, password) == ConnectResult::Started &&
               WaitForSecureID(client, kIDConnectionRequestAccepted, packet, nullptr) &&
               WaitForSecureID(server, kIDNewIncomingConnection, packet, nullptr);
    }

    SystemAddress ServerAddress() const { return SystemAddress(0x7F000001u, port); }
    // The client's own bound address serves as the address the server sees, which holds because
    // both ends sit on the loopback interface with no translation between them.
    SystemAddress ClientAddress() const { return client.GetInternalID(); }
};

// The first character of the text doubles as the packet id the receiver waits for, so the texts in
// a test start with different letters. No terminating zero is sent.
bool SendText(TransportPeer& from, const std::string& text, PacketReliability reliability,
              const SystemAddress& to)
{
    return from.Send(reinterpret_cast<const uint8_t*>(text.data()), text.size(), PacketPriority::High,
                     reliability, 0, to, false);
}

std::string Text(const TransportPacket& packet)
{
    return std::string(packet.data.begin(), packet.data.end());
}
} // namespace

TEST(TransportSecurity, ASecuredLinkChecksTheSealedPasswordAndCarriesEveryDeliveryKindBothWays)
{
    SecurePair pair("open sesame");
    TransportPacket packet;
    // Started only means that the attempt has begun; the verdict on the password comes later as a
    // packet. The same client then joins with the right password, so a refusal must leave it able
    // to try again.
    ASSERT_EQ(pair.client.Connect(kSecureLoopback, pair.port, "wrong"), ConnectResult::Started);
    EXPECT_TRUE(WaitForSecureID(pair.client, kIDInvalidPassword, packet, nullptr));
    ASSERT_TRUE(pair.Join("open sesame"));
    EXPECT_TRUE(pair.server.IsSecure());
    EXPECT_FALSE(pair.client.IsSecure()); // the client followed the server

    const struct
    {
        PacketReliability reliability;
        const char* text;
    } kinds[] = {{PacketReliability::ReliableOrdered, "Aordered"},
                 {PacketReliability::Reliable, "Breliable"},
                 {PacketReliability::UnreliableSequenced, "Cunreliable"}};
    for (const auto& kind : kinds)
    {
        ASSERT_TRUE(SendText(pair.client, kind.text, kind.reliability, pair.ServerAddress()));
        // The wait is for the text's first letter, 'A' for "Aordered". Each message is awaited
        // before the next is sent, so this loop checks delivery and content, not order between the
        // kinds.
        ASSERT_TRUE(WaitForSecureID(pair.server, uint8_t(kind.text[0]), packet, nullptr)) << kind.text;
        EXPECT_EQ(Text(packet), kind.text);
        EXPECT_FALSE(packet.isReport);
        ASSERT_TRUE(SendText(pair.server, kind.text, kind.reliability, pair.ClientAddress()));
        ASSERT_TRUE(WaitForSecureID(pair.client, uint8_t(kind.text[0]), packet, nullptr)) << kind.text;
        EXPECT_EQ(Text(packet), kind.text);
    }
}

TEST(TransportSecurity, AFlippedByteIsReportedAndDroppedAndTheLinkStays)
{
    SecurePair pair;
    ASSERT_TRUE(pair.Join());
    // Armed before sending, so that the spoiled frame is the one carrying "Xspoiled" and "Yintact"
    // goes out whole.
    pair.client.TamperWithNextSealedFrame();
    ASSERT_TRUE(SendText(pair.client, "Xspoiled", PacketReliability::ReliableOrdered, pair.ServerAddress()));
    ASSERT_TRUE(SendText(pair.client, "Yintact", PacketReliability::ReliableOrdered, pair.ServerAddress()));
    TransportPacket report, intact;
    // Packets seen before the report and those between it and 'Y' are kept in two lists, so the
    // spoiled text is caught on whichever side of the report it turns up.
    std::vector<TransportPacket> before;
    ASSERT_TRUE(WaitForSecureID(pair.server, kIDModifiedPacket, report, &before));
    EXPECT_TRUE(report.isReport);
    EXPECT_EQ(report.systemAddress, pair.ClientAddress());
    std::vector<TransportPacket> skipped;
    ASSERT_TRUE(WaitForSecureID(pair.server, 'Y', intact, &skipped));
    EXPECT_EQ(Text(intact), "Yintact");
    for (const std::vector<TransportPacket>* list : {&before, &skipped})
        for (const TransportPacket& other : *list)
            EXPECT_NE(Text(other), "Xspoiled");
    EXPECT_TRUE(pair.server.IsConnected(pair.ClientAddress()));
}

// A sealed frame that ENet delivers twice on a reliable channel (the sender sent it twice, as only one
// holding the link's keys can) is taken once; the second copy took a sequence number that a real frame
// may have needed, so it is said as a modified packet, and the link goes on.
TEST(TransportSecurity, AFrameSentTwiceIsTakenOnceAndSaid)
{
    SecurePair pair;
    ASSERT_TRUE(pair.Join());
    pair.client.ReplayNextSealedFrame();
    ASSERT_TRUE(SendText(pair.client, "Ronce", PacketReliability::Reliable, pair.ServerAddress()));
    ASSERT_TRUE(SendText(pair.client, "Zafter", PacketReliability::Reliable, pair.ServerAddress()));
    TransportPacket packet;
    std::vector<TransportPacket> skipped;
    // 'Z' was sent last and acts as a fence: the counts below rely on both copies of "Ronce"
    // having been dealt with by the time it arrives, so whatever they caused is in skipped.
    ASSERT_TRUE(WaitForSecureID(pair.server, 'Z', packet, &skipped));
    int copies = 0, reports = 0;
    for (const TransportPacket& other : skipped)
    {
        copies += Text(other) == "Ronce" ? 1 : 0;
        // isReport tells the peer's own report from remote data that happens to start with the
        // same byte, and data[0] is read only once it holds.
        reports += other.isReport && other.data[0] == kIDModifiedPacket ? 1 : 0;
    }
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(reports, 1);
    // Success here means waiting out the full time, hence 300 ms instead of the default 8 seconds.
    EXPECT_FALSE(WaitForSecureID(pair.server, 'R', packet, nullptr, 300));
    EXPECT_TRUE(pair.server.IsConnected(pair.ClientAddress()));
}

TEST(TransportSecurity, SecurityIsSetOnlyWhileInactive)
{
    TransportPeer peer;
    ASSERT_EQ(peer.Startup(1, 0, kSecureLoopback), StartupResult::Started);
    // The refused call must also leave the state as it was, which the next check confirms.
    EXPECT_FALSE(peer.InitializeSecurity());
    EXPECT_FALSE(peer.IsSecure());
    peer.Shutdown(0);
    EXPECT_TRUE(peer.InitializeSecurity());
    EXPECT_TRUE(peer.IsSecure());
    peer.DisableSecurity();
    EXPECT_FALSE(peer.IsSecure());
}

TEST(TransportSecurity, ABarePeerSkippingTheKeysIsRefusedAndItsSealedLookingFrameIgnored)
{
    // Bare ENet speaks the plain handshake to a secured server: a "sealed" frame before any keys, then
    // a plain hello [0][1][version 1][u64 guid][u64 time][u16 0 password].
    TransportPeer server;
    server.SetSettings(SecureTestSettings());
    ASSERT_TRUE(server.InitializeSecurity());
    ASSERT_EQ(server.Startup(2, 0, kSecureLoopback), StartupResult::Started);
    server.SetMaximumIncomingConnections(2);
    BareHost host;
    ENetPeer* link = host.Connect(server.GetInternalID().port);
    ASSERT_NE(link, nullptr);
    bool connected = false, refused = false;
    // Each round sleeps at least 1 ms, so without a refusal the loop gives up after 8 seconds or a
    // little more. Nothing in it calls the server, which has to answer on its own.
    for (int waited = 0; waited < 8000 && !refused; ++waited)
    {
        ENetEvent event;
        while (host.Service(event) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
            {
                connected = true;
                // Ten bytes are given and the language fills the other thirty with zeros.
                const uint8_t sealedLooking[40] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 7};
                // The numbers are written high byte first, so the guid reads 9 and the time 1: 3 +
                // 8 + 8 + 2 = 21 bytes.
                const uint8_t hello[] = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
                // Both packets are reliable and on channel 0, so ENet delivers this one before the
                // hello. Once a send succeeds ENet owns the packet, so it is not destroyed here.
                enet_peer_send(
                    link, 0,
                    enet_packet_create(sealedLooking, sizeof(sealedLooking), ENET_PACKET_FLAG_RELIABLE));
                enet_peer_send(link, 0, enet_packet_create(hello, sizeof(hello), ENET_PACKET_FLAG_RELIABLE));
            }
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                refused = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(refused);
    TransportPacket packet;
    // The message shows the id of an unexpected packet, or 0 if it has no data.
    EXPECT_FALSE(server.Receive(packet)) << int(packet.data.empty() ? 0 : packet.data[0]); // nothing reported
}

TEST(TransportSecurity, ASecuredLinkEndsByItsSealedFarewellOnEitherSide)
{
    // The server closes with a notice; then another client leaves by shutting down. Each side reports
    // each end once: nothing more comes within the time-out after them.
    SecurePair pair;
    ASSERT_TRUE(pair.Join());
    pair.server.CloseConnection(pair.ClientAddress(), true);
    TransportPacket packet;
    // There is no wait here: the server's own notice must already be queued when CloseConnection
    // returns.
    ASSERT_TRUE(pair.server.Receive(packet));
    EXPECT_EQ(packet.data, std::vector<uint8_t>{kIDDisconnectionNotification});
    ASSERT_TRUE(WaitForSecureID(pair.client, kIDDisconnectionNotification, packet, nullptr));
    EXPECT_EQ(packet.systemAddress, pair.ServerAddress());
    EXPECT_FALSE(pair.client.IsConnected(pair.ServerAddress()));

    TransportPeer leaving;
    leaving.SetSettings(SecureTestSettings());
    ASSERT_EQ(leaving.Startup(1, 0, kSecureLoopback), StartupResult::Started);
    // Collects, from here on, the server's packets that no wait asked for; the final sweep adds to
    // it and any entry fails the test.
    std::vector<TransportPacket> other;
    ASSERT_EQ(leaving.Connect(kSecureLoopback, pair.port, ""), ConnectResult::Started);
    ASSERT_TRUE(WaitForSecureID(leaving, kIDConnectionRequestAccepted, packet, nullptr));
    ASSERT_TRUE(WaitForSecureID(pair.server, kIDNewIncomingConnection, packet, &other));
    // Read while the peer is still started, because it is compared with the server's report after
    // the shutdown.
    const SystemAddress leavingAddress = leaving.GetInternalID();
    leaving.Shutdown(500);
    ASSERT_TRUE(WaitForSecureID(pair.server, kIDDisconnectionNotification, packet, &other));
    EXPECT_EQ(packet.systemAddress, leavingAddress);
    EXPECT_FALSE(pair.server.IsConnected(leavingAddress));

    // Matches no packet, so WaitFor runs to its limit and everything that arrives lands in other.
    const auto nothing = [](const TransportPacket&) { return false; };
    // Waiting 500 ms past the time-out would expose a side that still held the link and reported
    // its loss a second time. The client needs only 1 ms afterwards, since its late reports had
    // this whole wait to queue up.
    WaitFor(pair.server, nothing, packet, int(SecureTestSettings().timeoutMilliseconds) + 500, &other);
    WaitFor(pair.client, nothing, packet, 1, &other);
    for (const TransportPacket& p : other)
        ADD_FAILURE() << "reported later: " << int(p.data[0]) << " from " << p.systemAddress.ToString();
}
