// The connection test against a tester stand-in over 127.0.0.1: NAT types, the public-address test
// (reached back, not reached, not a server), hostile answers, the time-out and the hold of a failure.
// The tester's clock and this machine's public-address check are seams, so no test waits for seconds.
#include "Runtime/Network/ConnectionTester.h"
#include "tests/Network/ConnectionTesterStandIn.h"
#include "tests/Network/NetworkTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <string>
#include <vector>

using NetworkTest::ConnectionTesterStandIn;
using NetworkTest::ManagerTest;

class ConnectionTesterTest : public ManagerTest
{
protected:
    // The manager's tester pointed at the stand-in, with the seams set.
    ConnectionTester& UseStandIn(bool publicAddress)
    {
        m_Manager->SetConnTesterAddress(m_StandIn.Address());
        ConnectionTester& tester = *m_Manager->GetConnectionTester();
        TransportSettings settings;
        settings.timeoutMilliseconds = 2000;
        tester.GetPeer().SetSettings(settings);
        tester.SetClock([this] { return m_Now; });
        tester.SetPublicAddressCheck([publicAddress] { return publicAddress; });
        return tester;
    }

    // Polls as a script would each frame until the result is decided; the last answer.
    int PollUntilDecided(bool forceNAT)
    {
        int result = -1;
        PumpUntil(
            [&]
            {
                m_StandIn.Pump();
                result = m_Manager->TestConnection(forceNAT, false);
                return result != ConnectionTester::kNotDecided;
            });
        return result;
    }

    ConnectionTesterStandIn m_StandIn;
    double m_Now = 100.0;
};

TEST(ConnectionTesterResults, NatTypesMapToTheirResults)
{
    const struct
    {
        int natType;
        int result;
    } cases[] = {{1, 7}, {2, 8}, {3, 5}, {4, 6}, {0, -2}, {5, -2}, {9, -2}, {255, -2}};
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionTester::ResultFromNatType(c.natType), c.result) << c.natType;
}

TEST_F(ConnectionTesterTest, ANatTestAnswersNotDecidedUntilTheTesterSaysThenKeepsTheResult)
{
    UseStandIn(false);
    const int results[] = {7, 8, 5, 6};
    int natType = 1;
    for (int expected : results)
    {
        m_StandIn.natType = natType++;
        EXPECT_EQ(m_Manager->TestConnection(false, true), -1);
        EXPECT_EQ(m_Manager->TestConnection(false, false), -1); // a running test is not started again
        EXPECT_EQ(PollUntilDecided(false), expected);
        // Decided: answered again without a new test.
        const int requests = m_StandIn.natRequests;
        for (int frame = 0; frame < 20; ++frame)
        {
            m_Manager->NetworkUpdate();
            m_StandIn.Pump();
            EXPECT_EQ(m_Manager->TestConnection(false, false), expected);
        }
        EXPECT_EQ(m_StandIn.natRequests, requests);
    }
    EXPECT_EQ(m_StandIn.natRequests, 4);
}

TEST_F(ConnectionTesterTest, AnInvalidNatTypeFailsAndTheFailureIsHeldForElevenSeconds)
{
    LogCapture log;
    UseStandIn(false);
    m_StandIn.natType = 9;
    EXPECT_EQ(m_Manager->TestConnection(false, true), -1);
    EXPECT_EQ(PollUntilDecided(false), -2);
    EXPECT_TRUE(log.Contains("Connection Tester returned invalid NAT type."));
    m_Now += 10.0;
    EXPECT_EQ(m_Manager->TestConnection(false, true), -2); // still held
    m_Now += 1.5;
    m_StandIn.natType = 2;
    EXPECT_EQ(m_Manager->TestConnection(false, true), -1); // a new test starts
    EXPECT_EQ(PollUntilDecided(false), 8);
}

TEST_F(ConnectionTesterTest, APublicServerReachedBackPassesAndOneNotReachedDoesNot)
{
    ASSERT_EQ(m_Manager->InitializeServer(4, 0, false), 0);
    UseStandIn(true);
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    EXPECT_EQ(PollUntilDecided(false), 2);
    ASSERT_EQ(m_StandIn.requestedPorts.size(), 1u);
    EXPECT_EQ(m_StandIn.requestedPorts[0], m_Manager->GetPort());
    EXPECT_EQ(m_StandIn.natRequests, 0);
    EXPECT_EQ(m_Manager->GetConnectionCount(), 0); // the tester's connection made no player

    m_StandIn.reachBack = false;
    EXPECT_EQ(m_Manager->TestConnection(false, true), -1);
    EXPECT_EQ(PollUntilDecided(false), 3);
}

TEST_F(ConnectionTesterTest, APublicAddressWithoutAServerCannotBeTestedAndNatCanBeForced)
{
    UseStandIn(true);
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    EXPECT_EQ(PollUntilDecided(false), 4);
    EXPECT_TRUE(m_StandIn.requestedPorts.empty());

    m_StandIn.natType = 4;
    EXPECT_EQ(m_Manager->TestConnection(true, true), -1);
    EXPECT_EQ(PollUntilDecided(true), 6);
}

TEST_F(ConnectionTesterTest, HostileAnswersAreRefusedAndTheHonestOneCounts)
{
    LogCapture log;
    UseStandIn(false);
    m_StandIn.natAnswers = {{ConnectionTester::kMsgNatTypeResult}, // cut short
                            {14, 1},                               // only the transport reports 14
                            {ConnectionTester::kMsgTestPublicPort, 0, 0, 0, 1}, // not ours to take
                            {ConnectionTester::kMsgNatTypeResult, 3}};          // the answer
    EXPECT_EQ(m_Manager->TestConnection(false, true), -1);
    EXPECT_EQ(PollUntilDecided(false), 5);
    EXPECT_TRUE(log.Contains("refused a NAT type result")) << log.Messages().size();
    EXPECT_TRUE(log.Contains("which only the transport reports"));
}

TEST_F(ConnectionTesterTest, ATestWithoutAnAnswerTimesOutAndTheNextCallStartsAgain)
{
    LogCapture log;
    UseStandIn(false);
    m_StandIn.answerNatRequests = false;
    EXPECT_EQ(m_Manager->TestConnection(false, true), -1);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            m_StandIn.Pump();
            return m_StandIn.natRequests == 1;
        }));
    m_Now += 10.5;
    m_Manager->NetworkUpdate();
    EXPECT_TRUE(log.Contains("Timeout during connection test"));
    EXPECT_EQ(m_Manager->TestConnection(false, false), -2);
    // The time-out is only answered for its frame, not kept: then a call starts a new test.
    m_Manager->NetworkUpdate();
    m_StandIn.answerNatRequests = true;
    m_StandIn.natType = 1;
    EXPECT_EQ(m_Manager->TestConnection(false, false), -1);
    EXPECT_EQ(PollUntilDecided(false), 7);
}

TEST_F(ConnectionTesterTest, TheBuiltInEndpointIsNotResolvedAndTheTestFails)
{
    LogCapture log;
    EXPECT_EQ(m_Manager->TestConnection(true, true), -2);
    EXPECT_TRUE(log.Contains("Cannot resolve connection tester address"));
    EXPECT_TRUE(log.Contains("Failed to connect to connection tester during NAT test."));
    EXPECT_EQ(m_Manager->GetConnTesterAddress().port, ConnectionTester::kDefaultPort);
}
