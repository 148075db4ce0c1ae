// The message IDs the transport itself reports, as the first byte of a received packet. Packets a
// remote peer sends arrive with its own first byte; the layer above tells the two apart by who may
// send what (a remote peer's data is never turned into one of these by the transport).
#pragma once
#include <cstdint>

enum TransportMessageID : uint8_t
{
    kIDRemoteProcedureCall = 11,
    kIDConnectionRequestAccepted = 14,
    kIDConnectionAttemptFailed = 15,
    kIDNewIncomingConnection = 17,
    kIDNoFreeIncomingConnections = 18,
    kIDDisconnectionNotification = 19,
    kIDConnectionLost = 20,
    kIDRSAPublicKeyMismatch = 21,
    kIDConnectionBanned = 22,
    kIDInvalidPassword = 23,
    kIDModifiedPacket = 26,
    kIDTimestamp = 27,
    kIDPong = 28,
};

// Whether packets starting with `id` are reports of the transport's kind: its connection events and
// pong (14 to 28), NAT punch-through results (69 to 74) and a connection test's NAT type (108). Data a
// remote peer sends starting with one is never taken for the report: the layers above refuse it.
inline bool IsTransportReportID(uint8_t id)
{
    return (id >= 14 && id <= 28) || (id >= 69 && id <= 74) || id == 108;
}
