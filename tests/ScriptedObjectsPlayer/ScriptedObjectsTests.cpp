// plovex plays the bundle of tests/ScriptedObjectsPlayer/objects.json: the probe script creates and finds
// objects by name, path and tag, looks up and adds components, sends messages, invokes later, destroys
// with a delay and instantiates a prefab, logging one line per result. The transform poses it logs are
// replayed here with the engine's own transforms and must agree.
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Transform/TransformTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
// Enough frames of 1/30 s for the quarter-second invoke and the 0.2 s destroy.
constexpr int kFrames = 20;

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = RunPlovex(QUELT_BUNDLE, kFrames);
    return run;
}

std::vector<std::string> ProbeLines()
{
    return MarkedLines(PlayedOnce().output, "objects: ");
}

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Each expected line must be present, in the given order.
void ExpectInOrder(const std::vector<std::string>& expected)
{
    const ProcessResult& run = PlayedOnce();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = ProbeLines();
    size_t from = 0;
    for (const std::string& line : expected)
    {
        auto at = std::find(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end(), line);
        ASSERT_NE(at, lines.end()) << "missing or out of order: \"" << line << "\"\n" << run.output;
        from = static_cast<size_t>(at - lines.begin()) + 1;
    }
}

// The number after `prefix` in the first line that starts with it, or -1.
int NumberAfter(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return std::atoi(line.c_str() + prefix.size());
    return -1;
}
} // namespace

TEST(ScriptedObjects, ObjectsAreCreatedAndFoundByNameAndPath)
{
    ExpectInOrder({"made found=True transform=True", "unnamed name=New Game Object", "path Root/Child=Child",
                   "missing is null=True", "inactive is null=True", "relative Child/Grand=Grand childCount=2",
                   "child out of bounds=QueltException: Transform child out of bounds",
                   "camera text=Main Camera (QueltEngine.Camera)"});
}

TEST(ScriptedObjects, TagsFindCompareAndRefuseUndefinedNames)
{
    ExpectInOrder({"hero by tag=Hero", "enemies=Enemy One;Enemy Two;", "finish count=0",
                   "undefined tag=QueltException: Tag: Nope is not defined!",
                   "retagged tag=Enemy compare=True transform compare=True enemies=3",
                   "odd tag=QueltException: GameObject has undefined tag!", "layer=9", "isStatic=False",
                   "old animation calls raise=nothing"});
    // Layers outside 0..31, negative ones too, are refused with the engine's message.
    const std::string& output = PlayedOnce().output;
    const std::string refusal =
        "A game object can only be in one layer. The layer needs to be in the range [0...32]";
    const size_t first = output.find(refusal);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_NE(output.find(refusal, first + 1), std::string::npos) << output;
    // The two old animation calls only say what to use instead.
    EXPECT_NE(output.find("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();"),
              std::string::npos);
    EXPECT_NE(output.find("gameObject.PlayAnimation(); is not supported anymore."), std::string::npos);
}

TEST(ScriptedObjects, ComponentsAreFoundByTypeInterfaceAndNameAndInChildren)
{
    ExpectInOrder(
        {"by type=root", "by interface=root", "by name=root", "transform shortcut=True rigidbody null=True",
         "in children=child",
         "all in children active=root;child;grand;deep; with inactive=root;child;grand;dormant;deep;"});
}

TEST(ScriptedObjects, AddComponentAddsTheRequiredComponentsFirst)
{
    ExpectInOrder({"required added=True components=Transform;Partner;NeedsPartner;",
                   "rigidbody shortcut=True components=Transform;Rigidbody;", "added by name=True"});
}

TEST(ScriptedObjects, MessagesReachTheirReceiversAndAThrowingReceiverIsLogged)
{
    // SendMessage stays on the game object; BroadcastMessage skips the inactive Dormant but reaches its
    // active child; SendMessageUpwards goes from the grandchild to the root.
    ExpectInOrder({"hear root send", "hear root broadcast", "hear child broadcast", "hear grand broadcast",
                   "hear deep broadcast", "hear grand upwards", "hear child upwards", "hear root upwards",
                   "listener heard Boom", "send to destroyed=NullReferenceException:", "messages done"});
    const std::vector<std::string> lines = ProbeLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "hear dormant broadcast"), 0);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("hear ", 0) == 0; }),
              8);
    // A missing receiver is not an error; a throwing one is logged and the next component still hears.
    const std::string& output = PlayedOnce().output;
    EXPECT_NE(output.find("InvalidOperationException: boom from root"), std::string::npos) << output;
    EXPECT_EQ(output.find("Nobody"), std::string::npos) << output;
}

TEST(ScriptedObjects, InvokeRunsLaterRepeatsUntilCancelledAndRefusesTinyRates)
{
    ExpectInOrder({"invoking Later=True any=True",
                   "bad rate=QueltException: Invoke repeat rate has to be larger than 0.00001F)",
                   "listener invoking after cancel=False", "after cancel Tick=False Later=True"});
    const std::vector<std::string> lines = ProbeLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Tick ", 0) == 0; }),
              3);
    EXPECT_EQ(IndexOf(lines, "listener Never ran"), lines.size());
    // Three ticks 0.05 s apart, the first at once (delayed calls run after the fixed steps, Update and
    // LateUpdate, so two may fall in one frame of 1/30 s); the quarter-second call after them, once.
    const int firstTick = NumberAfter(lines, "Tick 1 at frame ");
    const int thirdTick = NumberAfter(lines, "Tick 3 at frame ");
    EXPECT_EQ(firstTick, 0);
    EXPECT_GE(thirdTick, 1);
    EXPECT_LE(thirdTick, 3);
    const int later = NumberAfter(lines, "Later at frame ");
    EXPECT_GE(later, 8);
    EXPECT_LE(later, 10);
    EXPECT_NE(IndexOf(lines, "Later at frame " + std::to_string(later) + " ticks=3"), lines.size());
}

