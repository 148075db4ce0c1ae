// PlatformDependent/iPhonePlayer/LocationService.h
// The location service and the internet-reachability query for scripts.
//
// Location: starting the service moves its status to initialising (1); the first fix the platform
// delivers makes it running (2) and becomes the last location; a failure makes it failed (3); a stop is
// honoured only while running (back to 0). On this desktop edition the platform's fixes and failures
// come from input-file records (Classes/InputRecording.h), delivered only while updates are started.
// Whether the user allows location services is a setting: the environment variable
// QUELT_LOCATION_SERVICES set to "off" answers false (anything else, or unset, true).
//
// Reachability: 2 (through a local-area network) when a network interface other than the loopback is
// up with an IPv4 address, else 0; this edition never answers 1 (a carrier's data network).
// Main thread only.
#pragma once

struct LocationInfo
{
    float latitude = 0.0f;  // degrees
    float longitude = 0.0f; // degrees
    float altitude = 0.0f;  // metres
    float horizontalAccuracy = 0.0f;
    float verticalAccuracy = 0.0f;
    double timestamp = 0.0; // seconds since 1970-01-01
} __attribute__((packed, aligned(4)));
static_assert(sizeof(LocationInfo) == 28, "laid out as the scripts' LocationInfo");

namespace iphone
{
namespace LocationService
{
enum Status
{
    kStopped = 0,
    kInitializing = 1,
    kRunning = 2,
    kFailed = 3
};

void SetDesiredAccuracy(float metres);
void SetDistanceFilter(float metres);
void StartService();
void StopService();
Status GetServiceStatus();
LocationInfo GetLastLocation();
bool IsServiceEnabledByUser();
// The accuracy and filter the running updates were started with (tests).
float GetStartedAccuracy();
float GetStartedDistanceFilter();

// The platform's side (input-file records): a fix (doubles narrowed to float) and a failure; both are
// passed over while no updates are started.
void DeliverFix(double latitude, double longitude, double altitude, double horizontalAccuracy,
                double verticalAccuracy, double timestamp);
void DeliverFailure();
} // namespace LocationService

enum InternetReachability
{
    kNotReachable = 0,
    kReachableThroughCarrierNetwork = 1,
    kReachableThroughLocalNetwork = 2
};

// The reachability flags' rule: reachable 0x2, connection required 0x4, via carrier network 0x40000.
InternetReachability ReachabilityFromFlags(unsigned flags);
InternetReachability GetInternetReachability();
} // namespace iphone
