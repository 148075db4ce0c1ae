// The engine's table of callbacks that destroy. Native code that calls a script and then touches its
// own object again must survive the script destroying that object, its component or what the engine is
// walking. plovex plays tests/ScriptedPlayer/destroy.json once with every case of the table below: for
// each case the script (Fixtures/DestroyInCallbacks.cs) builds a rig whose Destroyer destroys, the first
// time it hears the callback, in one of the forms (object, component, walked, later, deactivate; see
// the script's header). Under the asan preset the run is checked by the sanitizers: no report, exit 0,
// every case's "called" line, and the player still framing afterwards.
//
// Every callback the engine sends to scripts has a row in kCallbacks, played in every form. A new
// callback adds its row here in one line; when no rig of the script knows it yet, it adds a Destroyer
// subclass with the callback and a case in DestroyDriver.Build there.
#include "Platform/Network/BitStream.h"
#include "Platform/Network/TransportMessageIDs.h"
#include "Platform/Network/TransportPeer.h"
#include "PlovexRun.h"
#include "tests/Support/LoopbackWebServer.h"
#include "tests/Support/ReportedPort.h"
#include "tests/Support/TextSearch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const kCallbacks[] = {
    // life cycle
    "Awake",
    "Awake.activate",
    "OnEnable",
    "OnEnable.activate",
    "OnValidate",
    "Start",
    "Update",
    "FixedUpdate",
    "LateUpdate",
    "OnDisable",
    "OnDisable.enabled",
    "OnDestroy",
    // messages, delayed calls and coroutines resuming
    "SendMessage",
    "BroadcastMessage",
    "SendMessageUpwards",
    "Invoke",
    "Coroutine",
    "Coroutine.seconds",
    "Coroutine.fixed",
    "Coroutine.endOfFrame",
    // coroutines the engine resumes from its own waits: a web request (the test's server), an on-screen
    // keyboard, an additive level load and a bundle's background load
    "Coroutine.www",
    "Coroutine.keyboard",
    "Coroutine.asyncLoad",
    "Coroutine.bundleRequest",
    // the engine's log callback, at a line it logs while walking a game object for a message
    "LogCallback",
    // visibility (moved away, renderer disabled, game object deactivated, particles gone, skinned)
    "OnBecameVisible",
    "OnBecameInvisible",
    "OnBecameInvisible.disabled",
    "OnBecameInvisible.deactivated",
    "OnBecameInvisible.particles",
    "OnBecameVisible.skinned",
    "OnBecameInvisible.skinned",
    "OnWillRenderObject",
    // cameras and rendering, GUI
    "OnPreCull",
    "OnPreRender",
    "OnPostRender",
    "OnRenderObject",
    "OnRenderImage",
    "OnGUI",
    // drawing paths that call scripts mid-draw: renders into a cubemap and a cube render texture (the
    // target destroyed), into a render texture, of a mesh queued by Graphics.DrawMesh (the mesh
    // destroyed), and a projector's cull inside the render loop (its material, a later one or the projector
    // destroyed)
    "OnPreCull.cubemap",
    "OnPreRender.cubemap",
    "OnPostRender.cubemap",
    "OnPreCull.cubeTexture",
    "OnPreRender.cubeTexture",
    "OnPostRender.cubeTexture",
    "OnRenderImage.cubeTexture",
    "OnBecameVisible.cubeTexture",
    "OnWillRenderObject.cubeTexture",
    "OnRenderObject.cubeTexture",
    "OnPreRender.renderTexture",
    "OnPostRender.renderTexture",
    "OnPreRender.drawMesh",
    "OnBecameVisible.projector",
    "OnBecameVisible.projectorDrawsAfter",
    "OnBecameVisible.projectorItself",
    // physics
    "OnCollisionEnter",
    "OnCollisionStay",
    "OnCollisionExit",
    "OnTriggerEnter",
    "OnTriggerStay",
    "OnTriggerExit",
    "OnParticleCollision",
    "OnControllerColliderHit",
    "OnJointBreak",
    // animation events
    "AnimationEvent",
    // sent to everyone: level loads, pause, quit
    "OnLevelWasLoaded",
    "OnApplicationPause",
    "OnApplicationQuit",
    // a full-screen movie's pause, sent from within the script's call that plays it, and its resume
    // when the movie has played
    "OnApplicationPause.movie",
    "OnApplicationPause.movieEnd",
    // network messages (sent to everyone; this player hosts and stops a game, a peer of the test
    // process joins and leaves it, then this player fails to join a full game and joins and leaves one)
    "OnServerInitialized",
    "OnDisconnectedFromServer",
    "OnPlayerConnected",
    "OnPlayerDisconnected",
    "OnFailedToConnect",
    "OnConnectedToServer",
    // a view's observed script writing its state while the test process's peer is joined
    "OnSerializeNetworkView",
    // a call by name to all, run on the hosting player; one arriving from the test process's peer
    "RPC",
    "RPC.remote",
    // the copy the hosting player's own Network.Instantiate makes
    "OnNetworkInstantiate",
    // the master server's events (a registration refused at once)
    "OnMasterServerEvent",
    // the master server's connection: refused at once, then taken by this player's game server and ended
    "OnFailedToConnectToMasterServer",
    "OnDisconnectedFromMasterServer",
    // a message from the host page (destroy-input.txt's page records, one per form)
    "PageMessage",
    // the pointer's messages (destroy-input.txt's touches from frame 28 on)
    "OnPointerArrive",
    "OnPointerStay",
    "OnPointerLeave",
    "OnPointerPress",
    "OnPointerHeld",
    "OnPointerRelease",
};

