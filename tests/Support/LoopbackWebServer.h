// tests/Support/LoopbackWebServer.h
// A small HTTP/1.1 server on 127.0.0.1 for the web-request tests: it answers GETs with the body
// registered for the path (404 otherwise), one request per connection, on a thread of its own, and
// counts the requests per path. Bodies may be added while it runs.
#pragma once
#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// The socket listens before the constructor returns, so a client may connect at once and waits in
// the backlog until Serve accepts it. The test's threads and the server's thread share the two
// maps under m_Mutex.
class LoopbackWebServer
{
public:
    explicit LoopbackWebServer(std::map<std::string, std::vector<uint8_t>> bodies = {})
        : m_Bodies(std::move(bodies))
    {
        m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port in the zeroed address is 0, so bind takes a free one and getsockname reads back
        // which. A failure leaves m_Port at 0 and no thread running.
        if (::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_Socket, 16) != 0 ||
            ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LoopbackWebServer()
    {
        // The shutdown makes a blocked accept fail, which ends Serve; closing alone would not wake
        // it on Linux. The join keeps the members alive until the thread has finished with them.
        m_Stop = true;
        ::shutdown(m_Socket, SHUT_RDWR);
        ::close(m_Socket);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    LoopbackWebServer(const LoopbackWebServer&) = delete;
    LoopbackWebServer& operator=(const LoopbackWebServer&) = delete;

    // "http://127.0.0.1:port"; the port is 0 when the server could not start.
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_Port); }
    int Port() const { return m_Port; }
    void SetBody(const std::string& path, std::vector<uint8_t> body)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Bodies[path] = std::move(body);
    }
    int Requests(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Indexing adds a 0 for a path not asked for yet, so the method answers 0 and cannot be
        // const.
        return m_Requests[path];
    }

private:
    void Serve()
    {
        while (!m_Stop)
        {
            const int client = ::accept(m_Socket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char piece[4096];
            // The request may arrive in pieces; a blank line ends its headers, and a GET has no
            // body to wait for.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t got = ::recv(client, piece, sizeof(piece), 0);
                if (got <= 0)
                    break;
                request.append(piece, static_cast<size_t>(got));
            }
            // For "GET /a.bin HTTP/1.1" the first space is at 3, so start is 4, the next space is
            // at 10 and the path has 6 characters. Without a space, npos plus 1 wraps to 0 and the
            // whole text becomes the path. A query string stays part of the path.
            const size_t start = request.find(' ') + 1;
            const std::string path = request.substr(start, request.find(' ', start) - start);
            std::vector<uint8_t> body;
            bool found = false;
            {
                // A path without a body is counted too. The body is copied so that the sends run
                // without the lock and SetBody need not wait for them.
                std::lock_guard<std::mutex> lock(m_Mutex);
                ++m_Requests[path];
                auto it = m_Bodies.find(path);
                found = it != m_Bodies.end();
                if (found)
                    body = it->second;
            }
            const std::string head = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                     "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
            (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
            (void)::send(client, body.data(), body.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    std::map<std::string, std::vector<uint8_t>> m_Bodies;
    std::map<std::string, int> m_Requests;
    std::mutex m_Mutex;
    int m_Socket = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};
