// tests/Support/FreeUdpPort.h
// A UDP port of 127.0.0.1 that was free a moment ago, for a player run told where to host or join.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

inline int FreeLoopbackUdpPort()
{
    const int socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socketHandle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &size);
    close(socketHandle);
    return ntohs(address.sin_port);
}
