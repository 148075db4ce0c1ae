// Runtime/Network/NetworkPing.h
// ICMP echo ("ping") to an IPv4 address, run on the network manager's ping thread, and this machine's
// own IPv4 addresses.
//
// A `Ping` is shared by the script object and the ping thread: reference-counted, every field under its
// own mutex. The echo goes over an unprivileged ICMP datagram socket, or, where the system refuses
// those, over a raw ICMP socket when this process may open one (the reply must then be an echo reply
// carrying our identifier). A ping with an empty address, or without any socket, never becomes done;
// one that gets no answer within a second is done with the time -1.
#pragma once
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/types.h>

class Ping
{
public:
    explicit Ping(const std::string& ip);
    Ping(const Ping&) = delete;
    Ping& operator=(const Ping&) = delete;

    std::string GetIP();
    int GetTime();
    bool GetIsDone();
    void SetTime(int milliseconds);
    void SetIsDone(bool done);
    void Retain();
    // The last release deletes the ping (on whichever thread makes it).
    void Release();

private:
    ~Ping() = default;

    std::mutex m_Mutex;
    int m_Time = -1;
    bool m_IsDone = false;
    std::string m_IP;
    int m_RefCount = 1;
};

// The system calls a ping makes, each as its libc namesake answers (-1 with errno on failure). Tests
// replace them to play socket failures, time-outs and replies.
struct PingSocketCalls
{
    // An ICMP socket of `type` (SOCK_DGRAM, then SOCK_RAW).
    int (*open)(int type);
    int (*setReceiveTimeout)(int handle, int seconds);
    int (*connect)(int handle, const sockaddr_in& address);
    ssize_t (*send)(int handle, const void* data, size_t size);
    ssize_t (*receive)(int handle, void* data, size_t size);
    int (*close)(int handle);
};
// nullptr puts the system's calls back. Set it while no ping runs.
void SetPingSocketCalls(const PingSocketCalls* calls);

// The ping thread's work for one ping; releases the thread's reference at the end.
void PingImpl(Ping* ping);

// Up to 10 IPv4 addresses of interfaces that are up, as dotted text in 16-byte slots (127.0.0.1 not
// counted); answers how many were written.
int GetIPs(char slots[10][16]);
// True for a public address (network byte order): not loopback, nor inside the private and link-local
// ranges.
bool CompareToPrivateRange(uint32_t address);
bool CheckForPublicAddress();
// The address the system would send from (a UDP probe towards a setting's public address, nothing
// sent), else the first of GetIPs, else "0.0.0.0".
std::string GetLocalIP();
// The setting: a dotted IPv4 address (default 192.0.2.1, a documentation address); false, keeping the
// current one, for anything else. Main thread only.
bool SetLocalAddressProbe(const std::string& dotted);
std::string GetLocalAddressProbe();
