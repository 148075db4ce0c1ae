/*
 * Runs one connection test at a time as a small state machine polled from outside. RunTest chooses
 * the test, sees to the connection and sets m_TestPhase; SendRequest then asks that phase's
 * question, and Update feeds the peer's packets to HandlePacket until one of them ends the test.
 * An ended test puts m_TestPhase back to 0 and its result in m_Status, which a later Update
 * answers, while a timeout is answered directly. m_StartTime serves both the timeout and the wait
 * after a failure.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
const double kTestTimeoutSeconds = 10.0;
const double kErrorHoldSeconds = 11.0;

double TesterNowSeconds()
{
    return double(TransportPeer::GetTime()) / 1000.0;
}
} // namespace

// SetAddress runs in the body because it needs m_Peer and m_Manager in place. With address 0 it
// reports an error through the manager during construction, so the manager must already be able to
// take one.
ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& address)
    : m_Manager(manager), m_Peer(std::make_unique<TransportPeer>()), m_Clock(TesterNowSeconds),
      m_HasPublicAddress(CheckForPublicAddress)
{
    SetAddress(address);
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->Shutdown(0);
}

void ConnectionTester::SetAddress(const SystemAddress& address)
{
    m_Address = address;
    if (m_Address.binaryAddress == 0)
        m_Manager.NetworkError(
            "Cannot resolve connection tester address, you must be connected to the internet "
            "before performing this or set the address to something accessible to you.");
    m_Peer->Shutdown(0);
    m_Status = kNotDecided;
    m_TestPhase = 0;
}

// The results don't follow the order of the types: type 3 gives 5 and type 4 gives 6, but type 1
// gives 7 and type 2 gives 8. Adding an offset to the type would therefore be wrong.
int ConnectionTester::ResultFromNatType(int natType)
{
    switch (natType)
    {
    case 1:
        return kBehindNatType1;
    case 2:
        return kBehindNatType2;
    case 3:
        return kBehindNatType3;
    case 4:
        return kBehindNatType4;
    default:
        return kTestFailed;
    }
}

bool ConnectionTester::ConnectToTester()
{
    // Address 0 (the built-in endpoint) is not resolved: the request is refused.
    if (m_Address.binaryAddress == 0)
        return false;
    const ConnectResult result = m_Peer->Connect(m_Address.ToString(false), m_Address.port, std::string());
    return result == ConnectResult::Started || result == ConnectResult::AlreadyConnected;
}

int ConnectionTester::RunTest(bool forceNAT)
{
    if (m_Status == kTestFailed)
    {
        // The hold counts from the start of the failed test, not from its failure: a test started
        // at second 100 and refused at 103 is answered with -2 until 111, when a new one may
        // start.
        if (m_Clock() - m_StartTime < kErrorHoldSeconds)
            return kTestFailed;
        m_StartTime = m_Clock();
        m_Status = kNotDecided;
    }
    // A running test is never restarted or switched, even when forceNAT differs from the call that
    // began it.
    if (m_TestPhase != 0)
        return kNotDecided;
    if (!m_Peer->IsActive() && m_Peer->Startup(2, 0) != StartupResult::Started)
    {
        m_Manager.NetworkError("Failed to initialize network connection before NAT test.");
        return kTestFailed;
    }
    m_StartTime = m_Clock();
    // A new test forgets the last result: the update answers it while the test runs.
    m_Status = kNotDecided;
    // Still connected from a test that timed out, no acceptance comes again: ask at once.
    const bool connected = m_Peer->IsConnected(m_Address);
    if (!m_HasPublicAddress() || forceNAT)
    {
        if (!connected)
        {
            m_Manager.NetworkInfo(
                Format("Connecting to connection tester at %s", m_Address.ToString().c_str()));
            if (!ConnectToTester())
            {
                m_Manager.NetworkError("Failed to connect to connection tester during NAT test.\n");
                return kTestFailed;
            }
        }
        // Set before SendRequest, which picks its message by the phase and sends nothing in phase
        // 0. On a new connection the request waits for the acceptance report in HandlePacket.
        m_TestPhase = 1;
        if (connected)
            SendRequest();
        return kNotDecided;
    }
    m_Manager.NetworkInfo("Starting public address connection test\n");
    if (!m_Manager.IsServer())
    {
        // This call still answers -1; the stored result comes from the next Update, which returns
        // m_Status directly in phase 0.
        m_Status = kPublicAddressNotServer;
        m_TestPhase = 0;
        m_Peer->Shutdown(200);
        return kNotDecided;
    }
    if (!connected && !ConnectToTester())
    {
        m_Manager.NetworkError("Failed to connect the connection tester.\n");
        return kTestFailed;
    }
    m_TestPhase = 2;
    if (connected)
        SendRequest();
    return kNotDecided;
}

void ConnectionTester::SendRequest()
{
    if (m_TestPhase == 1)
    {
        m_Manager.NetworkInfo("Starting NAT connection test\n");
        const uint8_t request = kMsgNatTypeRequest;
        m_Peer->Send(&request, 1, PacketPriority::High, PacketReliability::Reliable, 0, m_Address, false);
    }
    else if (m_TestPhase == 2)
    {
        BitStream stream;
        stream.WriteUInt8(kMsgTestPublicPort);
        stream.WriteInt32(m_Manager.GetPort());
        m_Peer->Send(stream, PacketPriority::High, PacketReliability::Reliable, 0, m_Address, false);
        m_Manager.NetworkInfo(
            Format("Connection Tester requesting test on external IP and port %d", m_Manager.GetPort()));
    }
}

void ConnectionTester::EndTest(int status)
{
    m_Status = status;
    m_TestPhase = 0;
    m_Peer->Shutdown(0);
}

// The proof of success arrives on the game's peer, so no packet read here ends this test. Phase 0
// also keeps the timeout in Update from firing afterwards.
void ConnectionTester::ReportTestSucceeded()
{
    m_Status = kPublicAddressReachable;
    m_TestPhase = 0;
    m_Peer->Shutdown(200);
}

int ConnectionTester::Update()
{
    // The -2 is returned this once and not stored, so the hold in RunTest doesn't apply to it. The
    // peer is left running, which lets a following RunTest reuse a connection that was made late.
    if (m_TestPhase != 0 && m_Clock() - m_StartTime > kTestTimeoutSeconds)
    {
        LogString("Timeout during connection test");
        m_TestPhase = 0;
        return kTestFailed;
    }
    if (!m_Peer->IsActive() || m_TestPhase == 0)
        return m_Status;
    TransportPacket packet;
    bool stop = false;
    // A packet that ends the test shuts the peer down, so the loop must not ask it for another
    // one.
    while (!stop && m_Peer->Receive(packet))
        HandlePacket(packet, stop);
    return m_Status;
}

void ConnectionTester::HandlePacket(const TransportPacket& packet, bool& stop)
{
    if (packet.data.empty())
        return;
    const uint8_t id = packet.data[0];
    const std::string sender = packet.systemAddress.ToString();
    // Checked before anything else is interpreted, so reports about other addresses are refused
    // along with their data.
    if (packet.systemAddress != m_Address)
    {
        m_Manager.NetworkError(Format("The connection tester refused message %d from %s, which is not the "
                                      "connection tester.",
                                      int(id), sender.c_str()));
        return;
    }
    if (packet.isReport)
    {
        // Acceptance is the only report that moves the test on. The cases that break out end it
        // with -2, and a report not listed here is ignored while the test keeps running.
        switch (id)
        {
        case kIDConnectionRequestAccepted:
            SendRequest();
            return;
        case kIDConnectionAttemptFailed:
            m_Manager.NetworkInfo(Format("Connection tester failed to connect to %s", sender.c_str()));
            break;
        case kIDNoFreeIncomingConnections:
            m_Manager.NetworkError("The facilitator is not accepting new connections, test finished.");
            break;
        case kIDDisconnectionNotification:
        case kIDConnectionBanned:
            break;
        case kIDConnectionLost:
            m_Manager.NetworkError("Connection Tester lost connection with facilitator.");
            break;
        default:
            return;
        }
        EndTest(kTestFailed);
        stop = true;
        return;
    }
    if (id == kMsgNatTypeResult)
    {
        // The result needs two bytes, the ID and the type, and only the NAT test asks for it. A
        // refused one leaves the phase alone, so a proper answer can still arrive before the
        // timeout.
        if (m_TestPhase != 1 || packet.data.size() < 2)
        {
            m_Manager.NetworkError(Format("The connection tester refused a NAT type result from %s: %s.",
                                          sender.c_str(),
                                          m_TestPhase != 1 ? "no NAT type test runs" : "it is cut short"));
            return;
        }
        const int result = ResultFromNatType(packet.data[1]);
        if (result == kTestFailed)
            m_Manager.NetworkError("Connection Tester returned invalid NAT type.");
        EndTest(result);
        stop = true;
        return;
    }
    if (IsTransportReportID(id))
    {
        m_Manager.NetworkError(
            Format("The connection tester refused message %d from %s, which only the transport reports.",
                   int(id), sender.c_str()));
        return;
    }
    if (id == kMsgPublicTestFailed)
    {
        m_Status = kPublicAddressUnreachable;
        m_TestPhase = 0;
        m_Peer->Shutdown(200);
        stop = true; // the shut-down peer holds nothing more to read
        return;
    }
    m_Manager.NetworkInfo(
        Format("ConnectionTester received invalid message type %d from %s", int(id), sender.c_str()));
}
