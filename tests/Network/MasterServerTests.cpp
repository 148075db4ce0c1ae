// The master-server manager's reading of what a master server sends, hostile or not, and the host
// database's readers on damaged bytes. Packets are handed in directly; nothing goes on the wire.
#include "Platform/Network/HostDatabase.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "tests/Network/HeapPeakProbe.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <string>
#include <vector>

using NetworkTest::ManagerTest;

namespace
{
const SystemAddress kMaster(0x7F000001u, 5000);

TransportPacket MasterPacket(const BitStream& stream, const SystemAddress& from = kMaster)
{
    TransportPacket packet;
    packet.systemAddress = from;
    packet.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    return packet;
}

// A query answer of the master server's four columns, the host row's eight and the GUID.
DatabaseTable HostTable()
{
    DatabaseTable table;
    for (const char* own : {"a", "b", "c", "d"})
        table.columns.push_back({own, DatabaseCell::kNumeric});
    const std::pair<const char*, DatabaseCell::Type> host[] = {{"NAT", DatabaseCell::kNumeric},
                                                               {"Game name", DatabaseCell::kText},
                                                               {"Connected players", DatabaseCell::kNumeric},
                                                               {"Player limit", DatabaseCell::kNumeric},
                                                               {"Password protected", DatabaseCell::kNumeric},
                                                               {"IP address", DatabaseCell::kBinary},
                                                               {"Port", DatabaseCell::kNumeric},
                                                               {"Comment", DatabaseCell::kText}};
    for (const auto& column : host)
        table.columns.push_back({column.first, column.second});
    table.columns.push_back({"GUID", DatabaseCell::kText});
    return table;
}

std::vector<DatabaseTable::Value> HostRow(const std::string& name, const std::string& ips, int port)
{
    std::vector<DatabaseTable::Value> row(4, DatabaseTable::Value{true, 0, ""});
    std::string slot = "127.0.0.1";
    slot.resize(16, '\0');
    row.push_back({true, 0, ""});
    row.push_back({true, 0, name});
    row.push_back({true, 4, ""});
    row.push_back({true, 9, ""});
    row.push_back({true, 1, ""});
    row.push_back({true, 0, ips.empty() ? slot : ips});
    row.push_back({true, port, ""});
    row.push_back({true, 0, "comment"});
    row.push_back({true, 0, "1234"});
    return row;
}
} // namespace

class MasterServerTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        m_Master = static_cast<MasterServerInterface*>(Object::Produce(ClassID(MasterServerInterface)));
        m_Master->SetIPAddress("127.0.0.1");
        m_Master->SetPort(kMaster.port);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Master);
        ManagerTest::TearDown();
    }
    MasterServerInterface* m_Master = nullptr;
};

TEST_F(MasterServerTest, AHostListKeepsTheGoodRowsAndSaysWhatWasWrongWithTheOthers)
{
    DatabaseTable table = HostTable();
    table.rows.push_back(HostRow("good", "", 25000));
    table.rows.push_back(HostRow("no port", "", 0));
    table.rows.push_back(HostRow("odd addresses", std::string(40, 'x'), 25001));
    BitStream answer;
    answer.WriteUInt8(kIDDatabaseQueryReply);
    WriteDatabaseTable(answer, table);
    LogCapture log;
    m_Master->ProcessPacket(MasterPacket(answer));
    const std::vector<MasterServerInterface::HostData> hosts = m_Master->PollHostList();
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[0].gameName, "good");
    EXPECT_EQ(hosts[0].connectedPlayers, 4);
    EXPECT_EQ(hosts[0].playerLimit, 9);
    EXPECT_TRUE(hosts[0].passwordProtected);
    EXPECT_EQ(hosts[0].ip, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(hosts[0].guid, "1234");
    EXPECT_EQ(hosts[1].gameName, "odd addresses");
    EXPECT_TRUE(hosts[1].ip.empty());
    EXPECT_TRUE(log.Contains("Received malformed data in the host list from the master server"));
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 40"));
}

// A host table costs about the hosts it lists, whatever else its rows hold: here every row carries 200
// columns the host list never reads (a table read whole took 40 bytes a value, absent or not).
TEST_F(MasterServerTest, AHostTableTakesAboutTheHostsItListsInMemory)
{
    DatabaseTable table = HostTable();
    const size_t columns = table.columns.size() + 200;
    while (table.columns.size() < columns)
        table.columns.push_back({"unread", DatabaseCell::kNumeric});
    for (int r = 0; r < 1000; ++r)
    {
        std::vector<DatabaseTable::Value> row = HostRow("host", "", 25000);
        row.resize(columns, DatabaseTable::Value{false, 0, ""});
        table.rows.push_back(row);
    }
    BitStream answer;
    answer.WriteUInt8(kIDDatabaseQueryReply);
    WriteDatabaseTable(answer, table);
    const TransportPacket packet = MasterPacket(answer);
    size_t peak = 0;
    {
        HeapPeakProbe probe;
        m_Master->ProcessPacket(packet);
        peak = probe.GetPeakBytes();
    }
    EXPECT_EQ(m_Master->PollHostList().size(), 1000u);
    EXPECT_LT(peak, 4 * packet.data.size()) << "packet " << packet.data.size();
}

