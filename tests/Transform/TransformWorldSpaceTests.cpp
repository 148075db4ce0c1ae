// World-space queries and setters, the matrix family and its cache.
#include "tests/Transform/TransformTestSupport.h"

using TransformWorldSpace = TransformScene;

namespace
{
Matrix4x4f Diagonal(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(x, y, z));
    return matrix;
}
} // namespace

TEST_F(TransformWorldSpace, ARootsWorldPoseIsItsLocalPose)
{
    Transform& root = Make("Root");
    root.SetPosition(Vector3f(1.5f, -2, 7));
    EXPECT_EQ(root.GetLocalPosition(), Vector3f(1.5f, -2, 7));
    EXPECT_EQ(root.GetPosition(), Vector3f(1.5f, -2, 7));

    // The safe setter turns a zero quaternion into the identity, while the plain one below stores
    // what it is given, length 2 included.
    root.SetRotationSafe(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(root.GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    root.SetRotation(Quaternionf(0, 0, 0, 2)); // not normalized
    EXPECT_EQ(root.GetLocalRotation(), Quaternionf(0, 0, 0, 2));
}

TEST_F(TransformWorldSpace, PointsConvertThroughAScaledFather)
{
    Transform& father = Make("Father");
    father.SetLocalTRS(Vector3f(3, 4, 5), Quaternionf(), Vector3f(2, 2, 2));
    Transform& child = Make("Child", &father);
    child.SetLocalPosition(Vector3f(1, 0, 0));

    const Vector3f world = child.GetPosition();
    // The father scales the local (1, 0, 0) to (2, 0, 0) and then adds its position (3, 4, 5).
    ExpectNear(world, Vector3f(5, 4, 5));
    ExpectNear(father.TransformPoint(Vector3f(1, 0, 0)), world);
    ExpectNear(father.InverseTransformPoint(world), Vector3f(1, 0, 0));
    ExpectNear(child.InverseTransformPoint(world), Vector3f(0, 0, 0));

    child.SetPosition(Vector3f(3, 8, 5));
    // The way back: (3, 8, 5) minus the father's position is (0, 4, 0), and halved by the scale of
    // 2 it is (0, 2, 0).
    ExpectNear(child.GetLocalPosition(), Vector3f(0, 2, 0));
}

// On the x axis a plain inverse would divide 4 by 0. The result has to be 0 there, while the axes
// with scale 1 still pass 2 and 3 through unchanged.
TEST_F(TransformWorldSpace, InverseTransformPointOfAZeroScaleGivesZeroNotInfinity)
{
    Transform& flat = Make("Flat");
    flat.SetLocalScale(Vector3f(0, 1, 1));
    const Vector3f local = flat.InverseTransformPoint(Vector3f(4, 2, 3));
    EXPECT_EQ(local.x, 0.0f);
    EXPECT_EQ(local.y, 2.0f);
    EXPECT_EQ(local.z, 3.0f);
}

// B scales unevenly and C is rotated beneath it, so the chain is sheared and its matrix cannot be
// rebuilt from one position, rotation and scale. The queries that walk the chain and the matrix
// must still give the same points, forwards and back.
TEST_F(TransformWorldSpace, DirectQueriesAndMatricesAgreeOnARotatedScaledChain)
{
    Transform& a = Make("A");
    a.SetLocalTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f::yAxis, 0.8f), Vector3f(2, 2, 2));
    Transform& b = Make("B", &a);
    b.SetLocalTRS(Vector3f(-1, 0.5f, 2), AxisAngleToQuaternion(Normalize(Vector3f(1, 0, 1)), -0.4f),
                  Vector3f(1, 3, 0.5f));
    Transform& c = Make("C", &b);
    c.SetLocalTRS(Vector3f(0, 1, -2), AxisAngleToQuaternion(Vector3f::zAxis, 1.3f), Vector3f::one);

    Matrix4x4f localToWorld;
    c.CalculateTransformMatrix(localToWorld);
    const Vector3f point(0.3f, -1.2f, 2.5f);
    ExpectNear(localToWorld.MultiplyPoint3(point), c.TransformPoint(point));
    ExpectNear(localToWorld.GetPosition(), c.GetPosition());
    ExpectNear(c.GetWorldToLocalMatrix().MultiplyPoint3(c.TransformPoint(point)), point);
    ExpectNear(c.InverseTransformPoint(c.TransformPoint(point)), point);

    // Directions follow the rotation only: neither the scales nor the positions of the chain
    // change them, so their length is kept.
    const Vector3f direction(0, 0, 1);
    ExpectNear(c.TransformDirection(direction), c.GetRotation() * direction);
    ExpectNear(c.InverseTransformDirection(c.TransformDirection(direction)), direction);

    Matrix4x4f expectedNoScale;
    // The expected position is the full world position, which does include the scales of the
    // fathers. "No scale" removes the scale from the axes, not from where the transform ends up.
    expectedNoScale.SetTR(c.GetPosition(), c.GetRotation());
    ExpectNear(c.GetLocalToWorldMatrixNoScale(), expectedNoScale);
    ExpectNear(c.GetWorldToLocalMatrixNoScale() * c.GetLocalToWorldMatrixNoScale(), Matrix4x4f::identity);
    Matrix4x4f disabled;
    c.CalculateTransformMatrixDisableScale(disabled);
    ExpectNear(disabled, expectedNoScale);
}

