// tests/Support/ClosedTcpPort.h
// A TCP port of 127.0.0.1 that refuses connections for as long as this object lives: bound and never
// listening. Held rather than closed after a probe, so that no other program (the suite runs many at
// once) can take it meanwhile, and no connection is given it as its own end (a connection to a free
// loopback port can, rarely, meet itself).
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class ClosedTcpPort
{
public:
    ClosedTcpPort()
    {
        m_Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_Socket >= 0 && bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~ClosedTcpPort()
    {
        if (m_Socket >= 0)
            close(m_Socket);
    }
    ClosedTcpPort(const ClosedTcpPort&) = delete;
    ClosedTcpPort& operator=(const ClosedTcpPort&) = delete;

    // 0 when no port could be bound.
    int Port() const { return m_Port; }

private:
    int m_Socket = -1;
    int m_Port = 0;
};