TEST_F(MasterServerTest, HostileMessagesAreRefusedAndLeaveTheListAsItWas)
{
    DatabaseTable table = HostTable();
    table.rows.push_back(HostRow("kept", "", 25000));
    BitStream good;
    good.WriteUInt8(kIDDatabaseQueryReply);
    WriteDatabaseTable(good, table);
    m_Master->ProcessPacket(MasterPacket(good));
    ASSERT_EQ(m_Master->PollHostList().size(), 1u);

    BitStream cutRowID, hugeText, cutRedirect, unknown;
    cutRowID.WriteUInt8(kIDMasterServerRowID);
    cutRowID.WriteUInt8(1);
    hugeText.WriteUInt8(kIDMasterServerText);
    hugeText.WriteUInt32(0xFFFFFFFFu);
    hugeText.WriteUInt8('x');
    cutRedirect.WriteUInt8(kIDMasterServerRedirect);
    cutRedirect.WriteUInt32(0x7F000001u);
    unknown.WriteUInt8(203);
    struct Case
    {
        const char* what;
        TransportPacket packet;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"an answer from elsewhere", MasterPacket(good, SystemAddress(0x7F000001u, 5001)),
         "not the master server"},
        {"a cut row identifier", MasterPacket(cutRowID), "Refused a truncated row identifier"},
        {"a text longer than its packet", MasterPacket(hugeText), "Refused a malformed text"},
        {"a cut redirect", MasterPacket(cutRedirect), "Refused a malformed redirect"},
        {"an unknown message", MasterPacket(unknown), "Unknown message from master server"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        m_Master->ProcessPacket(c.packet);
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        ASSERT_EQ(m_Master->PollHostList().size(), 1u) << c.what;
        EXPECT_EQ(m_Master->GetPort(), kMaster.port) << c.what;
    }
}

TEST(HostDatabase, ReadersRefuseCountsPastThePacketAndUnknownTypes)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"no column count", {0}},
        {"a huge column count", {0xFF, 0xFF, 0, 1, 'a', 0}},
        {"an unknown column type", {0, 1, 0, 1, 'a', 7, 0, 0, 0, 0}},
        {"a huge row count", {0, 1, 0, 1, 'a', 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0}},
        {"rows without columns", {0, 0, 0, 0, 0, 5}},
        {"a value longer than its packet", {0, 1, 0, 1, 'a', 1, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}},
    };
    for (const Case& c : cases)
    {
        BitStream stream(c.bytes.data(), c.bytes.size());
        DatabaseTable table;
        EXPECT_FALSE(ReadDatabaseTable(stream, table)) << c.what;
        EXPECT_TRUE(table.columns.empty() && table.rows.empty()) << c.what;
    }
    // A row update with more cells than its packet holds.
    BitStream update;
    update.WriteBytes(reinterpret_cast<const uint8_t*>("\2\0\0"), 3);
    update.WriteString("game");
    update.WriteUInt8(0);
    update.WriteUInt32(0);
    update.WriteUInt16(60000);
    DatabaseRowUpdate read;
    EXPECT_FALSE(ReadRowUpdate(update, read));
    EXPECT_TRUE(read.cells.empty());
}

TEST_F(MasterServerTest, ARedirectMovesTheMasterServer)
{
    BitStream redirect;
    redirect.WriteUInt8(kIDMasterServerRedirect);
    redirect.WriteUInt32(0x7F000001u);
    redirect.WriteUInt16(5002);
    redirect.WriteUInt32(0x7F000001u);
    redirect.WriteUInt16(5003);
    m_Master->ProcessPacket(MasterPacket(redirect));
    EXPECT_EQ(m_Master->GetPort(), 5002);
    EXPECT_TRUE(m_Master->IsMasterServer(SystemAddress(0x7F000001u, 5002)));
    // The old one is no longer heard.
    BitStream text;
    text.WriteUInt8(kIDMasterServerText);
    text.WriteUInt32(2);
    text.WriteBytes(reinterpret_cast<const uint8_t*>("hi"), 2);
    LogCapture log;
    m_Master->ProcessPacket(MasterPacket(text));
    EXPECT_TRUE(log.Contains("not the master server"));
}