TEST(ScriptedObjects, DestroyWaitsForItsDelay)
{
    ExpectInOrder({"destroyed quick still there this frame=True", "quick gone by frame 1=True"});
    // 0.2 s at 1/30 s a frame: gone after the sixth frame, not before.
    const int gone = NumberAfter(ProbeLines(), "Doomed gone at frame ");
    EXPECT_GE(gone, 7);
    EXPECT_LE(gone, 9);
}

TEST(ScriptedObjects, InstantiateRemapsReferencesIntoTheClone)
{
    ExpectInOrder({"clone name=PrefabRoot(Clone) child=PrefabChild",
                   "clone partner is clone child=True is prefab child=False",
                   "clone self is clone=True note kept=True note=PrefabShape",
                   "prefab untouched=True prefab name=PrefabRoot", "placed at=4,5,6 child at=4,6,6",
                   "instantiate null=ArgumentException: The object to instantiate is null."});
}

TEST(ScriptedObjects, TransformEdgeCasesFromScript)
{
    // Up parallel to the view: the shortest rotation from +z; looking at itself or turning about a
    // zero axis changes nothing; a stored rotation is normalised; a cycle or the transform itself is
    // refused as parent; DetachChildren keeps world positions.
    ExpectInOrder({"look along up forward=0,1,0", "look at itself and zero axis unchanged=True",
                   "rotation of length 2 stored=0,0,0,1", "translate relative to null=1,0,0",
                   "parent cycle refused=True self refused=True",
                   "is child of self=True of holder=True holder of held=False null=NullReferenceException:",
                   "leaf enumerates=0 first child=QueltException: Transform child out of bounds",
                   "detached childCount=0 held at=13,0,0 root=True",
                   "destroyed text=null transform=NullReferenceException:"});
}

// ---- transforms from script against the engine's transforms ----

namespace
{
struct LoggedPose
{
    Vector3f position, localPosition;
    Quaternionf rotation, localRotation;
};

std::map<std::string, LoggedPose> LoggedPoses()
{
    std::map<std::string, LoggedPose> poses;
    for (const std::string& line : ProbeLines())
    {
        if (line.rfind("pose ", 0) != 0)
            continue;
        const size_t p = line.find(" p=");
        LoggedPose pose;
        const std::string values = line.substr(p);
        const int read = std::sscanf(
            values.c_str(), " p=%f,%f,%f r=%f,%f,%f,%f lp=%f,%f,%f lr=%f,%f,%f,%f", &pose.position.x,
            &pose.position.y, &pose.position.z, &pose.rotation.x, &pose.rotation.y, &pose.rotation.z,
            &pose.rotation.w, &pose.localPosition.x, &pose.localPosition.y, &pose.localPosition.z,
            &pose.localRotation.x, &pose.localRotation.y, &pose.localRotation.z, &pose.localRotation.w);
        EXPECT_EQ(read, 14) << line;
        poses[line.substr(5, p - 5)] = pose;
    }
    return poses;
}

constexpr float kDegrees = 0.0174532924f;
} // namespace

using ScriptedTransforms = TransformScene;

TEST_F(ScriptedTransforms, TranslateRotateLookAtAndParentingAgreeWithTheEngineTransform)
{
    const std::map<std::string, LoggedPose> logged = LoggedPoses();
    Transform& base = Make("Base", nullptr, false);
    base.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.25881904f, 0, 0.9659258f), Vector3f(2, 2, 2));
    Transform& mover = Make("Mover", &base, false);
    mover.SetLocalPosition(Vector3f(0, 0, 1));

    int compared = 0;
    auto check = [&](const std::string& op)
    {
        auto it = logged.find(op);
        ASSERT_NE(it, logged.end()) << op << "\n" << PlayedOnce().output;
        SCOPED_TRACE(op);
        ExpectNear(it->second.position, mover.GetPosition());
        ExpectSameRotation(it->second.rotation, mover.GetRotation());
        ExpectNear(it->second.localPosition, mover.GetLocalPosition());
        ExpectSameRotation(it->second.localRotation, mover.GetLocalRotation());
        ++compared;
    };
    check("start");
    mover.SetPosition(mover.GetPosition() + mover.TransformDirection(Vector3f(1, 0, 0)));
    check("translate local");
    mover.SetPosition(mover.GetPosition() + Vector3f(0, 1, 0));
    check("translate global");
    mover.SetLocalRotationSafe(mover.GetLocalRotation() * EulerToQuaternion(Vector3f(0, 90, 0) * kDegrees));
    check("rotate local");
    mover.RotateAroundSafe(Vector3f(1, 0, 0), 45 * kDegrees);
    check("rotate axis global");
    const Quaternionf turn = AxisAngleToQuaternion(Vector3f::yAxis, 90 * kDegrees);
    mover.SetPosition(turn * mover.GetPosition());
    mover.RotateAroundSafe(Vector3f::yAxis, 90 * kDegrees);
    check("rotate around");
    Quaternionf look;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(5, 0, 5) - mover.GetPosition(), Vector3f::yAxis, &look));
    mover.SetRotationSafe(look);
    check("look at");
    mover.SetParent(nullptr);
    check("unparented");
    mover.SetParent(&base);
    check("reparented");
    EXPECT_EQ(compared, 9);
}
