// Local pose, transform type, hierarchy, change notification and consistency repair.
#include "tests/Transform/TransformTestSupport.h"
#include <cmath>
#include <limits>

namespace
{
// One row of the scale table: a local scale and the type value GetTransformType must report for
// it.
struct ScaleCase
{
    Vector3f scale;
    // A bit mask, not an ordinal. The rows with a negative or zero component expect 12, which is 8
    // + 4, the same pair of bits that the repair test spells kScaleNonUniform | kScaleNegative.
    int expectedType;
};

// Copies the child pointers in list order, so one vector comparison checks membership, count and
// sibling order together. A transform without children gives an empty vector.
std::vector<Transform*> ChildrenOf(Transform& transform)
{
    std::vector<Transform*> children;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        children.push_back(&transform.GetChild(i));
    return children;
}
} // namespace

using TransformHierarchy = TransformScene;

TEST_F(TransformHierarchy, ScaleWritesClassifyTheTransformType)
{
    // The rows cover the borders between types. A deviation of 0.00005 still counts as identity or
    // uniform, so 1.00005 gives 1 and 0.50005 gives 2. Equal components are not enough for
    // uniform: (-1, -1, -1) and (0, 0, 0) both give 12, as does a single zero component.
    const ScaleCase cases[] = {
        {Vector3f(1, 1, 1), 1},     {Vector3f(2, 2, 2), 2},  {Vector3f(1, 1.00005f, 1), 1},
        {Vector3f(-1, -1, -1), 12}, {Vector3f(0, 0, 0), 12}, {Vector3f(1, 2, 3), 4},
        {Vector3f(1, -2, 3), 12},   {Vector3f(1, 1, 0), 12}, {Vector3f(0.5f, 0.5f, 0.50005f), 2},
    };
    Transform& transform = Make("T");
    for (const ScaleCase& c : cases)
    {
        transform.SetLocalScale(c.scale);
        EXPECT_EQ(transform.GetTransformType(), c.expectedType)
            << c.scale.x << " " << c.scale.y << " " << c.scale.z;
        // Puts the type back to identity first. Without this, the type left by SetLocalScale would
        // satisfy the second check even if SetLocalTRS never classified the scale.
        transform.SetLocalTRS(Vector3f::zero, Quaternionf(), Vector3f::one);
        transform.SetLocalTRS(Vector3f::zero, Quaternionf(), c.scale);
        EXPECT_EQ(transform.GetTransformType(), c.expectedType);
    }
}

// Each change must send exactly one message per transform. Descendants get the root's mask with
// bit 1 (position) added, because turning or scaling an ancestor also moves what hangs below it: 2
// becomes 3 and 18 becomes 19, while 11 already contains the bit.
TEST_F(TransformHierarchy, ChangesReachTheGameObjectAndEveryDescendantWithPositionAdded)
{
    Transform& root = Make("T");
    Transform& child = Make("C", &root);
    Make("G", &child);

    struct Case
    {
        // The lambdas capture nothing, so they convert to a plain function pointer.
        void (*change)(Transform&);
        int rootMask;
        int descendantMask;
    };
    const Case cases[] = {
        {[](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, 1, 1},
        {[](Transform& t) { t.SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 0.5f)); }, 2, 3},
        {[](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, 11, 11},
        {[](Transform& t) { t.SetLocalEulerAngles(Vector3f(0, 45, 0)); }, 2, 3},
        // The animation system's bit is passed through unchanged.
        {[](Transform& t)
         { t.SendTransformChanged(Transform::kChangedByAnimation | Transform::kRotationChanged); },
         18, 19},
    };
    for (const Case& c : cases)
    {
        // Drops the messages of the previous case, and on the first pass any from building the
        // hierarchy, so the count of three belongs to this change alone.
        Log().clear();
        c.change(root);
        ASSERT_EQ(Log().size(), 3u);
        // Depth first, parent before children.
        EXPECT_EQ(Log()[0].gameObject, "T");
        EXPECT_EQ(Log()[1].gameObject, "C");
        EXPECT_EQ(Log()[2].gameObject, "G");
        EXPECT_EQ(Log()[0].mask, c.rootMask);
        EXPECT_EQ(Log()[1].mask, c.descendantMask);
        EXPECT_EQ(Log()[2].mask, c.descendantMask);
    }
}

