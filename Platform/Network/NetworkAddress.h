// IPv4 endpoints and peer identities of the transport.
// `SystemAddress` holds an IPv4 address in host byte order and a port; the unassigned address is
// 255.255.255.255 port 65535. Text forms are "a.b.c.d" and "a.b.c.d:port"; parsing takes only dotted
// numbers (no name is resolved here). `TransportGUID` is a random 64-bit number drawn at every start
// of a peer, written as decimal text.
#pragma once
#include <cstdint>
#include <string>

struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    SystemAddress() = default;
    SystemAddress(uint32_t address, uint16_t portNumber) : binaryAddress(address), port(portNumber) {}

    static SystemAddress Unassigned() { return SystemAddress(); }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }

    std::string ToString(bool withPort = true) const;
    // Parses "a.b.c.d" or "a.b.c.d:port" (a missing port keeps `defaultPort`); false leaves it unchanged.
    bool FromString(const std::string& text, uint16_t defaultPort = 0);

    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool operator<(const SystemAddress& other) const
    {
        return binaryAddress != other.binaryAddress ? binaryAddress < other.binaryAddress : port < other.port;
    }
};

struct TransportGUID
{
    uint64_t value = UINT64_MAX;

    static TransportGUID Unassigned() { return TransportGUID(); }
    bool IsUnassigned() const { return value == UINT64_MAX; }
    std::string ToString() const;
    // Decimal digits only, within 64 bits; false leaves it unchanged.
    bool FromString(const std::string& text);

    bool operator==(const TransportGUID& other) const { return value == other.value; }
    bool operator!=(const TransportGUID& other) const { return value != other.value; }
};
