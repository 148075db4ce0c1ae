// The network manager's NAT client: connecting by GUID through the facilitator, the server's link to
// it, and the facilitator's messages turned into results (NatPunchthrough.h).
#include "Runtime/Network/NatPunchthrough.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
// Reads the six bytes of an endpoint, address first and then port. It does not check for a short
// packet itself: the caller must test stream.Failed() before using the result.
SystemAddress ReadNatAddress(BitStream& stream)
{
    // Two separate statements fix the order of the reads. Inside one constructor call C++ would
    // leave the order of the arguments open, and port and address could be swapped.
    const uint32_t address = stream.ReadUInt32();
    const uint16_t port = stream.ReadUInt16();
    return SystemAddress(address, port);
}
} // namespace

bool NetworkManager::IsFacilitator(const SystemAddress& address) const
{
    // Address 0 means no facilitator is set, so it must match nobody, not even a packet whose own
    // address is 0.
    return m_FacilitatorID.binaryAddress != 0 && address == m_FacilitatorID;
}

// Starts the first of two connections: the link to the facilitator now, the one to the server once
// HandleNatResult gets a successful punch. kConnectionOK therefore means that the facilitator
// request went out, not that the server was reached.
int NetworkManager::Connect(const TransportGUID& guid, int listenPort, const std::string& password)
{
    Disconnect(200, true);
    // Must be set before the facilitator answers: without it HandleFacilitatorReport closes the
    // accepted link and HandleFacilitatorMessage refuses each message.
    m_UseNat = true;
    if (!StartPeer(2, listenPort))
    {
        NetworkError("Failed to initialize network connection before connecting.");
        return kPeerStartFailed;
    }
    // The built-in endpoint (address 0) is not resolved: no name is looked up.
    if (m_FacilitatorID.binaryAddress == 0)
        NetworkError("Cannot resolve facilitator address, make sure you are connected to the internet before "
                     "connecting to a server with NAT punchthrough enabled");
    // The test for address 0 comes first, so that no connection is tried to it. That case reports
    // both errors, the one above and the one below.
    if (m_FacilitatorID.binaryAddress == 0 ||
        m_Peer->Connect(m_FacilitatorID.ToString(false), m_FacilitatorID.port, std::string()) !=
            ConnectResult::Started)
    {
        NetworkError(
            Format("Failed to connect to NAT facilitator at %s\n", m_FacilitatorID.ToString().c_str()));
        return kPeerStartFailed;
    }
    NetworkInfo(Format("Sent connect request to facilitator at %s\n", m_FacilitatorID.ToString().c_str()));
    // Kept until a result arrives. HandleFacilitatorReport sends it in the punch request, and
    // HandleFacilitatorMessage compares the answers with it.
    m_NATTarget = guid;
    // An empty password leaves m_ServerPassword as it is. The value is not sent to the
    // facilitator, which gets an empty string; it waits here for the connection to the server.
    if (!password.empty())
        m_ServerPassword = password;
    return kConnectionOK;
}

// Returns the stored address in either case. The flag looks nothing up: it adds an error when the
// address is 0.
SystemAddress NetworkManager::GetFacilitatorAddress(bool resolve) const
{
    if (resolve && m_FacilitatorID.binaryAddress == 0)
        NetworkError(
            "Cannot resolve facilitator address, make sure you are connected to the internet before "
            "attempting operations which require access to the facilitator (like connection testing) or "
            "set the address to something accessible to you.");
    return m_FacilitatorID;
}

void NetworkManager::ConnectToFacilitator()
{
    // Called for its error message alone; the returned address is not used.
    GetFacilitatorAddress(true);
    if (m_FacilitatorID.binaryAddress == 0 ||
        m_Peer->Connect(m_FacilitatorID.ToString(false), m_FacilitatorID.port, std::string()) !=
            ConnectResult::Started)
        NetworkError("Failed to connect to NAT facilitator\n");
}

void NetworkManager::SwapFacilitatorID(const SystemAddress& address)
{
    // The facilitator in use stays as it is: its link is kept and its losses heard.
    if (address == m_FacilitatorID)
        return;
    // Asked before the close: our transport forgets a closed link at once.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorID);
    // Closing and reconnecting both hang on wasConnected. Without a live link the swap just stores
    // the new address, and a later connect uses it.
    if (wasConnected)
        m_Peer->CloseConnection(m_FacilitatorID, true);
    // Holds one former address, which lets HandleFacilitatorReport swallow the late loss report of
    // the link closed here. A second swap overwrites it.
    m_OldFacilitatorID = m_FacilitatorID;
    // Set before connecting, because IsFacilitator compares with this member and must recognise
    // the new facilitator's answer.
    m_FacilitatorID = address;
    if (wasConnected &&
        (address.binaryAddress == 0 ||
         m_Peer->Connect(address.ToString(false), address.port, std::string()) != ConnectResult::Started))
        NetworkError("Internal problem connecting to new facilitator address");
}