// Fixes the interleaving of cache clearing and messages: each transform is cleared and notified
// before the walk goes down to its children. A handler that reads a descendant's cached matrix
// during the message can therefore still get the value from before the change.
TEST_F(TransformHierarchy, AnAncestorsHandlerStillSeesTheDescendantsCacheValid)
{
    Transform& root = Make("T");
    Transform& child = Make("C", &root);
    Matrix4x4f matrix;
    // Fills the caches so that there is a valid flag to lose. The matrix itself is not examined.
    child.CalculateTransformMatrix(matrix);
    root.CalculateTransformMatrix(matrix);
    // Both recorders watch the child, so the two log entries show the same flag at two moments of
    // one walk.
    RecorderOf(root)->m_Watched = &child;
    RecorderOf(child)->m_Watched = &child;

    root.SetLocalPosition(Vector3f(0, 1, 0));

    ASSERT_EQ(Log().size(), 2u);
    EXPECT_TRUE(Log()[0].watchedCacheValid);  // the root's handler runs before the child is cleared
    EXPECT_FALSE(Log()[1].watchedCacheValid); // each transform clears its flag before its own message
    EXPECT_FALSE(child.IsCacheValid());
}

TEST_F(TransformHierarchy, AGameObjectWithoutAHandlerGetsNoMessageButItsCacheIsCleared)
{
    // The last argument creates the object without a message handler, so its supported mask is 0.
    Transform& silent = Make("Silent", nullptr, false);
    Make("Listener", &silent);
    EXPECT_EQ(silent.CalculateSupportedMessages(), 0u);
    EXPECT_EQ(silent.GetChild(0).CalculateSupportedMessages(),
              static_cast<UInt32>(Quelt::kSupportsTransformChanged));

    Matrix4x4f matrix;
    silent.CalculateTransformMatrix(matrix);
    ASSERT_TRUE(silent.IsCacheValid());
    silent.SetLocalPosition(Vector3f(5, 0, 0));

    // Clearing the cache does not depend on having a handler, and a silent parent does not stop
    // the walk: the listener below it still receives mask 1.
    EXPECT_FALSE(silent.IsCacheValid());
    EXPECT_TRUE(MasksOf("Silent").empty());
    EXPECT_EQ(MasksOf("Listener"), std::vector<int>{1});
}

// A transform may not become its own father or the child of a direct or deeper descendant, since
// walks along the father chain would then never end. The refusal must come before any link, pose
// or message is touched.
TEST_F(TransformHierarchy, SetParentRefusesCyclesAndChangesNothing)
{
    Transform& root = Make("T");
    Transform& child = Make("C", &root);
    Transform& grandchild = Make("G", &child);
    root.SetLocalPosition(Vector3f(1, 0, 0));
    Log().clear();

    EXPECT_FALSE(root.SetParent(&child));
    EXPECT_FALSE(root.SetParent(&grandchild));
    EXPECT_FALSE(root.SetParent(&root));
    // With options 0 the refusal is the same, so the check does not depend on keeping the world
    // pose.
    EXPECT_FALSE(child.SetParent(&child, 0));

    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(child.GetParent(), &root);
    EXPECT_EQ(ChildrenOf(root), std::vector<Transform*>{&child});
    EXPECT_EQ(ChildrenOf(child), std::vector<Transform*>{&grandchild});
    ExpectNear(root.GetLocalPosition(), Vector3f(1, 0, 0));
    EXPECT_TRUE(Log().empty());
}

