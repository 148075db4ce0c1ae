// The network manager's tests: the class registry once per process, a manager in slot 15 for one
// test, and the messages it sends to scripts recorded in order. A bare transport peer plays the other
// side, honest or not, over 127.0.0.1. Waits are bounded loops; nothing depends on how long they take.
#pragma once
#include "Platform/Network/TransportPeer.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class NetworkView;
class Transform;
namespace Quelt
{
class GameObject;
}

namespace NetworkTest
{
NetworkViewID SceneViewID(uint32_t id);

// A game object with a transform and a network view of `id` (observing the transform), awakened. An
// inactive one never joins the manager's lists of views in the game, as a prefab asset's or an inactive
// object's views do not.
struct TestView
{
    Quelt::GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    NetworkView* view = nullptr;

    explicit TestView(const NetworkViewID& id, bool active = true);
    ~TestView();
    TestView(const TestView&) = delete;
    TestView& operator=(const TestView&) = delete;
};

struct SentMessage
{
    std::string name;
    int argument;
};

class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the manager's update until `done` holds (or a bound passes); false when it never did.
    bool PumpUntil(const std::function<bool()>& done, int maximumMilliseconds = 8000);
    bool PumpUntilMessage(const char* name, int maximumMilliseconds = 8000);
    // How many messages of that script method were sent; the argument of the last one.
    int CountMessages(const char* name) const;
    int LastArgument(const char* name) const;

    // A bare peer as the other side; connected to the manager's server when `join` is set.
    void StartRawPeer(TransportPeer& peer, unsigned connections = 2);
    bool RawConnect(TransportPeer& peer, uint16_t port, const std::string& password = "");
    bool RawReceive(TransportPeer& peer, uint8_t id, TransportPacket& out, int maximumMilliseconds = 8000);

    NetworkManager* m_Manager = nullptr;
    std::vector<SentMessage> m_Messages;
};
} // namespace NetworkTest
