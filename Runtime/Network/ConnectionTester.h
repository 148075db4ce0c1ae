// Runtime/Network/ConnectionTester.h
// Whether this peer can be reached from outside, and if not, behind what kind of NAT, found with the
// help of a connection tester endpoint (an outside service; the protocol on the wire is ours). The
// network manager makes one on first use and polls it every frame; the tester works on a transport
// peer of its own, apart from the game's.
//
// Two tests:
// - NAT type (no public address, or forced): the tester's peer connects to the endpoint and asks
//   [kMsgNatTypeRequest]; the endpoint answers [108][NAT type], mapped to a result below.
// - Public address (a public address and a running server): the tester's peer asks
//   [253][i32 the game's local port]; the endpoint connects to that port. That connection, seen on the
//   game's peer as a new incoming connection from the endpoint, is a success (the manager reports it);
//   [254] from the endpoint says its attempt failed.
//
// Only the endpoint connected to may answer: 108 and 254 from anyone else, data starting with an ID the
// transport reports, or a cut 108, are refused with an error naming the sender, changing nothing.
// A running test that has no answer after 10 seconds ends with -2; a stored -2 is answered for 11
// seconds before a new test may start. The endpoint's address 0 stands for a built-in endpoint, which
// is not resolved (no name is looked up): the connect request is then refused.
// Main thread only.
#pragma once
#include "Platform/Network/TransportPeer.h"

#include <functional>
#include <memory>

class NetworkManager;

class ConnectionTester
{
public:
    // The results, as `TestConnection` answers them.
    enum Result
    {
        kTestFailed = -2,
        kNotDecided = -1,
        kPublicAddressReachable = 2,
        kPublicAddressUnreachable = 3,
        kPublicAddressNotServer = 4,
        // Behind a NAT: the detector's type (its numbering) in the name.
        kBehindNatType3 = 5,
        kBehindNatType4 = 6,
        kBehindNatType1 = 7,
        kBehindNatType2 = 8,
    };
    enum : uint8_t
    {
        kMsgNatTypeResult = 108,
        kMsgNatTypeRequest = 252, // ours: ask the endpoint for this peer's NAT type
        kMsgTestPublicPort = 253,
        kMsgPublicTestFailed = 254,
    };
    static constexpr uint16_t kDefaultPort = 10737;

    ConnectionTester(NetworkManager& manager, const SystemAddress& address);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // A new endpoint: the peer shut down at once, the result back to -1.
    void SetAddress(const SystemAddress& address);
    const SystemAddress& GetAddress() const { return m_Address; }
    int RunTest(bool forceNAT);
    // The frame's work: reads the tester's peer; answers the current result.
    int Update();
    void ReportTestSucceeded();

    // The NAT type the detector reports, as a result; -2 for a type it does not have.
    static int ResultFromNatType(int natType);

    // Seams for tests: the clock (seconds) and the public-address check (default: this machine's).
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }
    void SetPublicAddressCheck(std::function<bool()> check) { m_HasPublicAddress = std::move(check); }
    TransportPeer& GetPeer() { return *m_Peer; }

private:
    bool ConnectToTester();
    // The current phase's question to the endpoint, once connected.
    void SendRequest();
    void EndTest(int status);
    void HandlePacket(const TransportPacket& packet, bool& stop);

    NetworkManager& m_Manager;
    int m_Status = kNotDecided;
    int m_TestPhase = 0; // 0 idle, 1 NAT type test, 2 public-address test
    std::unique_ptr<TransportPeer> m_Peer;
    SystemAddress m_Address;
    double m_StartTime = 0;
    std::function<double()> m_Clock;
    std::function<bool()> m_HasPublicAddress;
};