// Handles connection reports that concern the facilitator. True means the packet is used up; false
// leaves it to the caller, as for another sender or another message ID. The packet must hold at
// least one byte.
bool NetworkManager::HandleFacilitatorReport(const TransportPacket& packet)
{
    const uint8_t reported = packet.data[0];
    // Tested before IsFacilitator, since after a swap the old address no longer matches
    // m_FacilitatorID and its loss would be returned as not handled.
    if (IsServer() && !m_OldFacilitatorID.IsUnassigned() && packet.systemAddress == m_OldFacilitatorID &&
        (reported == kIDDisconnectionNotification || reported == kIDConnectionLost))
        return true; // a redirect closed that link
    if (!IsFacilitator(packet.systemAddress))
        return false;
    const std::string facilitator = packet.systemAddress.ToString();
    switch (packet.data[0])
    {
    case kIDConnectionRequestAccepted:
        // NAT may have been switched off while the request was under way. The link then has no use
        // and is dropped, but the packet still counts as handled.
        if (!m_UseNat)
        {
            m_Peer->CloseConnection(packet.systemAddress, true);
            return true;
        }
        NetworkInfo(Format("Connected to facilitator at %s\n", facilitator.c_str()));
        // A client asks for the punch at once, with the message ID followed by the target's 64-bit
        // GUID. A server sends nothing and keeps the link open for announced clients.
        if (!IsServer())
        {
            NetworkInfo(Format("Doing NAT punch through to %s using %s\n", m_NATTarget.ToString().c_str(),
                               facilitator.c_str()));
            BitStream request;
            request.WriteUInt8(kMsgNatPunchRequest);
            request.WriteUInt64(m_NATTarget.value);
            m_Peer->Send(request, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                         packet.systemAddress, false);
        }
        return true;
    case kIDConnectionAttemptFailed:
        NetworkError(
            Format("The connection request to %s failed. Are you sure the server can be connected to?",
                   facilitator.c_str()));
        // For a client this ends the attempt to connect, so the network views are told. A server
        // gets the logged error alone.
        if (!IsServer())
            SendToAllNetworkViews(kConnectionAttemptFailed, kIDConnectionAttemptFailed);
        return true;
    case kIDDisconnectionNotification:
    case kIDConnectionLost:
        // A server needs the link for as long as it uses NAT, so it connects again. For a client
        // the loss is consumed without a message.
        if (IsServer() && m_UseNat)
        {
            if (m_Peer->Connect(m_FacilitatorID.ToString(false), m_FacilitatorID.port, std::string()) ==
                ConnectResult::Started)
                LogString("Connection lost to NAT facilitator, reconnecting.\n");
            else
                NetworkError(Format("Failed to reconnect to NAT facilitator at %s\n", facilitator.c_str()));
        }
        return true;
    default:
        return false;
    }
}

void NetworkManager::HandleFacilitatorMessage(const TransportPacket& packet)
{
    BitStream stream(packet.data.data(), packet.data.size());
    const uint8_t id = stream.ReadUInt8();
    // The range test relies on the facilitator's message IDs lying in one unbroken run from
    // kMsgNatTargetUnknown to kMsgNatPunchIncoming.
    if (!m_UseNat || id < kMsgNatTargetUnknown || id > kMsgNatPunchIncoming)
    {
        RefuseFromSender(Format("message %d from the NAT facilitator", int(id)).c_str(), packet);
        return;
    }
    TransportGUID guid;
    guid.value = stream.ReadUInt64();
    // The role is the default answer; a failed punch alone carries a byte saying which side began
    // it.
    bool initiated = !IsServer();
    if (id == kMsgNatPunchFailed)
        initiated = stream.ReadUInt8() != 0;
    SystemAddress address;
    if (id == kMsgNatPunchReady || id == kMsgNatPunchIncoming)
        address = ReadNatAddress(stream);
    // One test covers all the reads above, so nothing read from a short packet gets past this
    // point.
    if (stream.Failed())
    {
        RefuseFromSender(Format("NAT message %d cut short", int(id)).c_str(), packet);
        return;
    }
    // A client takes answers about the server it asked for only; a server only announced clients.
    const bool asClient = id != kMsgNatPunchIncoming && !(id == kMsgNatPunchFailed && !initiated);
    // Example: kMsgNatPunchFailed with byte 1 is an answer for a client, so a server refuses it;
    // with byte 0 it is for a server and passes on to the next test.
    if (asClient && (IsServer() || m_NATTarget.IsUnassigned() || guid != m_NATTarget))
    {
        RefuseFromSender(
            Format("NAT message %d about %s, which was not asked for,", int(id), guid.ToString().c_str())
                .c_str(),
            packet);
        return;
    }
    if (!asClient && !IsServer())
    {
        RefuseFromSender(Format("NAT message %d for a server", int(id)).c_str(), packet);
        return;
    }
    // The facilitator's answer as the punch-through result it stands for, handled as any result.
    switch (id)
    {
    case kMsgNatTargetUnknown:
        HandleNatResult(MakeNatResult(kNatTargetNotConnected, guid, true, packet.systemAddress));
        return;
    case kMsgNatTargetLost:
        HandleNatResult(MakeNatResult(kNatTargetConnectionLost, guid, true, packet.systemAddress));
        return;
    case kMsgNatPunchFailed:
        HandleNatResult(MakeNatResult(kNatPunchthroughFailed, guid, initiated, packet.systemAddress));
        return;
    case kMsgNatPunchReady:
    case kMsgNatPunchIncoming:
        // The punched side speaks for itself: the result comes from its address.
        HandleNatResult(MakeNatResult(kNatPunchthroughSucceeded, guid, id == kMsgNatPunchReady, address));
        return;
    default:
        return;
    }
}