// A master server of the test's own on 127.0.0.1 that takes the manager's registration (a raw peer).
class HostingTest : public MasterServerTest
{
protected:
    void SetUp() override
    {
        MasterServerTest::SetUp();
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, m_Master);
        for (TransportPeer* peer : {&m_Old, &m_New})
        {
            StartRawPeer(*peer, 4);
            peer->SetMaximumIncomingConnections(4);
        }
        m_Master->SetAddress(m_Old.GetInternalID());
        ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
        m_Manager->SetDebugLevel(1);
    }

    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kMasterServerInterface, nullptr);
        MasterServerTest::TearDown();
    }

    // Registers and waits for the row at the old master server.
    void Register()
    {
        m_Master->RegisterHost("plovex-check", "Hosted", "");
        TransportPacket row;
        ASSERT_TRUE(RawReceive(m_Old, kIDDatabaseRowUpdate, row));
    }

    // The old master server redirects host updates to `to`, with a facilitator this server never used.
    bool RedirectTo(const TransportPeer& to)
    {
        const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
        BitStream redirect;
        redirect.WriteUInt8(kIDMasterServerRedirect);
        redirect.WriteUInt32(to.GetInternalID().binaryAddress);
        redirect.WriteUInt16(to.GetInternalID().port);
        redirect.WriteUInt32(0x7F000001u);
        redirect.WriteUInt16(1);
        return m_Old.Send(redirect, PacketPriority::High, PacketReliability::ReliableOrdered, 0, server,
                          false);
    }

    TransportPacket Report(uint8_t id, const SystemAddress& from)
    {
        TransportPacket report;
        report.isReport = true;
        report.systemAddress = from;
        report.data = {id};
        return report;
    }

    TransportPeer m_Old, m_New;
};

// After a redirect the host is announced to the new master server, the old one's link is closed and what
// it says of that link changes nothing.
TEST_F(HostingTest, ARedirectAnnouncesTheHostToTheNewMasterServerAndLeavesTheOldOne)
{
    Register();
    ASSERT_TRUE(RedirectTo(m_New));
    TransportPacket seen;
    EXPECT_TRUE(RawReceive(m_New, kIDDatabaseRowUpdate, seen));
    EXPECT_TRUE(RawReceive(m_Old, kIDDisconnectionNotification, seen));
    EXPECT_EQ(m_Master->GetAddress(), m_New.GetInternalID());

    LogCapture log;
    for (uint8_t gone : {kIDDisconnectionNotification, kIDConnectionLost})
    {
        TransportPacket notice = Report(gone, m_Old.GetInternalID());
        m_Manager->HandlePacket(notice);
    }
    EXPECT_EQ(log.Size(), 0u) << log.Messages()[0];
}

// A redirect to the master server in use keeps its link, and when that link is lost later the host reconnects
// and registers anew (it once took the link for the old master server's and ignored every later loss of it).
TEST_F(HostingTest, ARedirectToTheMasterServerInUseKeepsHearingItsLosses)
{
    Register();
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    LogCapture redirected;
    ASSERT_TRUE(RedirectTo(m_Old));
    ASSERT_TRUE(PumpUntil([&] { return redirected.Contains("Redirecting master server host updates"); }));
    EXPECT_TRUE(m_Manager->GetPeer().IsConnected(m_Old.GetInternalID()));

    LogCapture log;
    TransportPacket row;
    m_Old.CloseConnection(server, true);
    EXPECT_TRUE(RawReceive(m_Old, kIDDatabaseRowUpdate, row));
    EXPECT_TRUE(log.Contains("Lost connection to master server, reconnecting and resending host info"));
}

// A lost link to the master server is made again and the host announced anew. The master server ends
// the link, as one that restarts does, and the host hears of it from its own transport (a report handed
// in while the host's side of the link was still closing raced the new link against the old one's end).
TEST_F(HostingTest, ALostMasterServerIsReconnectedAndTheHostResent)
{
    Register();
    LogCapture log;
    const SystemAddress server(0x7F000001u, uint16_t(m_Manager->GetPort()));
    m_Old.CloseConnection(server, true);
    TransportPacket row;
    EXPECT_TRUE(RawReceive(m_Old, kIDDatabaseRowUpdate, row));
    EXPECT_TRUE(log.Contains("Lost connection to master server, reconnecting and resending host info"));
    EXPECT_EQ(CountMessages("OnDisconnectedFromMasterServer"), 0);
}

// A failed connection to the master server ends the registration that waited for it: the next one tries
// again (and reaches a master server that answers).
TEST_F(HostingTest, AFailedMasterServerConnectionLetsTheNextRegistrationTryAgain)
{
    const SystemAddress unanswered(0x7F000001u, 1); // nobody listens: the attempt times out
    m_Master->SetAddress(unanswered);
    m_Master->RegisterHost("plovex-check", "Hosted", "");
    LogCapture log;
    ASSERT_TRUE(PumpUntilMessage("OnFailedToConnectToMasterServer"));
    EXPECT_EQ(LastArgument("OnFailedToConnectToMasterServer"), kIDConnectionAttemptFailed);
    EXPECT_TRUE(
        log.Contains("The connection request to master server at 127.0.0.1:1 failed. Are you sure it can "
                     "be connected to?"));
    m_Master->SetAddress(m_Old.GetInternalID());
    Register();
}

TEST_F(MasterServerTest, AnAddressKeepsThePortItsTextGives)
{
    m_Master->SetIPAddress("127.0.0.2");
    EXPECT_EQ(m_Master->GetAddress(), SystemAddress(0x7F000002u, kMaster.port));
    m_Master->SetIPAddress("127.0.0.3:6001");
    EXPECT_EQ(m_Master->GetAddress(), SystemAddress(0x7F000003u, 6001));
}