// The child keeps its default scale, so the returned type comes from the father alone. Two
// negative factors cancel out: (-1, -1, 1) gives the same type as (1, 2, 3), whereas one or three
// negative factors mirror and give 13.
TEST_F(TransformWorldSpace, TheReturnedTypeAccumulatesTheChainAndDetectsMirroring)
{
    const struct
    {
        Vector3f fatherScale;
        int expectedType;
    } cases[] = {
        {Vector3f(1, 1, 1), 1},   {Vector3f(2, 2, 2), 3}, {Vector3f(-1, 1, 1), 13},
        {Vector3f(-1, -1, 1), 5}, {Vector3f(1, 2, 3), 5}, {Vector3f(-1, -1, -1), 13},
    };
    Transform& father = Make("Father");
    Transform& child = Make("Child", &father);
    for (const auto& c : cases)
    {
        // Both transforms are reused for all rows, so this also has to drop the matrix the child
        // cached in the row before.
        father.SetLocalScale(c.fatherScale);
        Matrix4x4f matrix;
        EXPECT_EQ(child.CalculateTransformMatrix(matrix), c.expectedType)
            << c.fatherScale.x << " " << c.fatherScale.y << " " << c.fatherScale.z;
        // The type still reports the scale of the chain, although the matrix itself is built
        // without it.
        EXPECT_EQ(child.CalculateTransformMatrixDisableScale(matrix), c.expectedType);
    }
}

TEST_F(TransformWorldSpace, TheMatrixIsCachedUntilAnAncestorChanges)
{
    Transform& father = Make("Father");
    Transform& child = Make("Child", &father);
    child.SetLocalPosition(Vector3f(1, 0, 0));

    Matrix4x4f first, second;
    const TransformType firstType = child.CalculateTransformMatrix(first);
    // The first call fills the cache. The second must return the same type and the same matrix bit
    // for bit, hence memcmp and no tolerance.
    EXPECT_TRUE(child.IsCacheValid());
    const TransformType secondType = child.CalculateTransformMatrix(second);
    EXPECT_EQ(firstType, secondType);
    EXPECT_EQ(0, std::memcmp(first.m_Data, second.m_Data, sizeof(first.m_Data)));

    father.SetLocalPosition(Vector3f(0, 10, 0));
    // Setting the father's position clears the child's flag at once, before anyone asks for the
    // matrix again.
    EXPECT_FALSE(child.IsCacheValid());
    ExpectNear(child.GetLocalToWorldMatrix().GetPosition(), Vector3f(1, 10, 0));
}

