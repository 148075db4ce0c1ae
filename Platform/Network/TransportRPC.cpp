// Platform/Network/TransportRPC.cpp
// The transport peer's calls by name (TransportPeer.h): the registered functions, a call written as
// [kIDTimestamp][u64][kIDRemoteProcedureCall][u8 name length][name][u32 bit count][payload] and sent,
// and an arriving one read and run, or refused with the reason.
#include "Platform/Network/TransportPeer.h"

#include "Platform/Network/TransportMessageIDs.h"

#include <string>

namespace
{
// Names in error texts come from the network: only printable characters are kept.
std::string Printable(const std::string& text)
{
    // The result keeps the length of the input, with one '?' for each byte outside 0x20..0x7E.
    // Bytes from 0x80 up are negative where char is signed and fail the first test; where it is
    // unsigned they fail the second.
    std::string out = text;
    for (char& c : out)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    return out;
}
} // namespace

// Registering a name again replaces its function.
void TransportPeer::RegisterRPC(const std::string& name, RPCFunction function)
{
    std::lock_guard<std::mutex> lock(m_RPCMutex);
    m_RPCs[name] = std::move(function);
}

void TransportPeer::UnregisterRPC(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_RPCMutex);
    m_RPCs.erase(name);
}

bool TransportPeer::RPC(const std::string& name, const BitStream& parameters, PacketPriority priority,
                        PacketReliability reliability, uint8_t orderingChannel, const SystemAddress& target,
                        bool broadcast, const uint64_t* timestamp, const BitStream* prefix)
{
    // The length travels in one byte, so 255 is the longest name that fits, and the reader refuses
    // an empty one.
    if (name.empty() || name.size() > 255)
        return false;
    BitStream stream;
    if (prefix)
    {
        // The prefix may end inside a byte. Aligning after it starts the call on a byte boundary,
        // which the reader needs to take the payload by byte offset.
        stream.WriteStream(*prefix);
        stream.AlignWriteToByte();
    }
    if (timestamp)
    {
        stream.WriteUInt8(kIDTimestamp);
        stream.WriteUInt64(*timestamp);
    }
    stream.WriteUInt8(kIDRemoteProcedureCall);
    stream.WriteUInt8(uint8_t(name.size()));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    // The count is in bits but the payload goes out in whole bytes, so the reader learns how much
    // of the last byte is meant.
    stream.WriteUInt32(uint32_t(parameters.GetNumberOfBitsUsed()));
    stream.WriteBytes(parameters.GetData(), parameters.GetNumberOfBytesUsed());
    return Send(stream, priority, reliability, orderingChannel, target, broadcast);
}

// Returns an empty string when the function was run, otherwise the reason for the refusal.
std::string TransportPeer::HandleRPCPacket(const uint8_t* data, size_t size, const SystemAddress& sender)
{
    BitStream stream(data, size);
    RPCParameters parameters;
    parameters.sender = sender;
    uint8_t id = stream.ReadUInt8();
    if (id == kIDTimestamp)
    {
        parameters.hasTimestamp = true;
        parameters.timestamp = stream.ReadUInt64();
        id = stream.ReadUInt8();
    }
    uint8_t nameSize = stream.ReadUInt8();
    std::string name(nameSize, '\0');
    stream.ReadBytes(reinterpret_cast<uint8_t*>(name.data()), nameSize);
    uint32_t bits = stream.ReadUInt32();
    // The reads above are not checked one by one; this single test covers them before the name or
    // the count is used.
    if (stream.Failed() || id != kIDRemoteProcedureCall || nameSize == 0 || bits > stream.GetBitsLeft())
        return "Malformed remote procedure call from " + sender.ToString();
    // The function is copied out and called after the lock is released, so it may itself register
    // or unregister calls without a deadlock.
    RPCFunction function;
    {
        std::lock_guard<std::mutex> lock(m_RPCMutex);
        auto found = m_RPCs.find(name);
        if (found != m_RPCs.end())
            function = found->second;
    }
    if (!function)
        return "Remote procedure call '" + Printable(name) + "' from " + sender.ToString() +
               " is not registered on this peer";
    // The input points into the caller's packet and is not a copy. For a four-letter name without
    // a timestamp the header is 1 + 1 + 4 + 4 = 10 bytes, so the payload starts at data + 10.
    parameters.input = data + stream.GetReadOffset() / 8;
    parameters.numberOfBitsOfData = bits;
    function(parameters);
    return std::string();
}