// Both fathers have uniform scale, so the world pose can be expressed exactly under the new one.
// The world scale is 2 * 1 = 2 under the first father, and under the second, with scale 3, the
// local scale must become 2/3.
TEST_F(TransformHierarchy, ReparentingWithWorldPoseKeptPreservesPositionRotationAndScale)
{
    Transform& first = Make("First");
    first.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::zAxis, 0.7f), Vector3f(2, 2, 2));
    Transform& second = Make("Second");
    second.SetLocalTRS(Vector3f(-4, 0, 1), AxisAngleToQuaternion(Vector3f::yAxis, -1.1f), Vector3f(3, 3, 3));
    Transform& moving = Make("Moving", &first);
    moving.SetLocalTRS(Vector3f(0.5f, -1, 2), AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.3f),
                       Vector3f(1, 1, 1));

    // The world values are copied before the move, because afterwards the same getters work
    // through the new father.
    const Vector3f position = moving.GetPosition();
    const Quaternionf rotation = moving.GetRotation();
    const Vector3f scale = moving.GetWorldScaleLossy();
    Log().clear();

    ASSERT_TRUE(moving.SetParent(&second));

    EXPECT_EQ(moving.GetParent(), &second);
    EXPECT_EQ(first.GetChildrenCount(), 0);
    EXPECT_EQ(ChildrenOf(second), std::vector<Transform*>{&moving});
    ExpectNear(moving.GetPosition(), position);
    ExpectSameRotation(moving.GetRotation(), rotation);
    ExpectNear(moving.GetWorldScaleLossy(), scale);
    ExpectNear(moving.GetLocalScale(), Vector3f(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f));
    // Rotation, position, scale on the way, then the parent change.
    EXPECT_EQ(MasksOf("Moving"), (std::vector<int>{2, 1, 11, 32}));
    // The world getters above ran after the move, so this also shows that they do not mark the
    // matrix cache as valid.
    EXPECT_FALSE(moving.IsCacheValid());
}

// With options 0 only the father link changes, so the world position follows the new father: 10 +
// 2 * 1 = 12.
TEST_F(TransformHierarchy, ReparentingWithoutOptionsKeepsTheLocalPose)
{
    Transform& father = Make("Father");
    father.SetLocalTRS(Vector3f(10, 0, 0), Quaternionf(), Vector3f(2, 2, 2));
    Transform& moving = Make("Moving");
    moving.SetLocalPosition(Vector3f(1, 0, 0));
    Log().clear();

    ASSERT_TRUE(moving.SetParent(&father, 0));

    ExpectNear(moving.GetLocalPosition(), Vector3f(1, 0, 0));
    ExpectNear(moving.GetPosition(), Vector3f(12, 0, 0));
    // One combined message instead of four: 43 is 32 for the parent change plus 11 for position,
    // rotation and scale.
    EXPECT_EQ(MasksOf("Moving"), std::vector<int>{43});

    // A null father detaches the transform and makes it a root, so its local position 1 is again
    // its world position.
    ASSERT_TRUE(moving.SetParent(nullptr, 0));
    EXPECT_EQ(moving.GetParent(), nullptr);
    EXPECT_EQ(father.GetChildrenCount(), 0);
    ExpectNear(moving.GetPosition(), Vector3f(1, 0, 0));
}

// The call is not skipped when the father is unchanged. The entry is taken out and appended again,
// so A, B, C becomes B, C, A, and code that relies on sibling order will notice.
TEST_F(TransformHierarchy, SettingTheCurrentFatherMovesTheTransformToTheEnd)
{
    Transform& father = Make("Father");
    Transform& a = Make("A", &father);
    Transform& b = Make("B", &father);
    Transform& c = Make("C", &father);

    ASSERT_TRUE(a.SetParent(&father));
    EXPECT_EQ(ChildrenOf(father), (std::vector<Transform*>{&b, &c, &a}));
}

// Only the father's list is edited, from A, B, C to A, B and then to B. The removed transforms
// still point at the father, so the two sides disagree until the caller relinks them.
TEST_F(TransformHierarchy, RemoveFromParentDropsTheEntryButKeepsTheFatherLink)
{
    Transform& father = Make("Father");
    Transform& a = Make("A", &father);
    Transform& b = Make("B", &father);
    Transform& c = Make("C", &father);

    c.RemoveFromParent(); // the last entry
    a.RemoveFromParent(); // an entry in the middle of the list
    EXPECT_EQ(ChildrenOf(father), std::vector<Transform*>{&b});
    EXPECT_EQ(a.GetParent(), &father);
    EXPECT_EQ(c.GetParent(), &father);
    a.RemoveFromParent(); // no longer listed: nothing happens
    EXPECT_EQ(ChildrenOf(father), std::vector<Transform*>{&b});
}

