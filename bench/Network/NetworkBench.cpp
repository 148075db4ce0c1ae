// State sending of the network manager over 127.0.0.1: 100 views of moving transforms (reliable delta)
// from a server to its clients, time per send pass (`pass_us`: packing and queueing on the server's
// thread; the transport's socket thread sends). BM_BareEnetSameBytes/N sends the same number of packets
// of the same size straight through ENet (one host, N connected peers) and flushes; the engine's
// benchmarks report their ratio to it as `x_bare`, measured in the same run. BM_ProvenEnetSameBytes/N
// is that pass with every datagram proven as between transport peers (LinkProof.h), alternating with
// bare ENet's in the same iterations: what the proof costs a pass (`proof_over_bare`) and a datagram
// (`proof_us_a_datagram`).
// - BM_SendPassOfMovingTransforms: the pass to 8 clients (the target: at most 1.5 times bare ENet).
// - BM_StateSync/N: the same pass to 1, 8 and 32 clients, showing how the server's cost grows:
//   `per_client_us` per client, `per_client_over_one` against one client.
// Outside the timing, both wait until the clients have received the pass (bare ENet services its
// hosts for it), so that each pass starts with nothing of the last one queued.
#include "Platform/Network/LinkProof.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Platform/Network/TransportPeer.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRegistration.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <enet/enet.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int kViews = 100;
constexpr int kTargetClients = 8;

// Bare ENet's time per pass by client count, and the engine's per-client time with one client.
std::map<int, double> s_BareSecondsPerPass;
double s_OneClientSecondsPerClient = 0.0;
size_t s_MessageSize = 0;

struct EngineScene
{
    NetworkManager* manager = nullptr;
    std::vector<std::unique_ptr<TransportPeer>> clients;
    std::vector<Transform*> transforms;
};

bool IsStateUpdate(const TransportPacket& packet)
{
    return !packet.isReport && packet.data.size() > 9 && packet.data[9] == NetworkManager::kMsgStateUpdate;
}

// Takes what the clients received until each has `expected` state updates: passes follow each other far
// faster than a send rate, and what one left queued would pile up without end. Answers false when they
// do not all arrive within a second; `firstBytes` gets the bytes of the first client's updates.
bool AwaitUpdates(EngineScene& scene, size_t expected, size_t* firstBytes = nullptr)
{
    std::vector<size_t> received(scene.clients.size(), 0);
    size_t bytes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;)
    {
        bool all = true;
        for (size_t i = 0; i < scene.clients.size(); ++i)
        {
            TransportPacket packet;
            while (scene.clients[i]->Receive(packet))
                if (IsStateUpdate(packet))
                {
                    ++received[i];
                    if (i == 0)
                        bytes += packet.data.size();
                }
            all = all && received[i] >= expected;
        }
        if (all)
            break;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    if (firstBytes)
        *firstBytes = bytes;
    return true;
}

