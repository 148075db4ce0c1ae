// The listening side's tokens on their own, on a clock of the test's: what a token is worth from
// which address and port and for how long (a period is 10 s).
#include "Platform/Network/ConnectionToken.h"

#include <gtest/gtest.h>

TEST(ConnectionToken, ATokenIsTakenOnlyFromItsAddressAndPortWithinItsLifetime)
{
    const uint64_t period = ConnectionTokens::kPeriodMilliseconds;
    const SystemAddress sender(0x7F000005u, 40000);
    struct Case
    {
        const char* what;
        SystemAddress from;
        uint64_t issuedAt, checkedAt;
        bool taken;
    };
    const Case cases[] = {
        {"at once", sender, 1000, 1000, true},
        {"late in the period it was given in", sender, 1000, period - 1, true},
        {"in the next period", sender, period - 1, 2 * period - 1, true},
        {"two periods on", sender, period - 1, 2 * period, false},
        {"long after, though nothing rotated the secret meanwhile", sender, 1000, 50 * period, false},
        {"from another port", SystemAddress(0x7F000005u, 40001), 1000, 1000, false},
        {"from another address", SystemAddress(0x7F000006u, 40000), 1000, 1000, false},
    };
    for (const Case& c : cases)
    {
        ConnectionTokens tokens;
        tokens.Start(0);
        const uint32_t token = tokens.Issue(sender, c.issuedAt);
        EXPECT_EQ(tokens.Check(c.from, token, c.checkedAt), c.taken) << c.what;
        // A token that is taken is taken again: ENet sends its request again until it is answered.
        EXPECT_EQ(tokens.Check(c.from, token, c.checkedAt), c.taken) << c.what;
    }

    // A new start (a restarted server) draws new secrets: the old tokens are worth nothing, and no two
    // starts give the same tokens.
    ConnectionTokens tokens;
    tokens.Start(0);
    const uint32_t before = tokens.Issue(sender, 0);
    tokens.Start(0);
    EXPECT_FALSE(tokens.Check(sender, before, 0));
    EXPECT_NE(tokens.Issue(sender, 0), before);
}
