/*
 * Times one ICMP echo and finds this machine's own IPv4 addresses. PingImpl drives a ping from
 * start to end: it opens a socket through a replaceable table of system calls, sends a checksummed
 * packet, waits for the answer, stores the time and the done flag in the shared Ping, then gives
 * up its reference. The address functions work apart from that: CheckForPublicAddress runs the
 * interface list through a range test, and GetLocalIP asks the system's routing first and falls
 * back to that list.
 */
#include "Runtime/Network/NetworkPing.h"

#include "Platform/Network/TransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
const size_t kEchoSize = 64;
// Where the local-address probe points (nothing is sent): a documentation address is routable enough.
std::string s_LocalAddressProbe = "192.0.2.1";

int PingSystemOpen(int type)
{
    return socket(AF_INET, type, IPPROTO_ICMP);
}
int PingSystemSetReceiveTimeout(int handle, int seconds)
{
    timeval timeout{seconds, 0};
    return setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
}
int PingSystemConnect(int handle, const sockaddr_in& address)
{
    return connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
}
ssize_t PingSystemSend(int handle, const void* data, size_t size)
{
    return send(handle, data, size, 0);
}
ssize_t PingSystemReceive(int handle, void* data, size_t size)
{
    return recv(handle, data, size, 0);
}
int PingSystemClose(int handle)
{
    return close(handle);
}
const PingSocketCalls kSystemPingCalls = {PingSystemOpen, PingSystemSetReceiveTimeout, PingSystemConnect,
                                          PingSystemSend, PingSystemReceive,           PingSystemClose};
// PingImpl loads this pointer once per ping, so one table serves it from open to close. A table
// set here has to outlive the pings that use it.
std::atomic<const PingSocketCalls*> s_PingCalls{&kSystemPingCalls};

void SystemError(const char* text)
{
    std::fprintf(stderr, "%s: %s\n", text, std::strerror(errno));
}

// Adds the data as big-endian 16-bit words, an odd last byte counting as the high half of a word,
// then folds the carries back in and inverts. Reading bytes gives the same result on either host
// byte order.
uint16_t InternetChecksum(const uint8_t* data, size_t size)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += uint32_t(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += uint32_t(data[size - 1] << 8);
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint16_t(~sum);
}

void BuildEcho(uint8_t* echo, uint16_t identifier)
{
    std::memset(echo, 0, kEchoSize);
    echo[0] = 8;
    echo[4] = uint8_t(identifier >> 8);
    echo[5] = uint8_t(identifier);
    // Fills bytes 8 to 62; byte 63 keeps its zero from the memset above.
    std::memset(echo + 8, 'X', 55);
    // The checksum field must still be zero while the sum is taken. For identifier 0x1234 the
    // words add up to 0x9C37C, which folds to 0xC385 and inverts to 0x3C7A, so bytes 2 and 3
    // become 0x3C and 0x7A.
    const uint16_t checksum = InternetChecksum(echo, kEchoSize);
    echo[2] = uint8_t(checksum >> 8);
    echo[3] = uint8_t(checksum);
}
} // namespace

void SetPingSocketCalls(const PingSocketCalls* calls)
{
    s_PingCalls = calls ? calls : &kSystemPingCalls;
}

Ping::Ping(const std::string& ip) : m_IP(ip) {}

std::string Ping::GetIP()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_IP;
}

int Ping::GetTime()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Time;
}

bool Ping::GetIsDone()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_IsDone;
}

void Ping::SetTime(int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Time = milliseconds;
}

void Ping::SetIsDone(bool done)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_IsDone = done;
}

void Ping::Retain()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    ++m_RefCount;
}

void Ping::Release()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        last = --m_RefCount == 0;
    }
    // The delete waits until the lock is gone: the mutex is a member and would otherwise be
    // destroyed while held.
    if (last)
        delete this;
}

