/*
 * Keeps one location state for the process and works out internet reachability from the network
 * interfaces. StartService copies the wanted accuracy and filter and sets updating; DeliverFix and
 * DeliverFailure act only while that flag is set, and they move the status that callers poll.
 * Reachability shares none of this state: interface flags are gathered afresh at each query and
 * then mapped to an answer.
 */
#include "PlatformDependent/iPhonePlayer/LocationService.h"

#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace
{
constexpr unsigned kReachable = 0x2;
constexpr unsigned kConnectionRequired = 0x4;
constexpr unsigned kViaCarrierNetwork = 0x40000;

struct LocationServiceInfo
{
    iphone::LocationService::Status status = iphone::LocationService::kStopped;
    float desiredAccuracy = 1000.0f; // the platform's one-kilometre accuracy
    float distanceFilter = 500.0f;
    // Copied in StartService, so a setting changed while running has no effect here until a stop
    // and a new start.
    float startedAccuracy = 0.0f;
    float startedDistanceFilter = 0.0f;
    bool updating = false; // the platform delivers fixes
    LocationInfo lastLocation;
};

LocationServiceInfo s_Location;

// The flags of this edition: reachable when an interface other than the loopback is up with IPv4.
unsigned PlatformReachabilityFlags()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return 0;
    unsigned flags = 0;
    for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next)
    {
        // An entry can carry no address, so the null test must come before the family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if ((entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0)
            flags |= kReachable;
    }
    freeifaddrs(interfaces);
    return flags;
}
} // namespace

namespace iphone
{
namespace LocationService
{
void SetDesiredAccuracy(float metres)
{
    s_Location.desiredAccuracy = metres;
}

void SetDistanceFilter(float metres)
{
    s_Location.distanceFilter = metres;
}

void StartService()
{
    // Only a running service ignores a start; an initialising or failed one takes the settings
    // again and goes back to initialising.
    if (s_Location.status == kRunning)
        return;
    s_Location.startedAccuracy = s_Location.desiredAccuracy;
    s_Location.startedDistanceFilter = s_Location.distanceFilter;
    s_Location.updating = true;
    s_Location.status = kInitializing;
}

void StopService()
{
    if (s_Location.status != kRunning)
        return;
    s_Location.updating = false;
    s_Location.status = kStopped;
}

Status GetServiceStatus()
{
    return s_Location.status;
}

LocationInfo GetLastLocation()
{
    return s_Location.lastLocation;
}

bool IsServiceEnabledByUser()
{
    const char* setting = std::getenv("QUELT_LOCATION_SERVICES");
    return setting == nullptr || std::strcmp(setting, "off") != 0;
}

float GetStartedAccuracy()
{
    return s_Location.startedAccuracy;
}

float GetStartedDistanceFilter()
{
    return s_Location.startedDistanceFilter;
}

void DeliverFix(double latitude, double longitude, double altitude, double horizontalAccuracy,
                double verticalAccuracy, double timestamp)
{
    if (!s_Location.updating)
        return;
    // A failure leaves updating set, so a later fix brings a failed service back to running.
    s_Location.status = kRunning;
    LocationInfo& fix = s_Location.lastLocation;
    fix.latitude = static_cast<float>(latitude);
    fix.longitude = static_cast<float>(longitude);
    fix.altitude = static_cast<float>(altitude);
    fix.horizontalAccuracy = static_cast<float>(horizontalAccuracy);
    fix.verticalAccuracy = static_cast<float>(verticalAccuracy);
    // Stays a double: near 1.7 billion seconds, neighbouring float values are 128 seconds apart.
    fix.timestamp = timestamp;
}

void DeliverFailure()
{
    if (s_Location.updating)
        s_Location.status = kFailed;
}
} // namespace LocationService

InternetReachability ReachabilityFromFlags(unsigned flags)
{
    const bool reachable = (flags & kReachable) != 0;
    const bool viaCarrier = (flags & kViaCarrierNetwork) != 0;
    const bool connectionRequired = (flags & kConnectionRequired) != 0;
    // A carrier link counts even when a connection is still required: 0x40006 gives the carrier
    // answer, 0x6 gives not reachable, and 0x2 gives the local network.
    if (reachable && (viaCarrier || !connectionRequired))
        return viaCarrier ? kReachableThroughCarrierNetwork : kReachableThroughLocalNetwork;
    return kNotReachable;
}

InternetReachability GetInternetReachability()
{
    return ReachabilityFromFlags(PlatformReachabilityFlags());
}
} // namespace iphone
