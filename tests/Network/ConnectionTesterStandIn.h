// A connection tester endpoint of ours on 127.0.0.1 for tests: it answers a NAT type request with its
// set type (or with the raw answers set instead), and a public-port request by connecting back to the
// asker's port from its own (or, told not to, with the failure message). Driven by `Pump`.
#pragma once
#include "Platform/Network/TransportPeer.h"

#include <cstdint>
#include <vector>

namespace NetworkTest
{
class ConnectionTesterStandIn
{
public:
    ConnectionTesterStandIn();
    ~ConnectionTesterStandIn();

    SystemAddress Address() const;
    // Answers what arrived since the last call.
    void Pump();

    int natType = 3;
    // Sent in place of [108][natType] when not empty.
    std::vector<std::vector<uint8_t>> natAnswers;
    bool answerNatRequests = true;
    bool reachBack = true;
    int natRequests = 0;
    std::vector<int> requestedPorts;

private:
    void SendTo(const SystemAddress& target, const std::vector<uint8_t>& bytes);

    TransportPeer m_Peer;
    SystemAddress m_Asker = SystemAddress::Unassigned();
};
} // namespace NetworkTest