void PingImpl(Ping* ping)
{
    ping->SetTime(-1);
    ping->SetIsDone(false);
    const std::string ip = ping->GetIP();
    const PingSocketCalls& calls = *s_PingCalls.load();
    int handle = -1;
    bool raw = false;
    // Every exit runs this once. It closes the socket open by then (handle is captured by
    // reference, -1 means none) and drops the thread's reference, which may delete the ping, so
    // nothing may touch ping afterwards.
    const auto finish = [&]
    {
        if (handle >= 0 && calls.close(handle) != 0)
            SystemError("Ping: Error closing socket");
        ping->Release();
    };
    in_addr target{};
    if (ip.empty() || inet_aton(ip.c_str(), &target) == 0)
    {
        ErrorString("No IP present in PingTime structure.");
        finish();
        return;
    }
    handle = calls.open(SOCK_DGRAM);
    if (handle < 0)
    {
        handle = calls.open(SOCK_RAW);
        raw = handle >= 0;
    }
    if (handle < 0)
    {
        SystemError("Ping: Error creating socket");
        finish();
        return;
    }
    // Without this limit a lost reply would block the thread in receive.
    if (calls.setReceiveTimeout(handle, 1) != 0)
    {
        SystemError("Ping: Error setting socket options");
        finish();
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = target;
    // Connecting fixes the peer, so send and receive need no address and the kernel delivers only
    // packets from it.
    if (calls.connect(handle, address) != 0)
    {
        SystemError("Ping: Error during connect");
        finish();
        return;
    }
    // A datagram socket's identifier is the kernel's; a raw one's is ours, checked on the reply.
    const uint16_t identifier = uint16_t(getpid());
    uint8_t echo[kEchoSize];
    BuildEcho(echo, identifier);
    const uint64_t start = TransportPeer::GetTime();
    if (calls.send(handle, echo, kEchoSize) != ssize_t(kEchoSize))
    {
        SystemError("Ping: Error sending ICMP packet");
        finish();
        return;
    }
    int result = -1;
    // A datagram socket leaves after one receive; a raw one reads on past foreign packets. The
    // elapsed time is tested after each of those, so with the one-second receive limit on top the
    // wait ends after about two seconds at most.
    for (;;)
    {
        uint8_t reply[128];
        const ssize_t received = calls.receive(handle, reply, sizeof(reply));
        if (received < 0)
        {
            SystemError("Ping: Error receiving ICMP packet response. Possibly a timeout.");
            break;
        }
        if (received == 0)
        {
            std::fprintf(stdout, "Ping: Nothing to receive\n");
            finish();
            return;
        }
        if (raw)
        {
            // The raw socket shows the IP header and every ICMP message: only our echo reply counts.
            const size_t header = size_t(reply[0] & 0x0F) * 4;
            // A first byte of 0x45 gives 5 * 4 = 20 header bytes, which puts the ICMP type at byte
            // 20 and the identifier at 24 and 25. The length test comes first to keep these reads
            // within the received data.
            if (size_t(received) < header + 8 || reply[header] != 0 ||
                (uint16_t(reply[header + 4] << 8 | reply[header + 5])) != identifier)
            {
                if (TransportPeer::GetTime() - start > 1000)
                    break;
                continue;
            }
        }
        result = int(TransportPeer::GetTime() - start);
        break;
    }
    // The time goes in before the flag: each setter locks on its own, and a reader that sees the
    // ping done must already find its result.
    ping->SetTime(result);
    ping->SetIsDone(true);
    finish();
}

int GetIPs(char slots[10][16])
{
    std::memset(slots, 0, 10 * 16);
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        SystemError("Error getting interface addresses");
        return 0;
    }
    int count = 0;
    for (ifaddrs* entry = list; entry && count < 10; entry = entry->ifa_next)
    {
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || entry->ifa_addr->sa_family != AF_INET)
            continue;
        // Writes straight into the next free slot. count moves on only for an address that is
        // kept, so a failed or loopback entry leaves its slot to the next one.
        if (!inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, slots[count], 16))
        {
            std::fprintf(stdout, "%s: inet_ntop failed!\n", entry->ifa_name);
            continue;
        }
        if (std::strcmp(slots[count], "127.0.0.1") == 0)
        {
            std::memset(slots[count], 0, 16);
            continue;
        }
        ++count;
    }
    freeifaddrs(list);
    return count;
}

bool CompareToPrivateRange(uint32_t address)
{
    const uint32_t host = ntohl(address);
    const auto inside = [host](uint32_t first, uint32_t last) { return host > first && host < last; };
    if (host == 0x7F000001u)
        return false;
    return !(inside(0x0A000000u, 0x0AFFFFFFu) || inside(0xA9FE0000u, 0xA9FEFFFFu) ||
             inside(0xAC100000u, 0xAC1FFFFFu) || inside(0xC0A80000u, 0xC0A8FFFFu));
}

bool CheckForPublicAddress()
{
    char slots[10][16];
    const int count = GetIPs(slots);
    for (int i = 0; i < count; ++i)
    {
        in_addr address{};
        if (inet_aton(slots[i], &address) != 0 && CompareToPrivateRange(address.s_addr))
            return true;
    }
    return false;
}

bool SetLocalAddressProbe(const std::string& dotted)
{
    in_addr address{};
    // inet_pton takes only the full four-part form, so GetLocalIP can convert the stored text
    // without checking it again.
    if (inet_pton(AF_INET, dotted.c_str(), &address) != 1)
        return false;
    s_LocalAddressProbe = dotted;
    return true;
}

std::string GetLocalAddressProbe()
{
    return s_LocalAddressProbe;
}

std::string GetLocalIP()
{
    std::string result = "0.0.0.0";
    const int handle = socket(AF_INET, SOCK_DGRAM, 0);
    if (handle < 0)
    {
        SystemError("GetLocalIP: Error setting socket");
        return result;
    }
    sockaddr_in probe{};
    probe.sin_family = AF_INET;
    probe.sin_port = htons(80);
    inet_aton(s_LocalAddressProbe.c_str(), &probe.sin_addr);
    sockaddr_in own{};
    socklen_t size = sizeof(own);
    bool found = false;
    // Connecting a UDP socket sends no packet; it makes the system choose a route and a source
    // address, which getsockname then reads.
    if (connect(handle, reinterpret_cast<sockaddr*>(&probe), sizeof(probe)) != 0)
        SystemError("GetLocalIP: Error during connect");
    else if (getsockname(handle, reinterpret_cast<sockaddr*>(&own), &size) != 0)
        SystemError("GetLocalIP: Error using getsockname");
    else
    {
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text)))
        {
            result = text;
            found = true;
        }
    }
    close(handle);
    if (!found)
    {
        char slots[10][16];
        if (GetIPs(slots) > 0)
            result = slots[0];
    }
    return result;
}