const char* const kForms[] = {"object", "component", "walked", "later", "deactivate"};

// Only a bound on a hung run: the script quits the player itself once the network cases, which come after
// the pause (frames 16 and 17 of destroy-input.txt), the level load at frame 22, the last logged frame
// (Fixtures/DestroyInCallbacks.cs), the pointer's frames 28 to 58 and the movie after them, are done. They
// take as many frames as the peers below take to answer.
constexpr int kDestroyFrames = 20000;

std::vector<std::string> Cases()
{
    std::vector<std::string> cases;
    for (const char* callback : kCallbacks)
        for (const char* form : kForms)
            cases.push_back(std::string(callback) + "/" + form);
    return cases;
}

// The other peers of the player's network messages, on a thread of the test process while plovex
// plays; each step follows a line the player prints or a message it sends, never a time: a joiner that
// joins the game the player hosts once the player has printed its port ("destroy: hosting on port N"),
// calls "Boom" back when asked by "Echo", and leaves when the player calls "LeaveNow" on it; a full server
// that refuses every connection; and a taking server that answers the player's init request with a player
// ID and a view-ID batch. The player's waits for them have no time limit but the run's.
class DestroyRunPeers
{
public:
    DestroyRunPeers()
    {
        for (TransportPeer* peer : {&m_Full, &m_Taking, &m_Joiner})
            peer->Startup(4, 0, "127.0.0.1");
        m_Full.SetMaximumIncomingConnections(0);
        m_Taking.SetMaximumIncomingConnections(4);
        m_Thread = std::thread([this] { Run(); });
    }
    ~DestroyRunPeers()
    {
        m_Stop = true;
        m_Thread.join();
        for (TransportPeer* peer : {&m_Full, &m_Taking, &m_Joiner})
            peer->Shutdown(100);
    }
    // The servers' ports, held by them from their start-up to the end of the run.
    std::vector<std::string> Environment() const
    {
        return {"QUELT_DESTROY_FULL_PORT=" + std::to_string(m_Full.GetInternalID().port),
                "QUELT_DESTROY_TAKING_PORT=" + std::to_string(m_Taking.GetInternalID().port)};
    }
    // Every line the player prints, as it prints it; the run's end.
    void Read(const std::string& line) { m_HostPort.Read(line); }
    void RunEnded() { m_HostPort.End(); }
    bool JoinerLeft() const { return m_JoinerLeft; }
    bool TakingServerAnswered() const { return m_TakingAnswered; }

private:
    // The game's messages: a client's init request, and the server's reply to it.
    static constexpr uint8_t kClientInit = 131;
    static constexpr uint8_t kServerInit = 129;

    static bool HasText(const TransportPacket& packet, const std::string& text)
    {
        return std::search(packet.data.begin(), packet.data.end(), text.begin(), text.end()) !=
               packet.data.end();
    }

    // Calls "Boom" back with the parameters of the player's "Echo" (its view ID and mode, no values).
    void EchoBack(const TransportPacket& packet)
    {
        m_EchoCall = RPCParameters();
        if (!m_Joiner.HandleRPCPacket(packet.data.data(), packet.data.size(), packet.systemAddress).empty())
            return;
        BitStream in(m_EchoCall.input, (size_t(m_EchoCall.numberOfBitsOfData) + 7) / 8);
        BitStream parameters;
        for (uint32_t bit = 0; bit < m_EchoCall.numberOfBitsOfData; ++bit)
            parameters.WriteBit(in.ReadBit());
        m_Joiner.RPC("Boom", parameters, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                     packet.systemAddress, false, nullptr);
    }

