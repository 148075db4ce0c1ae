// Runtime/Network/NatPunchthrough.h
// Our protocol with a NAT facilitator (an outside service): a server using NAT stays connected to it,
// so the facilitator knows the server's GUID and address; a client that connects by GUID asks the
// facilitator for that server, and the facilitator hands each side the other's address (the "punch").
// The network manager's NAT client turns the facilitator's messages into the results scripts see:
//   69 the target is not connected to the facilitator; 71 the target was lost during the attempt;
//   73 the punch-through failed; 74 it succeeded (initiating: the client then connects to the address
//   given for the GUID it asked; serving: the server learns of an announced client).
// Messages, IDs one byte, integers in network byte order, a `SystemAddress` as u32 address, u16 port:
//   kMsgNatPunchRequest  client -> facilitator  [u64 target GUID]
//   kMsgNatTargetUnknown facilitator -> client  [u64 target GUID]
//   kMsgNatTargetLost    facilitator -> client  [u64 target GUID]
//   kMsgNatPunchFailed   facilitator -> either  [u64 other GUID][u8 1 when the receiver initiated]
//   kMsgNatPunchReady    facilitator -> client  [u64 target GUID][SystemAddress target]
//   kMsgNatPunchIncoming facilitator -> server  [u64 client GUID][SystemAddress client]
// Only the facilitator connected to may send them, only while NAT is in use, and a client takes only
// answers about the GUID it asked; anything else from the facilitator is refused with an error naming
// the sender. Cut messages are refused likewise.
#pragma once
#include "Platform/Network/TransportPeer.h"

#include <cstdint>

enum NatFacilitatorMessageID : uint8_t
{
    kMsgNatPunchRequest = 240,
    kMsgNatTargetUnknown = 241,
    kMsgNatTargetLost = 242,
    kMsgNatPunchFailed = 243,
    kMsgNatPunchReady = 244,
    kMsgNatPunchIncoming = 245,
};

// The results, as the connection-failed message carries them. The network manager's NAT client turns
// the facilitator's messages into result packets of these IDs, which the manager handles as the
// punch-through's own results (after the ID byte, integers in network byte order):
//   69 [u64 target GUID]              from the facilitator
//   71 [u64 target GUID]              from the facilitator
//   73 [1 bit: this peer initiated]   from the facilitator, with the other side's GUID
//   74 [u8 1: this peer initiated]    from the punched side's address, with its GUID
enum NatResultID : uint8_t
{
    kNatTargetNotConnected = 69,
    kNatTargetConnectionLost = 71,
    kNatPunchthroughFailed = 73,
    kNatPunchthroughSucceeded = 74,
};

// One result packet in the layout above.
TransportPacket MakeNatResult(uint8_t resultID, const TransportGUID& guid, bool initiated,
                              const SystemAddress& from);

const uint16_t kDefaultFacilitatorPort = 50005;