TEST_F(TransformWorldSpace, SettersWithoutNotificationSendNothingButDropCachedMatrices)
{
    Transform& father = Make("Father");
    father.SetLocalTRS(Vector3f(1, 0, 0), Quaternionf(), Vector3f(2, 2, 2));
    Transform& body = Make("Body", &father);
    Transform& attached = Make("Attached", &body);
    attached.SetLocalPosition(Vector3f(0, 1, 0));

    Matrix4x4f matrix;
    // Both caches are filled on purpose: without that, a setter that forgot to drop them would go
    // unnoticed below. The log is cleared last, as the setup calls above may have added to it.
    body.CalculateTransformMatrix(matrix);
    attached.CalculateTransformMatrix(matrix);
    Log().clear();

    body.SetPositionWithoutNotification(Vector3f(5, 0, 0));
    EXPECT_TRUE(Log().empty());
    // World x 5 minus the father's 1 is 4, and divided by its scale of 2 it gives 2.
    ExpectNear(body.GetLocalPosition(), Vector3f(2, 0, 0));
    ExpectNear(body.GetLocalToWorldMatrix().GetPosition(), Vector3f(5, 0, 0));
    // The local (0, 1, 0) is doubled by the father's scale and added to the body's (5, 0, 0). A
    // stale cache in the grandchild would show the old position.
    ExpectNear(attached.GetLocalToWorldMatrix().GetPosition(), Vector3f(5, 2, 0));

    const Quaternionf turn = AxisAngleToQuaternion(Vector3f::zAxis, 1.5707964f);
    // The rotation is passed with length 3; the safe setter has to store it normalized, as the
    // comparison with the unit turn shows.
    body.SetPositionAndRotationSafeWithoutNotification(Vector3f(1, 4, 0), turn * 3.0f);
    EXPECT_TRUE(Log().empty());
    ExpectSameRotation(body.GetLocalRotation(), turn);
    ExpectNear(body.GetLocalToWorldMatrix().GetPosition(), Vector3f(1, 4, 0));
    // The child's local (0, 1, 0) now points along -x, scaled by the father's 2.
    ExpectNear(attached.GetLocalToWorldMatrix().GetPosition(), Vector3f(-1, 4, 0));
}

TEST_F(TransformWorldSpace, SetPositionAndRotationSafeSendsOneCombinedChange)
{
    Transform& father = Make("Father");
    father.SetLocalRotation(AxisAngleToQuaternion(Vector3f::yAxis, 1.0f));
    Transform& t = Make("T", &father);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f::xAxis, 0.25f);
    Log().clear();

    t.SetPositionAndRotationSafe(Vector3f(1, 2, 3), rotation);

    // A single entry of 3 means one message for both changes. Setting position and rotation one
    // after the other would leave two entries.
    EXPECT_EQ(MasksOf("T"), std::vector<int>{3});
    ExpectNear(t.GetPosition(), Vector3f(1, 2, 3));
    ExpectSameRotation(t.GetRotation(), rotation);
}

TEST_F(TransformWorldSpace, ScaleDeltasIsolateTheWorldScale)
{
    Transform& father = Make("Father");
    Transform& child = Make("Child", &father);
    Matrix4x4f delta;

    // With no scale anywhere in the chain the delta is the identity.
    EXPECT_EQ(child.CalculateTransformMatrixScaleDelta(delta), kScaleIdentity);
    ExpectNear(delta, Matrix4x4f::identity);

    // The position is there to show that it does not leak into the delta, which must hold the
    // scale alone.
    father.SetLocalPosition(Vector3f(7, 8, 9));
    father.SetLocalScale(Vector3f(2, 3, 4));
    child.CalculateTransformMatrixScaleDelta(delta);
    ExpectNear(delta, Diagonal(2, 3, 4));
    child.CalculateTransformMatrixNonUniformScaleDelta(delta);
    ExpectNear(delta, Diagonal(2, 3, 4));

    father.SetLocalScale(Vector3f(2, 2, 2));
    child.CalculateTransformMatrixScaleDelta(delta);
    ExpectNear(delta, Diagonal(2, 2, 2));
    child.CalculateTransformMatrixNonUniformScaleDelta(delta); // uniform scale needs no delta here
    ExpectNear(delta, Matrix4x4f::identity);
}

