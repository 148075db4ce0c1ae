// The location service's states and the reachability rule, in process.
#include "PlatformDependent/iPhonePlayer/LocationService.h"

#include <gtest/gtest.h>

using namespace iphone;

TEST(Reachability, FlagsGiveTheNetworkKind)
{
    struct Case
    {
        unsigned flags;
        InternetReachability expected;
    } cases[] = {
        {0x0, kNotReachable},
        {0x2, kReachableThroughLocalNetwork},
        // Reachable but needing a connection, not through the carrier: not reachable.
        {0x2 | 0x4, kNotReachable},
        // Through the carrier, whatever the connection-required flag says.
        {0x2 | 0x40000, kReachableThroughCarrierNetwork},
        {0x2 | 0x4 | 0x40000, kReachableThroughCarrierNetwork},
        {0x40000, kNotReachable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReachabilityFromFlags(c.flags), c.expected) << std::hex << c.flags;
}

// One process-wide service: the steps run in order in one test.
TEST(LocationService, StartsFixesStopsAndFails)
{
    using namespace LocationService;
    // Before any start a fix is passed over and the last location is all zeros.
    DeliverFix(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(GetServiceStatus(), kStopped);
    EXPECT_EQ(GetLastLocation().latitude, 0.0f);
    EXPECT_EQ(static_cast<double>(GetLastLocation().timestamp), 0.0);

    SetDesiredAccuracy(10.0f);
    SetDistanceFilter(20.0f);
    StartService();
    EXPECT_EQ(GetServiceStatus(), kInitializing);
    // A stop while initialising leaves the updates running: the first fix still arrives.
    StopService();
    EXPECT_EQ(GetServiceStatus(), kInitializing);
    DeliverFix(48.8566, 2.3522, 35.0, 5.0, 10.0, 1700000000.25);
    EXPECT_EQ(GetServiceStatus(), kRunning);
    EXPECT_FLOAT_EQ(GetLastLocation().latitude, 48.8566f);
    EXPECT_EQ(static_cast<double>(GetLastLocation().timestamp), 1700000000.25);

    // A start while running does not restart: new settings wait for a stop and a start.
    SetDesiredAccuracy(99.0f);
    StartService();
    EXPECT_EQ(GetStartedAccuracy(), 10.0f);
    EXPECT_EQ(GetStartedDistanceFilter(), 20.0f);
    StopService();
    EXPECT_EQ(GetServiceStatus(), kStopped);
    DeliverFailure();
    EXPECT_EQ(GetServiceStatus(), kStopped);

    StartService();
    EXPECT_EQ(GetStartedAccuracy(), 99.0f);
    DeliverFailure();
    EXPECT_EQ(GetServiceStatus(), kFailed);
    // A start from failed starts the updates again.
    StartService();
    EXPECT_EQ(GetServiceStatus(), kInitializing);
}
