// The web-page panel in process: it keeps the page a test server on the loopback sends, or the error
// page when the load fails, and its close button resumes the player whatever the pause was.
#include "tests/Player/PlayerTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WebViewController.h"
#include "tests/Support/ClosedTcpPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
// Answers one HTTP request on 127.0.0.1 with a small page, then closes.
class OnePageServer
{
public:
    OnePageServer()
    {
        m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_Socket, 1) != 0 ||
            ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread(
            [this]
            {
                const int client = ::accept(m_Socket, nullptr, nullptr);
                if (client < 0)
                    return;
                char request[4096];
                (void)::recv(client, request, sizeof(request), 0);
                const std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 21\r\n"
                    "Connection: close\r\n\r\n<html>a page</html>\r\n";
                (void)::send(client, reply.data(), reply.size(), 0);
                ::close(client);
            });
    }
    ~OnePageServer()
    {
        ::shutdown(m_Socket, SHUT_RDWR);
        ::close(m_Socket);
        if (m_Thread.joinable())
            m_Thread.join();
    }
    int GetPort() const { return m_Port; }

private:
    int m_Socket = -1;
    int m_Port = 0;
    std::thread m_Thread;
};

// Moves the web requests on (as the frame loop's web-stream step does) until the panel has its page,
// for at most ten seconds.
bool LoadInto(WebViewController& panel)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!panel.Update() && std::chrono::steady_clock::now() < limit)
    {
        UpdateWebRequests();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return !panel.IsLoading();
}
} // namespace

TEST(WebViewController, KeepsThePageOrTheErrorPageAndResumesThePlayerWhenClosed)
{
    StartPlayerTestEngine();
    // The loopback never goes through a proxy of the environment.
    setenv("no_proxy", "*", 1);
    setenv("NO_PROXY", "*", 1);
    OnePageServer server;
    ASSERT_NE(server.GetPort(), 0);
    WebViewController panel;
    EXPECT_FALSE(panel.IsShown());
    EXPECT_STREQ(panel.GetCloseButtonTitle(), "Close");
    panel.Load("http://127.0.0.1:" + std::to_string(server.GetPort()) + "/page");
    EXPECT_TRUE(panel.IsShown());
    ASSERT_TRUE(LoadInto(panel));
    EXPECT_EQ(panel.GetPage(), "<html>a page</html>\r\n");

    // A refused connection: the error page shows the failure.
    const ClosedTcpPort closedPort;
    const std::string closed = "http://127.0.0.1:" + std::to_string(closedPort.Port()) + "/again";
    panel.Load(closed);
    ASSERT_TRUE(LoadInto(panel));
    const std::string page = panel.GetPage();
    EXPECT_EQ(page.rfind("<html><center><font size=+5 color='red'>An error occurred:<br>", 0), 0u) << page;
    EXPECT_NE(page.find("</font></center></html>"), std::string::npos) << page;

    // Closing resumes the player, also when it was not paused.
    GameManager* build = CreateManager(ClassID(BuildSettings));
    SetManagerPtrInContext(ManagerContext::kBuildSettings, build);
    SetPlayerPause(kPlayerPausedInBackground);
    panel.Action();
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    panel.Action();
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
    DestroySingleObject(build);
    EXPECT_EQ(GetWWWCount(), 0);
}