    void Run()
    {
        // A failed attempt (the transport's own time-out) is made again, a few times.
        constexpr int kAttempts = 5;
        int attempts = 0;
        bool attempting = false;
        bool joined = false;
        const std::string kLeave = "LeaveNow";
        m_Joiner.RegisterRPC(kEcho, [this](const RPCParameters& call) { m_EchoCall = call; });
        TransportPacket packet;
        while (!m_Stop)
        {
            while (m_Full.Receive(packet))
            {
            }
            while (m_Taking.Receive(packet))
                if (!packet.isReport && !packet.data.empty() && packet.data[0] == kClientInit)
                {
                    BitStream reply;
                    reply.WriteUInt8(kServerInit);
                    reply.WriteUInt32(1);
                    reply.WriteUInt32(0);
                    reply.WriteUInt32(2);  // the player ID
                    reply.WriteUInt32(50); // the batch size
                    reply.WriteUInt32(1);  // one batch
                    reply.WriteUInt32(2);
                    m_TakingAnswered =
                        m_Taking.Send(reply, PacketPriority::High, PacketReliability::ReliableOrdered, 0,
                                      packet.systemAddress, false);
                }
            while (m_Joiner.Receive(packet))
            {
                if (packet.data.empty() || m_JoinerLeft)
                    continue;
                if (packet.isReport && packet.data[0] == kIDConnectionRequestAccepted)
                {
                    const uint8_t request[] = {kClientInit, 0, 0, 0, 1};
                    m_Joiner.Send(request, sizeof(request), PacketPriority::High,
                                  PacketReliability::ReliableOrdered, 0, packet.systemAddress, false);
                }
                else if (packet.isReport && packet.data[0] == kIDConnectionAttemptFailed)
                    attempting = false;
                else if (!packet.isReport && packet.data[0] == kServerInit)
                    joined = true;
                else if (joined && !packet.isReport && HasText(packet, kEcho))
                    EchoBack(packet);
                else if (joined && !packet.isReport &&
                         std::search(packet.data.begin(), packet.data.end(), kLeave.begin(), kLeave.end()) !=
                             packet.data.end())
                {
                    m_Joiner.CloseConnection(packet.systemAddress, true);
                    m_JoinerLeft = true;
                }
            }
            // The player is hosting once it has printed its port.
            const int serverPort = m_HostPort.Port();
            if (serverPort != 0 && !joined && !attempting && attempts < kAttempts)
            {
                ++attempts;
                attempting =
                    m_Joiner.Connect("127.0.0.1", uint16_t(serverPort), "") == ConnectResult::Started;
            }
            // Polled: the transport offers no wait for its next packet.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ReportedPort m_HostPort{"destroy: hosting on port "};
    TransportPeer m_Full;
    TransportPeer m_Taking;
    TransportPeer m_Joiner;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_JoinerLeft{false};
    std::atomic<bool> m_TakingAnswered{false};
    RPCParameters m_EchoCall;
    const std::string kEcho = "Echo";
    std::thread m_Thread;
};

struct DestroyRun
{
    ProcessResult result;
    bool joinerLeft = false;
    bool takingServerAnswered = false;
};

const DestroyRun& PlayedRun()
{
    static const DestroyRun run = []
    {
        std::string list;
        for (const std::string& entry : Cases())
            list += (list.empty() ? "" : ",") + entry;
        DestroyRunPeers peers;
        // The web requests' server: a plain body, and the data builder's asset bundle as a stream.
        std::ifstream ships(QUELT_DESTROY_SHIPS_STREAM, std::ios::binary);
        LoopbackWebServer web({{"/plain", {'o', 'k'}},
                               {"/ships", std::vector<uint8_t>(std::istreambuf_iterator<char>(ships),
                                                               std::istreambuf_iterator<char>())}});
        std::vector<std::string> environment = peers.Environment();
        environment.push_back("QUELT_DESTROY_CASES=" + list);
        environment.push_back("QUELT_DESTROY_WEB_BASE=" + web.Base());
        environment.push_back("no_proxy=*");
        DestroyRun played;
        played.result = RunPlovex(QUELT_DESTROY_BUNDLE, kDestroyFrames, {"--input", QUELT_DESTROY_INPUT},
                                  environment, [&peers](const std::string& line) { peers.Read(line); });
        peers.RunEnded();
        played.joinerLeft = peers.JoinerLeft();
        played.takingServerAnswered = peers.TakingServerAnswered();
        return played;
    }();
    return run;
}

const ProcessResult& DestroyRun()
{
    return PlayedRun().result;
}

std::vector<std::string> Lines()
{
    return MarkedLines(DestroyRun().output, "destroy: ");
}

} // namespace

TEST(DestroyInCallbacks, EveryCallbackSurvivesEveryFormOfDestruction)
{
    const ProcessResult& run = DestroyRun();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error:"), std::string::npos) << run.output;
    // The engine's own scripts (the pointer's messages) go on past a destroyed receiver without throwing.
    EXPECT_EQ(run.output.find("NullReferenceException"), std::string::npos) << run.output;
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(HasLine(lines, "built " + std::to_string(Cases().size()))) << run.output;
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("no rig for ", 0) == 0; }))
        << run.output;
    for (const std::string& entry : Cases())
    {
        EXPECT_TRUE(HasLine(lines, entry + " called")) << entry;
        EXPECT_TRUE(HasLine(lines, entry + " returned")) << entry;
    }
    // The frames after the level load still ran.
    EXPECT_TRUE(HasLine(lines, "frame 26")) << run.output;
    // The test's peers played their part: the joiner had its reply, the taking server its request.
    EXPECT_TRUE(PlayedRun().joinerLeft);
    EXPECT_TRUE(PlayedRun().takingServerAnswered);
}