TEST_F(TransformHierarchy, RootDepthAndAncestryFollowTheFatherChain)
{
    Transform& root = Make("T");
    Transform& child = Make("C", &root);
    Transform& grandchild = Make("G", &child);
    Transform& other = Make("O");

    EXPECT_EQ(&grandchild.GetRoot(), &root);
    EXPECT_EQ(&root.GetRoot(), &root);
    EXPECT_EQ(GetTransformDepth(root), 0);
    EXPECT_EQ(GetTransformDepth(grandchild), 2);
    // The first argument is the possible descendant and the second the possible ancestor. A
    // transform counts as its own descendant here, and swapping the arguments changes the answer.
    EXPECT_TRUE(IsChildOrSameTransform(grandchild, grandchild));
    EXPECT_TRUE(IsChildOrSameTransform(grandchild, root));
    EXPECT_FALSE(IsChildOrSameTransform(root, grandchild));
    EXPECT_FALSE(IsChildOrSameTransform(grandchild, other));
    EXPECT_EQ(child.Find(&grandchild), child.begin());
    // A transform that is not in the child list gives end(), so the result must be compared with
    // end() before it is dereferenced.
    EXPECT_EQ(child.Find(&other), child.end());
}

// The subtree of A is finished before its sibling B is visited, which is why A1 comes third.
TEST_F(TransformHierarchy, BroadcastVisitsTheSubtreeParentFirst)
{
    Transform& root = Make("T");
    Transform& a = Make("A", &root);
    Make("A1", &a);
    Make("B", &root);

    MessageData data;
    data.SetData(77, kMessagePlainValue);
    root.BroadcastMessageAny(kTransformChanged, data);

    ASSERT_EQ(Log().size(), 4u);
    EXPECT_EQ(Log()[0].gameObject, "T");
    EXPECT_EQ(Log()[1].gameObject, "A");
    EXPECT_EQ(Log()[2].gameObject, "A1");
    EXPECT_EQ(Log()[3].gameObject, "B");
    // The recorder logs the integer carried by the message, so the last transform visited still
    // receives the value given at the root.
    EXPECT_EQ(Log()[3].mask, 77);
}

TEST_F(TransformHierarchy, LocalRotationSettersAndEulerAngles)
{
    Transform& t = Make("T");

    t.SetLocalRotation(Quaternionf(0, 0, 0, 2)); // stored as given
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf(0, 0, 0, 2));
    // Unlike the plain setter, this one replaces a zero quaternion, which describes no rotation,
    // with the identity.
    t.SetLocalRotationSafe(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf(0, 0, 0, 1));

    t.SetLocalEulerAngles(Vector3f(0, 90, 0));
    ExpectNear(t.GetLocalRotation() * Vector3f::zAxis, Vector3f::xAxis);
    // The angles are in degrees. The wider tolerance allows for the rounding of the trip through
    // the quaternion and back.
    ExpectNear(t.GetLocalEulerAngles(), Vector3f(0, 90, 0), 1e-3f);

    // The axis is in the father's space and the turn is applied after the current rotation.
    t.SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 1.5707964f));
    // The first turn takes z to x and x to -z. The turn about x then leaves x alone and takes -z
    // to y, which gives the two results below. In the opposite order z would end at -y.
    t.RotateAroundLocal(Vector3f::xAxis, 1.5707964f);
    ExpectNear(t.GetLocalRotation() * Vector3f::zAxis, Vector3f::xAxis);
    ExpectNear(t.GetLocalRotation() * Vector3f::xAxis, Vector3f::yAxis);

    Log().clear();
    // A copy, because the expected rotation further down is built from the value before the turn.
    const Quaternionf before = t.GetLocalRotation();
    t.RotateAroundLocalSafe(Vector3f(0, 0.001f, 0), 1.0f); // squared length 1e-6: ignored
    EXPECT_EQ(t.GetLocalRotation(), before);
    EXPECT_TRUE(Log().empty());
    t.RotateAroundLocalSafe(Vector3f(0, 5, 0), 0.5f); // normalized before use
    ExpectSameRotation(t.GetLocalRotation(),
                       Normalize(AxisAngleToQuaternion(Vector3f::yAxis, 0.5f) * before));
    // Exactly one message proves that only the second call wrote a rotation.
    EXPECT_EQ(MasksOf("T"), std::vector<int>{2});
}