// Takes what the clients receive until nothing has come for 20 ms (bounded).
void DrainUntilQuiet(EngineScene& scene)
{
    auto quietSince = std::chrono::steady_clock::now();
    for (int waited = 0; waited < 5000; ++waited)
    {
        for (auto& client : scene.clients)
        {
            TransportPacket packet;
            while (client->Receive(packet))
                quietSince = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(20))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void MoveAll(EngineScene& scene, float step)
{
    for (Transform* transform : scene.transforms)
        transform->SetLocalTRS(Vector3f(step, 0.5f * step, 1.0f), transform->GetLocalRotation(),
                               transform->GetLocalScale());
}

// Starts the server again with `count` clients, joined a few at a time (the transport bounds the
// half-open connections of one address); false when they did not all join. Bounded.
bool ConnectClients(EngineScene& scene, int count)
{
    scene.clients.clear();
    scene.manager->Disconnect(0, false);
    if (scene.manager->InitializeServer(count, 0, false) != 0)
        return false;
    const uint16_t port = uint16_t(scene.manager->GetPort());
    const uint8_t request[] = {NetworkManager::kMsgClientInit, 0, 0, 0, 1};
    for (int first = 0; first < count; first += int(TransportPeer::kHalfOpenPerAddress))
    {
        const int last = std::min(count, first + int(TransportPeer::kHalfOpenPerAddress));
        for (int i = first; i < last; ++i)
        {
            auto client = std::make_unique<TransportPeer>();
            client->Startup(1, 0, "127.0.0.1");
            client->Connect("127.0.0.1", port, "");
            scene.clients.push_back(std::move(client));
        }
        // Each client through the transport's and the manager's handshake.
        std::vector<bool> asked(size_t(last), false);
        for (int waited = 0; waited < 10000 && scene.manager->GetConnectionCount() < last; ++waited)
        {
            scene.manager->NetworkUpdate();
            for (int i = first; i < last; ++i)
            {
                TransportPacket packet;
                while (scene.clients[size_t(i)]->Receive(packet))
                    if (packet.isReport && packet.data[0] == kIDConnectionRequestAccepted &&
                        !asked[size_t(i)])
                        asked[size_t(i)] = scene.clients[size_t(i)]->Send(
                            request, sizeof(request), PacketPriority::High,
                            PacketReliability::ReliableOrdered, 0, packet.systemAddress, false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (scene.manager->GetConnectionCount() < last)
            return false;
    }
    // The initial full states (and updates to those that had them from the handshake's updates), then
    // one update of what each timed pass changes: its messages' size is what bare ENet sends.
    MoveAll(scene, 0.0f);
    scene.manager->SendStatesNow();
    DrainUntilQuiet(scene);
    MoveAll(scene, 0.5f);
    scene.manager->SendStatesNow();
    size_t bytes = 0;
    if (!AwaitUpdates(scene, size_t(kViews), &bytes))
        return false;
    if (s_MessageSize == 0)
        s_MessageSize = bytes / size_t(kViews);
    return true;
}

// The scene with `count` connected clients; null when they could not all connect.
EngineScene* Scene(int count)
{
    static EngineScene* s_Scene = []
    {
        static FILE* s_Null = std::fopen("/dev/null", "w");
        SetConsoleFile(s_Null);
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

        auto* scene = new EngineScene;
        scene->manager = static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager)));
        SetManagerPtrInContext(ManagerContext::kNetworkManager, scene->manager);
        for (int i = 0; i < kViews; ++i)
        {
            auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
            gameObject->Reset();
            auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
            transform->Reset();
            gameObject->AddComponent(*transform);
            auto* view = static_cast<NetworkView*>(Object::Produce(ClassID(NetworkView)));
            gameObject->AddComponent(*view);
            view->Reset();
            NetworkViewID id;
            id.SetSceneID(uint32_t(i + 1));
            view->SetViewID(id);
            view->AwakeFromLoad(kDefaultAwakeFromLoad);
            gameObject->Activate();
            scene->transforms.push_back(transform);
        }
        return scene;
    }();
    if (int(s_Scene->clients.size()) != count || s_Scene->manager->GetConnectionCount() != count)
        if (!ConnectClients(*s_Scene, count))
            return nullptr;
    return s_Scene;
}

// The size of one view's update message as the clients receive it (after the initial states).
size_t MessageSize()
{
    if (s_MessageSize == 0)
        Scene(kTargetClients);
    return s_MessageSize;
}

// Times send passes of the engine to `clients` clients; answers the seconds per pass (0 on failure).
double TimeSendPasses(benchmark::State& state, int clients)
{
    EngineScene* scene = Scene(clients);
    if (!scene)
    {
        state.SkipWithError("the clients did not all connect");
        return 0.0;
    }
    // Every pass moves every transform on, from one run of the loop to the next too.
    static float s_Step = 1.0f;
    double seconds = 0.0;
    int64_t passes = 0;
    for (auto _ : state)
    {
        s_Step += 0.01f;
        MoveAll(*scene, s_Step);
        const auto start = std::chrono::steady_clock::now();
        scene->manager->SendStatesNow();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++passes;
        state.PauseTiming();
        const bool delivered = AwaitUpdates(*scene, size_t(kViews));
        state.ResumeTiming();
        if (!delivered)
        {
            state.SkipWithError("the clients did not receive a pass's updates");
            return 0.0;
        }
    }
    const double perPass = passes > 0 ? seconds / double(passes) : 0.0;
    state.counters["pass_us"] = perPass * 1e6;
    if (s_BareSecondsPerPass[clients] > 0.0)
        state.counters["x_bare"] = perPass / s_BareSecondsPerPass[clients];
    return perPass;
}

void BM_SendPassOfMovingTransforms(benchmark::State& state)
{
    TimeSendPasses(state, kTargetClients);
}

void BM_StateSync(benchmark::State& state)
{
    const int clients = int(state.range(0));
    const double perPass = TimeSendPasses(state, clients);
    const double perClient = perPass / clients;
    if (clients == 1)
        s_OneClientSecondsPerClient = perClient;
    state.counters["per_client_us"] = perClient * 1e6;
    if (s_OneClientSecondsPerClient > 0.0)
        state.counters["per_client_over_one"] = perClient / s_OneClientSecondsPerClient;
}

// Bare ENet's hosts for the passes: one server and `clientCount` clients connected to it, every datagram
// proven (LinkProof.h, as between transport peers) or not.
class BareEnetHosts
{
public:
    BareEnetHosts(int clientCount, bool proven) : m_Proven(proven)
    {
        enet_initialize();
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        m_Hosts.push_back(enet_host_create(&address, size_t(clientCount), 3, 0, 0));
        enet_socket_get_address(m_Hosts[0]->socket, &m_Hosts[0]->address);
        ENetAddress target = m_Hosts[0]->address;
        enet_address_set_host_ip(&target, "127.0.0.1");
        if (proven)
            m_Proofs.push_back(std::make_unique<LinkProof>(m_Hosts[0]));
        for (int i = 0; i < clientCount; ++i)
        {
            m_Hosts.push_back(enet_host_create(nullptr, 1, 3, 0, 0));
            if (proven)
            {
                m_Proofs.push_back(std::make_unique<LinkProof>(m_Hosts.back()));
                m_Proofs.back()->Connect(target, 3, 0);
            }
            else
                enet_host_connect(m_Hosts.back(), &target, 3, 0);
        }
        ENetEvent event;
        for (int waited = 0; waited < 5000 && int(m_Peers.size()) < clientCount; ++waited)
        {
            while (Service(0, event) > 0)
                if (event.type == ENET_EVENT_TYPE_CONNECT)
                    m_Peers.push_back(event.peer);
            for (size_t i = 1; i < m_Hosts.size(); ++i)
                Service(i, event);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~BareEnetHosts()
    {
        m_Proofs.clear(); // before their hosts
        for (ENetHost* host : m_Hosts)
            enet_host_destroy(host);
    }
    bool Connected() const { return m_Peers.size() + 1 == m_Hosts.size(); }

    // One pass: the packets made, queued and flushed; answers the seconds it took and adds the datagrams
    // it sent to `datagrams`.
    double TimedPass(const std::vector<uint8_t>& bytes, uint64_t& datagrams)
    {
        const uint32_t sentBefore = m_Hosts[0]->totalSentPackets;
        const auto start = std::chrono::steady_clock::now();
        for (int view = 0; view < kViews; ++view)
            for (ENetPeer* peer : m_Peers)
                enet_peer_send(peer, 0,
                               enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        if (m_Proven)
            m_Proofs[0]->Flush();
        else
            enet_host_flush(m_Hosts[0]);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        datagrams += m_Hosts[0]->totalSentPackets - sentBefore;
        return seconds;
    }
    // Outside the pass, as the engine's socket threads do it: the pass delivered and acknowledged before
    // the next one, or the peers' queues grow without end and each flush spends its time walking what it
    // cannot send yet. False when it was not delivered.
    bool Deliver()
    {
        ENetEvent event;
        std::vector<int> received(m_Hosts.size(), 0);
        bool delivered = false;
        for (int round = 0; round < 100000 && !delivered; ++round)
        {
            Drain(0, event);
            delivered = true;
            for (size_t i = 1; i < m_Hosts.size(); ++i)
            {
                received[i] += Drain(i, event);
                delivered = delivered && received[i] >= kViews;
            }
        }
        Drain(0, event); // the clients' last acknowledgements
        return delivered;
    }

private:
    int Service(size_t host, ENetEvent& event)
    {
        return m_Proven ? m_Proofs[host]->Service(&event, 0) : enet_host_service(m_Hosts[host], &event, 0);
    }
    int Drain(size_t host, ENetEvent& event)
    {
        int received = 0;
        while (Service(host, event) > 0)
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
            {
                ++received;
                enet_packet_destroy(event.packet);
            }
        return received;
    }

    const bool m_Proven;
    std::vector<ENetHost*> m_Hosts; // the server first
    std::vector<std::unique_ptr<LinkProof>> m_Proofs;
    std::vector<ENetPeer*> m_Peers; // the server's, one a client
};

void BM_BareEnetSameBytes(benchmark::State& state)
{
    const int clientCount = int(state.range(0));
    const size_t size = MessageSize() + 1; // with the transport's frame byte
    if (size == 1)
    {
        state.SkipWithError("the engine's clients did not connect");
        return;
    }
    BareEnetHosts hosts(clientCount, false);
    if (!hosts.Connected())
    {
        state.SkipWithError("bare ENet peers did not connect");
        return;
    }
    const std::vector<uint8_t> bytes(size, 0x7F);
    double seconds = 0.0;
    int64_t passes = 0;
    uint64_t datagrams = 0;
    for (auto _ : state)
    {
        seconds += hosts.TimedPass(bytes, datagrams);
        ++passes;
        state.PauseTiming();
        const bool delivered = hosts.Deliver();
        state.ResumeTiming();
        if (!delivered)
        {
            state.SkipWithError("bare ENet did not deliver a pass");
            return;
        }
    }
    s_BareSecondsPerPass[clientCount] = passes > 0 ? seconds / double(passes) : 0.0;
    state.counters["pass_us"] = s_BareSecondsPerPass[clientCount] * 1e6;
    state.counters["bytes"] = double(size);
    state.counters["datagrams"] = passes > 0 ? double(datagrams) / double(passes) : 0.0;
}

// The same passes with every datagram proven, alternating with bare ENet's passes in the same
// iterations: the tag of each datagram sent in the timing, the check of each received outside it (about
// the same work: a copy and a short hash of the datagram). `proof_over_bare` the proven passes against
// the bare ones, `proof_us_a_datagram` what the proof adds to each datagram a pass sends.
void BM_ProvenEnetSameBytes(benchmark::State& state)
{
    const int clientCount = int(state.range(0));
    const size_t size = MessageSize() + 1;
    if (size == 1)
    {
        state.SkipWithError("the engine's clients did not connect");
        return;
    }
    BareEnetHosts bare(clientCount, false), proven(clientCount, true);
    if (!bare.Connected() || !proven.Connected())
    {
        state.SkipWithError("bare ENet peers did not connect");
        return;
    }
    const std::vector<uint8_t> bytes(size, 0x7F);
    double bareSeconds = 0.0, provenSeconds = 0.0;
    int64_t passes = 0;
    uint64_t bareDatagrams = 0, provenDatagrams = 0;
    for (auto _ : state)
    {
        // Each side goes first every other pass, so that neither has the warmer caches.
        const bool bareFirst = passes % 2 == 1;
        if (bareFirst)
        {
            state.PauseTiming();
            bareSeconds += bare.TimedPass(bytes, bareDatagrams);
            state.ResumeTiming();
        }
        provenSeconds += proven.TimedPass(bytes, provenDatagrams);
        state.PauseTiming();
        if (!bareFirst)
            bareSeconds += bare.TimedPass(bytes, bareDatagrams);
        const bool delivered = proven.Deliver() && bare.Deliver();
        state.ResumeTiming();
        ++passes;
        if (!delivered)
        {
            state.SkipWithError("bare ENet did not deliver a pass");
            return;
        }
    }
    if (passes == 0 || bareSeconds <= 0.0 || provenDatagrams == 0)
        return;
    state.counters["pass_us"] = provenSeconds / double(passes) * 1e6;
    state.counters["bare_pass_us"] = bareSeconds / double(passes) * 1e6;
    state.counters["datagrams"] = double(provenDatagrams) / double(passes);
    state.counters["proof_over_bare"] = provenSeconds / bareSeconds;
    state.counters["proof_us_a_datagram"] = (provenSeconds - bareSeconds) * 1e6 / double(provenDatagrams);
}
} // namespace

BENCHMARK(BM_BareEnetSameBytes)->Arg(1)->Arg(kTargetClients)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProvenEnetSameBytes)->Arg(1)->Arg(kTargetClients)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendPassOfMovingTransforms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateSync)->Arg(1)->Arg(kTargetClients)->Arg(32)->Unit(benchmark::kMicrosecond);