// Acts on a packet laid out by MakeNatResult. The reads in each case must match what is written
// there for the same ID.
void NetworkManager::HandleNatResult(const TransportPacket& result)
{
    BitStream stream(result.data.data(), result.data.size());
    const uint8_t id = stream.ReadUInt8();
    switch (id)
    {
    case kNatTargetNotConnected:
    {
        TransportGUID target;
        target.value = stream.ReadUInt64();
        NetworkError(Format("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                            result.systemAddress.ToString().c_str()));
        // Once cleared, a repeated answer about this target is refused by
        // HandleFacilitatorMessage. Clearing before the views are told also spares a new target,
        // should a handler start another connection.
        m_NATTarget = TransportGUID::Unassigned();
        SendToAllNetworkViews(kConnectionAttemptFailed, kNatTargetNotConnected);
        return;
    }
    case kNatTargetConnectionLost:
    {
        TransportGUID target;
        target.value = stream.ReadUInt64();
        NetworkError(Format("Connection to target %s lost\n", target.ToString().c_str()));
        m_NATTarget = TransportGUID::Unassigned();
        SendToAllNetworkViews(kConnectionAttemptFailed, kNatTargetConnectionLost);
        return;
    }
    case kNatPunchthroughFailed:
        // The payload holds just the flag, so the target's name comes from the packet's guid
        // field. A failure on the receiving side is logged and leaves m_NATTarget alone.
        if (stream.ReadBit())
        {
            NetworkError(Format("Initiating NAT punchthrough attempt to target %s failed\n",
                                result.guid.ToString().c_str()));
            m_NATTarget = TransportGUID::Unassigned();
            SendToAllNetworkViews(kConnectionAttemptFailed, kNatPunchthroughFailed);
        }
        else
            NetworkError(Format("Receiving NAT punchthrough attempt from target %s failed\n",
                                result.guid.ToString().c_str()));
        return;
    case kNatPunchthroughSucceeded:
    {
        const SystemAddress& punched = result.systemAddress;
        // 0 marks the side that was punched to: it logs the address and waits, as the other side
        // makes the connection.
        if (stream.ReadUInt8() == 0)
        {
            NetworkInfo(Format("Successfully accepted NAT punchthrough connection from %s\n",
                               punched.ToString().c_str()));
            return;
        }
        NetworkInfo(Format("Successfully performed NAT punchthrough to %s\n", punched.ToString().c_str()));
        m_NATTarget = TransportGUID::Unassigned();
        m_ServerAddress = punched;
        // The connection to the server goes on without NAT: the facilitator's part is done.
        const std::string password = m_ServerPassword;
        // Works from a local copy of the password, which is written back afterwards, so
        // m_ServerPassword ends with the same value whatever this call does to it.
        if (ConnectStarted(punched.ToString(false), punched.port, password) != kConnectionOK)
            NetworkError(
                "Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                "existing connections.");
        m_ServerPassword = password;
        return;
    }
    default:
        return;
    }
}

// Packs a result as if it had come in as a packet from the given address, so that HandleNatResult
// can read it like any other.
TransportPacket MakeNatResult(uint8_t resultID, const TransportGUID& guid, bool initiated,
                              const SystemAddress& from)
{
    BitStream stream;
    stream.WriteUInt8(resultID);
    // The payload depends on the ID: a 64-bit GUID for the two target errors, one bit for a failed
    // punch, a whole byte for a success. Another ID is sent alone.
    if (resultID == kNatTargetNotConnected || resultID == kNatTargetConnectionLost)
        stream.WriteUInt64(guid.value);
    else if (resultID == kNatPunchthroughFailed)
        stream.WriteBit(initiated);
    else if (resultID == kNatPunchthroughSucceeded)
        stream.WriteUInt8(initiated ? 1 : 0);
    TransportPacket result;
    result.systemAddress = from;
    result.guid = guid;
    // Copies the bytes out, because the stream and its buffer end with this function.
    result.data.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    return result;
}