TEST_F(TransformHierarchy, ResetRestoresTheIdentityPoseWithoutAMessage)
{
    Transform& t = Make("T");
    t.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::xAxis, 1.0f), Vector3f(1, 2, 3));
    Matrix4x4f matrix;
    // Caches the matrix of the old pose. If Reset left that cache valid, the last check would get
    // the old matrix back instead of the identity.
    t.CalculateTransformMatrix(matrix);
    Log().clear();

    t.Reset();

    EXPECT_EQ(t.GetLocalPosition(), Vector3f::zero);
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(t.GetLocalScale(), Vector3f::one);
    EXPECT_EQ(t.GetTransformType(), kScaleIdentity);
    // Reset does not notify, so a caller whose listeners depend on the pose has to send the change
    // itself.
    EXPECT_TRUE(Log().empty());
    t.CalculateTransformMatrix(matrix);
    EXPECT_TRUE(matrix.IsIdentity());
}

// The cache is cleared in every listed mode, but the two loading modes stay silent. The others
// report 11: position, rotation and scale together.
TEST_F(TransformHierarchy, AwakeFromLoadNotifiesOnlyWhenNotLoadedFromAFile)
{
    Transform& t = Make("T");
    Matrix4x4f matrix;

    const struct
    {
        AwakeFromLoadMode mode;
        std::vector<int> masks;
    } cases[] = {
        {kDidLoadFromDisk, {}},         {kDidLoadThreaded, {}},
        {kDefaultAwakeFromLoad, {11}},  {kInstantiateOrCreateFromCodeAwakeFromLoad, {11}},
        {kActivateAwakeFromLoad, {11}},
    };
    for (const auto& c : cases)
    {
        // Makes the cache valid again on each pass; otherwise the check after AwakeFromLoad would
        // hold from the second mode on without proving anything.
        t.CalculateTransformMatrix(matrix);
        Log().clear();
        t.AwakeFromLoad(c.mode);
        EXPECT_FALSE(t.IsCacheValid()) << c.mode;
        EXPECT_EQ(MasksOf("T"), c.masks) << c.mode;
    }
}

TEST_F(TransformHierarchy, CheckConsistencyRepairsNonFinitePoseValues)
{
    Transform& t = Make("T");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // The references write straight into the fields and bypass the setters, which is how values
    // get in that no setter has classified or announced.
    t.GetLocalPositionRef() = Vector3f(nan, 2, -infinity);
    t.GetLocalRotationRef() = Quaternionf(0, 0, 0, 0);
    t.GetLocalScaleRef() = Vector3f(nan, 1, 1);

    t.CheckConsistency();

    // Repair works per component: NaN and infinity become 0, while the finite 2 is kept.
    EXPECT_EQ(t.GetLocalPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(t.GetLocalScale(), Vector3f(0, 1, 1));
    // The type is worked out again from the repaired scale. The NaN became 0, and a zero component
    // gives both bits, 4 + 8 = 12.
    EXPECT_EQ(t.GetTransformType(), kScaleNonUniform | kScaleNegative);
}

// The repair works from both ends. A child missing from its father's list adds itself, and a
// father drops entries that do not belong to it. The father link decides which side is right, so
// Foreign stays with Stranger.
TEST_F(TransformHierarchy, CheckConsistencyRestoresTheChildLists)
{
    Transform& father = Make("Father");
    Transform& stranger = Make("Stranger");
    Transform& unlisted = Make("Unlisted", &father);
    // Leaves the father link in place while the list entry is gone, which is the state the child
    // has to repair.
    unlisted.RemoveFromParent();
    Transform& foreign = Make("Foreign", &stranger);

    // The father lists a child of another transform, and an entry whose object does not exist.
    father.GetChildrenInternal().push_back(ImmediatePtr<Transform>(&foreign));
    ImmediatePtr<Transform> missing;
    missing.SetInstanceID(-999998);
    father.GetChildrenInternal().push_back(missing);

    unlisted.CheckConsistency();
    // The list now holds Foreign, the missing entry and Unlisted. Only the last one is looked at,
    // because the entry before it has no object behind it.
    EXPECT_EQ(father.GetChildrenInternal().back().GetPtr(), &unlisted);

    // Capturing starts before the father's check so that both of its messages end up in the text.
    CapturedLog log;
    father.CheckConsistency();
    const std::string text = log.Text();

    EXPECT_EQ(ChildrenOf(father), std::vector<Transform*>{&unlisted});
    EXPECT_NE(text.find("CheckConsistency: Transform child has another parent"), std::string::npos) << text;
    EXPECT_NE(text.find("CheckConsistency: Transform child can't be loaded"), std::string::npos) << text;
    EXPECT_EQ(ChildrenOf(stranger), std::vector<Transform*>{&foreign});
}
