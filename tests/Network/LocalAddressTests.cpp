// Which IPv4 addresses count as public: loopback and the private and link-local blocks do not, without
// the first and last address of each block.
#include "Runtime/Network/NetworkPing.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

TEST(LocalAddresses, PrivateRangesExcludeTheirFirstAndLastAddress)
{
    struct Case
    {
        const char* address;
        bool isPublic;
    };
    const Case cases[] = {
        {"127.0.0.1", false},    {"10.0.0.1", false},       {"10.255.255.254", false}, {"10.0.0.0", true},
        {"169.254.3.4", false},  {"172.16.0.1", false},     {"172.31.255.254", false}, {"172.32.0.1", true},
        {"192.168.1.20", false}, {"192.168.255.255", true}, {"203.0.113.5", true},     {"8.8.8.8", true},
    };
    for (const Case& c : cases)
    {
        in_addr address{};
        ASSERT_NE(inet_aton(c.address, &address), 0) << c.address;
        EXPECT_EQ(CompareToPrivateRange(address.s_addr), c.isPublic) << c.address;
    }
}
