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
#include "tests/Support/LoopbackWebServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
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
    const std::string served = "<html>a page</html>\r\n";
    LoopbackWebServer server({{"/page", std::vector<uint8_t>(served.begin(), served.end())}});
    ASSERT_NE(server.Port(), 0);
    WebViewController panel;
    EXPECT_FALSE(panel.IsShown());
    EXPECT_STREQ(panel.GetCloseButtonTitle(), "Close");
    panel.Load(server.Base() + "/page");
    EXPECT_TRUE(panel.IsShown());
    ASSERT_TRUE(LoadInto(panel));
    EXPECT_EQ(panel.GetPage(), served);
    EXPECT_EQ(server.Requests("/page"), 1);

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
