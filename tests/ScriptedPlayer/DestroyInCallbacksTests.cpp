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
#include "PlovexRun.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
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
    // network messages (sent to everyone; this player hosts and stops a game)
    "OnServerInitialized",
    "OnDisconnectedFromServer",
    // a call by name to all, run on the hosting player
    "RPC",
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

// Past the pause (frames 16 and 17 of destroy-input.txt), the level load at frame 22, the last
// logged frame (Fixtures/DestroyInCallbacks.cs) and the pointer's frames 28 to 58.
constexpr int kFrames = 60;

std::vector<std::string> Cases()
{
    std::vector<std::string> cases;
    for (const char* callback : kCallbacks)
        for (const char* form : kForms)
            cases.push_back(std::string(callback) + "/" + form);
    return cases;
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = []
    {
        std::string list;
        for (const std::string& entry : Cases())
            list += (list.empty() ? "" : ",") + entry;
        return RunPlovex(QUELT_DESTROY_BUNDLE, kFrames, {"--input", QUELT_DESTROY_INPUT},
                         {"QUELT_DESTROY_CASES=" + list});
    }();
    return run;
}

std::vector<std::string> Lines()
{
    return MarkedLines(PlayedOnce().output, "destroy: ");
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
} // namespace

TEST(DestroyInCallbacks, EveryCallbackSurvivesEveryFormOfDestruction)
{
    const ProcessResult& run = PlayedOnce();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error:"), std::string::npos) << run.output;
    // The engine's own scripts (the pointer's messages) go on past a destroyed receiver without throwing.
    EXPECT_EQ(run.output.find("NullReferenceException"), std::string::npos) << run.output;
    const std::vector<std::string> lines = Lines();
    EXPECT_TRUE(Has(lines, "built " + std::to_string(Cases().size()))) << run.output;
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("no rig for ", 0) == 0; }))
        << run.output;
    for (const std::string& entry : Cases())
    {
        EXPECT_TRUE(Has(lines, entry + " called")) << entry;
        EXPECT_TRUE(Has(lines, entry + " returned")) << entry;
    }
    // The frames after the level load still ran.
    EXPECT_TRUE(Has(lines, "frame 26")) << run.output;
}

TEST(DestroyInCallbacks, MessagesGoOnToTheReceiversAfterTheOneThatDestroyedItself)
{
    const std::vector<std::string> lines = Lines();
    // Child A of Root destroys itself when it hears the broadcast: B and C, after it, still hear it.
    for (const char* label : {"Root", "A", "B", "C"})
        EXPECT_TRUE(Has(lines, std::string("BroadcastMessage/object heard ") + label)) << label;
    // A destroyed component makes the message skip none after it; a destroyed game object ends it.
    EXPECT_TRUE(Has(lines, "SendMessage/component heard bystander"));
    EXPECT_FALSE(Has(lines, "SendMessage/object heard bystander"));
    // Going up: the destroyer on the child destroying itself skips neither the child's listener after
    // it nor the parent.
    EXPECT_TRUE(Has(lines, "SendMessageUpwards/component heard Child"));
    EXPECT_TRUE(Has(lines, "SendMessageUpwards/component heard Parent"));
}