TEST_F(TransformWorldSpace, DisableNonUniformScaleKeepsUniformChainsWhole)
{
    Transform& father = Make("Father");
    father.SetLocalTRS(Vector3f(1, 0, 0), AxisAngleToQuaternion(Vector3f::yAxis, 0.5f), Vector3f(2, 2, 2));
    Transform& child = Make("Child", &father);
    child.SetLocalTRS(Vector3f(0, 1, 0), Quaternionf(), Vector3f(3, 3, 3));

    Matrix4x4f matrix;
    // Starts at a value that neither call is expected to return, so the result proves that the
    // function wrote it.
    float scale = 0.0f;
    const TransformType uniformType = child.CalculateTransformMatrixDisableNonUniformScale(matrix, scale);
    EXPECT_EQ(uniformType, kScaleUniform);
    // The uniform scales multiply along the chain, 2 * 3 = 6, and the matrix keeps them.
    EXPECT_FLOAT_EQ(scale, 6.0f);
    ExpectNear(matrix, child.GetLocalToWorldMatrix());

    child.SetLocalScale(Vector3f(3, 1, 3));
    const TransformType nonUniformType = child.CalculateTransformMatrixDisableNonUniformScale(matrix, scale);
    EXPECT_EQ(nonUniformType, kScaleNonUniform);
    // One uneven link makes the whole chain non-uniform: the matrix then has no scale at all, not
    // even the father's 2, and the reported factor is 1 in place of the earlier 6.
    EXPECT_EQ(scale, 1.0f);
    ExpectNear(matrix, child.GetLocalToWorldMatrixNoScale());
}

TEST_F(TransformWorldSpace, WorldScaleLossyIsExactForPureScaleChains)
{
    Transform& father = Make("Father");
    father.SetLocalScale(Vector3f(1, -1, 2));
    Transform& child = Make("Child", &father);
    child.SetLocalScale(Vector3f(2, 3, 4));
    // Without rotations the scales multiply per axis: 1 * 2, -1 * 3 and 2 * 4. The sign of the
    // mirrored axis is kept.
    ExpectNear(child.GetWorldScaleLossy(), Vector3f(2, -3, 8));
}

TEST_F(TransformWorldSpace, RotateAroundTurnsAboutAWorldAxis)
{
    Transform& father = Make("Father");
    father.SetLocalRotation(AxisAngleToQuaternion(Vector3f::xAxis, 1.5707964f));
    Transform& t = Make("T", &father);
    Log().clear();

    // A zero axis defines no turn, so the call must leave the rotation alone and send no message.
    t.RotateAroundSafe(Vector3f::zero, 1.0f);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf(0, 0, 0, 1));

    // A quarter turn about world y takes world x to world -z, whatever the father's rotation.
    t.RotateAroundSafe(Vector3f(0, 2, 0), 1.5707964f);
    // The local rotation was the identity, so the world rotation is now the turn times the
    // father's rotation. The conjugate cancels the father's part and leaves the turn alone to act
    // on world x. The axis of length 2 must not change the angle.
    ExpectNear(t.GetRotation() * (Conjugate(father.GetRotation()) * Vector3f::xAxis), Vector3f(0, 0, -1));
    EXPECT_EQ(MasksOf("T"), std::vector<int>{2});
}