TEST(DestroyInCallbacks, MessagesGoOnToTheReceiversAfterTheOneThatDestroyedItself)
{
    const std::vector<std::string> lines = Lines();
    // Child A of Root destroys itself when it hears the broadcast: B and C, after it, still hear it.
    for (const char* label : {"Root", "A", "B", "C"})
        EXPECT_TRUE(HasLine(lines, std::string("BroadcastMessage/object heard ") + label)) << label;
    // A destroyed component makes the message skip none after it; a destroyed game object ends it.
    EXPECT_TRUE(HasLine(lines, "SendMessage/component heard bystander"));
    EXPECT_FALSE(HasLine(lines, "SendMessage/object heard bystander"));
    // Going up: the destroyer on the child destroying itself skips neither the child's listener after
    // it nor the parent.
    EXPECT_TRUE(HasLine(lines, "SendMessageUpwards/component heard Child"));
    EXPECT_TRUE(HasLine(lines, "SendMessageUpwards/component heard Parent"));
}

TEST(DestroyInCallbacks, AnImmediateDestructionFromTheLogCallbackWaitsForTheFramesDelayedStep)
{
    const std::vector<std::string> lines = Lines();
    for (const char* form : {"object", "component", "walked"})
    {
        const std::string entry = std::string("LogCallback/") + form;
        EXPECT_TRUE(HasLine(lines, entry + " whole after the line")) << entry;
        EXPECT_TRUE(HasLine(lines, entry + " gone by the next frames")) << entry;
    }
}

// A coroutine resumed from a request or a keyboard that stops its object's coroutines (cancelling the wait
// it was resumed from) and starts another that waits the same way: the new wait is resumed, not cancelled
// in the old one's place.
TEST(DestroyInCallbacks, AWaitStartedWhileTheResumedOneIsCancelledIsStillResumed)
{
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(HasLine(lines, "restart www resumed")) << DestroyRun().output;
    EXPECT_TRUE(HasLine(lines, "restart keyboard resumed")) << DestroyRun().output;
}

// A coroutine whose request or keyboard wait is cancelled never resumes: stopped with all its object's
// coroutines while it waits, or resumed once (the wait then cancels itself) and never again. A stop by
// name leaves a request wait alone. A stopped coroutine has no owner: a wait left behind by the stop
// would try to continue it and be refused with "Coroutine continue failure".
TEST(DestroyInCallbacks, ACancelledWaitNeverResumesItsCoroutine)
{
    const std::vector<std::string> lines = Lines();
    for (const char* wait : {"www", "keyboard"})
    {
        const std::string name = wait;
        EXPECT_FALSE(HasLine(lines, "stopped " + name + " resumed")) << name << "\n" << DestroyRun().output;
        EXPECT_TRUE(HasLine(lines, "once " + name + " resumed")) << name << "\n" << DestroyRun().output;
        EXPECT_FALSE(HasLine(lines, "once " + name + " resumed again")) << name;
    }
    EXPECT_TRUE(HasLine(lines, "by name www resumed")) << DestroyRun().output;
    EXPECT_EQ(DestroyRun().output.find("Coroutine continue failure"), std::string::npos)
        << DestroyRun().output;
}
