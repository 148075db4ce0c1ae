/*
 * Gives the network tests a live manager, scene objects with a network view, and raw transport
 * peers to play the other end. Class registration happens once per process, while each test gets
 * its own manager, whose outgoing messages are recorded through an observer. Nothing advances the
 * manager in the background: the waiting helpers all go through PumpUntil, which calls
 * NetworkUpdate between checks. A test that waits in another way would stall the manager's side of
 * the link.
 */
#include "tests/Network/NetworkTestSupport.h"

#include "Platform/Network/TransportMessageIDs.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Network/NetworkRegistration.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transform/Transform.h"

#include <chrono>
#include <thread>

namespace NetworkTest
{
namespace
{
void EnsureClassesRegistered()
{
    // A function-local static runs its initialiser once, so later tests skip it. The classes are
    // registered before InitializeAllClasses, and the message identifiers are set up before the
    // handlers; keep that order when adding a class.
    static const bool s_Registered = []
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterTransformClasses();
        RegisterNetworkClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        ManagerContext::InitializeClasses();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();
        return true;
    }();
    (void)s_Registered;
}
} // namespace

NetworkViewID SceneViewID(uint32_t id)
{
    NetworkViewID viewID;
    viewID.SetSceneID(id);
    return viewID;
}

TestView::TestView(const NetworkViewID& id, bool active)
{
    gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    gameObject->AddComponent(*transform);
    view = static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView)));
    // The view joins an object that already has its transform, so Reset has one to observe.
    gameObject->AddComponent(*view);
    view->Reset(); // observes the transform
    // The ID is in place before the view awakes and before the object can become active.
    view->SetViewID(id);
    view->AwakeFromLoad(kDefaultAwakeFromLoad);
    if (active)
        gameObject->Activate();
}

TestView::~TestView()
{
    // Only the game object is handed over, as the transform and view are its components; none of
    // the three pointers may be used afterwards.
    DestroyObjectHighLevel(gameObject);
}

void ManagerTest::SetUp()
{
    // Must come first, since Produce needs the classes registered.
    EnsureClassesRegistered();
    m_Manager = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager)));
    ASSERT_NE(m_Manager, nullptr);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, m_Manager);
    TransportSettings settings;
    // Two seconds keeps the tests that wait for an unanswered or lost link short.
    settings.timeoutMilliseconds = 2000;
    m_Manager->GetPeer().SetSettings(settings);
    m_Manager->SetMessageObserver(
        [this](const MessageIdentifier& message, int argument) {
            m_Messages.push_back({message.messageName, argument});
        });
}

void ManagerTest::TearDown()
{
    // The observer captures this fixture, so it is removed before the manager is destroyed and
    // nothing sent during destruction is recorded.
    m_Manager->SetMessageObserver(nullptr);
    DestroySingleObject(m_Manager);
}

// The limit counts rounds of at least one millisecond each, so slow updates stretch the real time
// beyond it. The condition is checked after an update, and a limit of zero returns false without
// checking it.
bool ManagerTest::PumpUntil(const std::function<bool()>& done, int maximumMilliseconds)
{
    for (int waited = 0; waited < maximumMilliseconds; ++waited)
    {
        m_Manager->NetworkUpdate();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool ManagerTest::PumpUntilMessage(const char* name, int maximumMilliseconds)
{
    // Counting from here means that a message recorded earlier does not end the wait.
    const int before = CountMessages(name);
    return PumpUntil([&] { return CountMessages(name) > before; }, maximumMilliseconds);
}

int ManagerTest::CountMessages(const char* name) const
{
    int count = 0;
    for (const SentMessage& message : m_Messages)
        count += message.name == name ? 1 : 0;
    return count;
}

int ManagerTest::LastArgument(const char* name) const
{
    // Zero is also the answer when the message was never sent, so pair this with CountMessages
    // where that matters.
    int argument = 0;
    for (const SentMessage& message : m_Messages)
        if (message.name == name)
            argument = message.argument;
    return argument;
}

void ManagerTest::StartRawPeer(TransportPeer& peer, unsigned connections)
{
    TransportSettings settings;
    settings.timeoutMilliseconds = 2000;
    peer.SetSettings(settings);
    // No fixed port is asked for; tests read the one in use from GetInternalID. A failed assertion
    // returns from this helper only, not from the calling test.
    ASSERT_EQ(peer.Startup(connections, 0, "127.0.0.1"), StartupResult::Started);
}

bool ManagerTest::RawConnect(TransportPeer& peer, uint16_t port, const std::string& password)
{
    if (peer.Connect("127.0.0.1", port, password) != ConnectResult::Started)
        return false;
    TransportPacket packet;
    // Pumping also runs the manager, which has to answer for the connection to be accepted. Other
    // packets that arrive before the acceptance are dropped.
    return PumpUntil(
        [&]
        {
            while (peer.Receive(packet))
                if (packet.isReport && packet.data[0] == kIDConnectionRequestAccepted)
                    return true;
            return false;
        });
}

bool ManagerTest::RawReceive(TransportPeer& peer, uint8_t id, TransportPacket& out, int maximumMilliseconds)
{
    return PumpUntil(
        [&]
        {
            // Packets with another first byte are discarded for good, so wait for messages in the
            // order they arrive. After a failure, out may hold the last packet that did not match.
            while (peer.Receive(out))
                if (!out.data.empty() && out.data[0] == id)
                    return true;
            return false;
        },
        maximumMilliseconds);
}
} // namespace NetworkTest
