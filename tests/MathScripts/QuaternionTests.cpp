// Quaternion on the real runtime: the managed algebra and the eleven internal calls (angle-axis,
// from-to and look rotations, interpolation, inversion, Euler and axis-angle conversion).
#include "tests/Math/MathTestHelpers.h"
#include "tests/MathScripts/MathTestSupport.h"
#include "tests/Support/LogCapture.h"

#include <cmath>

using namespace MathTest;

namespace
{
// Takes degrees: the 90 passed on y below turns z onto x. EulerRotation is the managed form that
// takes radians.
Quaternionf Euler(float x, float y, float z)
{
    return Call<Quaternionf>("QueltEngine.Quaternion:Euler(single,single,single)", x, y, z);
}

// Goes through the managed operator, so tests can judge a quaternion by where it sends a vector
// instead of by its components, whose signs may differ for the same rotation.
Vector3f Rotate(Quaternionf q, Vector3f v)
{
    return Call<Vector3f>("QueltEngine.Quaternion:op_Multiply(Quaternion,Vector3)", q, v);
}

// CallOn works on the object it is given (set_eulerAngles below changes q through it), so the
// by-value parameter supplies a local copy and lets callers pass temporaries and constants.
Vector3f EulerAngles(Quaternionf q)
{
    return CallOn<Vector3f>("QueltEngine.Quaternion:get_eulerAngles()", q);
}

// Degrees first, then the axis. The managed AxisAngle takes them the other way round and in
// radians.
Quaternionf AngleAxis(float degrees, Vector3f axis)
{
    return Call<Quaternionf>("QueltEngine.Quaternion:AngleAxis(single,Vector3)", degrees, axis);
}

Quaternionf LookRotation(Vector3f forward, Vector3f up)
{
    return Call<Quaternionf>("QueltEngine.Quaternion:LookRotation(Vector3,Vector3)", forward, up);
}

float Angle(Quaternionf a, Quaternionf b)
{
    return Call<float>("QueltEngine.Quaternion:Angle(Quaternion,Quaternion)", a, b);
}

// Components are in the order x, y, z, w, so the 1 is w.
const Quaternionf kIdentity(0, 0, 0, 1);
} // namespace

TEST(MonoQuaternion, IdentityAndEquality)
{
    const Vector3f v(0.3f, -7.25f, 1e-3f);
    // Exact equality is possible here: with x, y and z at 0 each result component is 1 times the
    // input component plus zeros, which loses nothing to rounding.
    EXPECT_EQ(Rotate(Call<Quaternionf>("QueltEngine.Quaternion:get_identity()"), v), v);
    // == compares the dot product, so q and -q are not equal although they are the same rotation.
    EXPECT_FALSE(Call<bool>("QueltEngine.Quaternion:op_Equality(Quaternion,Quaternion)", kIdentity,
                            Quaternionf(0, 0, 0, -1)));
    EXPECT_TRUE(Call<bool>("QueltEngine.Quaternion:op_Inequality(Quaternion,Quaternion)", kIdentity,
                           Quaternionf(0, 0, 0, -1)));
    // Normalising leaves w at about 0.9999995, which is also the dot product with the identity, so
    // this pair sits just inside the tolerance.
    EXPECT_TRUE(Call<bool>("QueltEngine.Quaternion:op_Equality(Quaternion,Quaternion)", kIdentity,
                           NormalizeSafe(Quaternionf(0, 0, 0.001f, 1))));
}

TEST(MonoQuaternion, AngleIgnoresTheSignAndMeasuresDegrees)
{
    // The squares sum to 0.95, so the quaternion is normalised before it is used as a rotation.
    const Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // The dot product of q and -q is about -1. With its sign kept, twice the arc cosine would be
    // about 360 degrees instead of 0.
    EXPECT_EQ(Angle(q, -q), 0.0f);
    // The quaternions hold the half angles 5 and 50 degrees, so their dot product is cos 45, and
    // doubling that angle gives 90.
    EXPECT_NEAR(Angle(AngleAxis(10, Vector3f(0, 1, 0)), AngleAxis(100, Vector3f(0, 1, 0))), 90.0f, 1e-3f);
}

// Quarter turns about one axis fix the direction of each turn; combined turns fix the order. For
// (90, 90, 0) the x turn leaves the x axis alone and the y turn then takes it to -z. With y
// applied first the result would be +y.
TEST(MonoQuaternion, EulerAnglesRotateAboutZThenXThenY)
{
    EXPECT_TRUE(VectorsNear(Rotate(Euler(0, 90, 0), Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(VectorsNear(Rotate(Euler(90, 0, 0), Vector3f(0, 1, 0)), Vector3f(0, 0, 1), 1e-6f));
    EXPECT_TRUE(VectorsNear(Rotate(Euler(0, 0, 90), Vector3f(1, 0, 0)), Vector3f(0, 1, 0), 1e-6f));
    // z first, then x, then y.
    EXPECT_TRUE(VectorsNear(Rotate(Euler(90, 90, 0), Vector3f(1, 0, 0)), Vector3f(0, 0, -1), 1e-6f));

    EXPECT_TRUE(VectorsNear(EulerAngles(Euler(0, 90, 0)), Vector3f(0, 90, 0), 1e-4f));
    // A negative angle reads back as its positive equivalent: -90 + 360 = 270.
    EXPECT_TRUE(VectorsNear(EulerAngles(Euler(0, -90, 0)), Vector3f(0, 270, 0), 1e-4f));
    // Three different angles show up any swapped components, and x stays well away from 90
    // degrees, where y and z could no longer be told apart.
    EXPECT_TRUE(VectorsNear(EulerAngles(Euler(30, 60, 10)), Vector3f(30, 60, 10), 1e-4f));

    // The setter and the radian forms reach the same conversion.
    Quaternionf q = kIdentity;
    Vector3f degrees(30, 60, 10);
    CallOn<void>("QueltEngine.Quaternion:set_eulerAngles(Vector3)", q, degrees);
    // Equal without a tolerance, so the setter must give the same components as Euler does for the
    // same degrees.
    EXPECT_EQ(q, Euler(30, 60, 10));
    EXPECT_TRUE(
        QuaternionsNear(Call<Quaternionf>("QueltEngine.Quaternion:EulerRotation(single,single,single)", 0.0f,
                                          1.5707964f, 0.0f),
                        Euler(0, 90, 0), 1e-6f));
    // q still holds the rotation the setter stored, so the expected values are 30, 60 and 10
    // degrees in radians.
    EXPECT_TRUE(VectorsNear(CallOn<Vector3f>("QueltEngine.Quaternion:ToEuler()", q),
                            Vector3f(0.5235988f, 1.0471976f, 0.17453292f), 1e-5f));
}

TEST(MonoQuaternion, EulerAnglesNormaliseFirst)
{
    EXPECT_EQ(EulerAngles(Quaternionf(0, 0, 0, 2)), EulerAngles(kIdentity));
    // A zero quaternion normalises to the identity.
    EXPECT_EQ(EulerAngles(Quaternionf(0, 0, 0, 0)), EulerAngles(kIdentity));
    EXPECT_EQ(EulerAngles(kIdentity), Vector3f(0, 0, 0));
    const Quaternionf turned = Euler(20, 40, 60);
    // The factor 3 changes only the length. Scaling and normalising again may round differently,
    // hence the tolerance.
    EXPECT_TRUE(VectorsNear(EulerAngles(turned * 3.0f), EulerAngles(turned), 1e-4f));
}

TEST(MonoQuaternion, AxisAngleConversionsBothWays)
{
    // Starts at a value the conversion should not return, so the 0 expected below must have been
    // written by the call.
    float angle = -1;
    Vector3f axis;
    Quaternionf q = kIdentity;
    // The out parameters are passed as addresses in the order of the managed signature.
    // ToAxisAngle below swaps them, and an axis written through the address of the float would
    // overrun it.
    Invoke("QueltEngine.Quaternion:ToAngleAxis(single&,Vector3&)", &q, {&angle, &axis});
    EXPECT_EQ(angle, 0.0f);
    // Without a turn no axis is defined; the conversion then reports the x axis.
    EXPECT_EQ(axis, Vector3f(1, 0, 0));

    q = AngleAxis(90, Vector3f(0, 0, 1));
    Invoke("QueltEngine.Quaternion:ToAngleAxis(single&,Vector3&)", &q, {&angle, &axis});
    EXPECT_NEAR(angle, 90.0f, 1e-4f);
    EXPECT_TRUE(VectorsNear(axis, Vector3f(0, 0, 1), 1e-6f));
    Invoke("QueltEngine.Quaternion:ToAxisAngle(Vector3&,single&)", &q, {&axis, &angle});
    EXPECT_NEAR(angle, 1.5707964f, 1e-6f);

    // The axis need not be unit length; a zero axis gives the identity.
    EXPECT_EQ(AngleAxis(90, Vector3f(0, 0, 0)), kIdentity);
    EXPECT_EQ(AngleAxis(90, Vector3f(0, 0, 2)), AngleAxis(90, Vector3f(0, 0, 1)));
    // The components come from the half angle: sin 45 on z and cos 45 in w.
    EXPECT_TRUE(QuaternionsNear(AngleAxis(90, Vector3f(0, 0, 1)), Quaternionf(0, 0, 0.70710677f, 0.70710677f),
                                1e-7f));
    EXPECT_TRUE(QuaternionsNear(
        Call<Quaternionf>("QueltEngine.Quaternion:AxisAngle(Vector3,single)", Vector3f(0, 0, 1), 1.5707964f),
        AngleAxis(90, Vector3f(0, 0, 1)), 1e-7f));
}

TEST(MonoQuaternion, LookRotationFallsBackForDegenerateViews)
{
    // Must exist before the first call, since the checks below read the messages logged during the
    // calls.
    LogCapture log;
    EXPECT_EQ(LookRotation(Vector3f(0, 0, 0), Vector3f(0, 1, 0)), kIdentity);
    EXPECT_TRUE(log.Contains("Look rotation viewing vector is zero"));
    // Emptied so that the size check below counts only what the parallel case logs.
    log.Clear();

    // Up parallel to forward: the rotation that turns z onto forward, without a log line.
    const Quaternionf up = LookRotation(Vector3f(0, 1, 0), Vector3f(0, 1, 0));
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_TRUE(VectorsNear(Rotate(up, Vector3f(0, 0, 1)), Vector3f(0, 1, 0), 1e-6f));

    // The overload without an up vector. Forward has length 1.414, so the z axis lands on its
    // normalised form, and y staying in place shows that y serves as up.
    const Quaternionf look =
        Call<Quaternionf>("QueltEngine.Quaternion:LookRotation(Vector3)", Vector3f(1, 0, 1));
    EXPECT_TRUE(VectorsNear(Rotate(look, Vector3f(0, 0, 1)), Vector3f(0.70710677f, 0, 0.70710677f), 1e-6f));
    EXPECT_TRUE(VectorsNear(Rotate(look, Vector3f(0, 1, 0)), Vector3f(0, 1, 0), 1e-6f));

    // The lengths 2 and 3 play no part; only the directions, x to z, decide the rotation.
    const Quaternionf fromTo = Call<Quaternionf>("QueltEngine.Quaternion:FromToRotation(Vector3,Vector3)",
                                                 Vector3f(2, 0, 0), Vector3f(0, 0, 3));
    EXPECT_TRUE(VectorsNear(Rotate(fromTo, Vector3f(1, 0, 0)), Vector3f(0, 0, 1), 1e-6f));
}

TEST(MonoQuaternion, InterpolationClampsExceptUnclampedSlerp)
{
    const Quaternionf a = kIdentity, b = AngleAxis(90, Vector3f(0, 1, 0));
    const char* slerp = "QueltEngine.Quaternion:Slerp(Quaternion,Quaternion,single)";
    const char* lerp = "QueltEngine.Quaternion:Lerp(Quaternion,Quaternion,single)";
    const char* unclamped = "QueltEngine.Quaternion:UnclampedSlerp(Quaternion,Quaternion,single)";
    // Exact comparisons: a t outside 0 to 1 must give the very result of the nearest end.
    EXPECT_EQ(Call<Quaternionf>(slerp, a, b, 2.0f), Call<Quaternionf>(slerp, a, b, 1.0f));
    EXPECT_EQ(Call<Quaternionf>(lerp, a, b, -3.0f), Call<Quaternionf>(lerp, a, b, 0.0f));
    // Twice the way along a 90 degree arc is 180 degrees about the same axis.
    EXPECT_TRUE(
        SameRotation(Call<Quaternionf>(unclamped, a, b, 2.0f), AngleAxis(180, Vector3f(0, 1, 0)), 1e-6f));
    EXPECT_TRUE(SameRotation(Call<Quaternionf>(slerp, a, b, 0.5f), AngleAxis(45, Vector3f(0, 1, 0)), 1e-6f));
    // Lerp normalises the straight blend.
    EXPECT_TRUE(QuaternionsNear(Call<Quaternionf>(lerp, a, b, 0.5f), Lerp(a, b, 0.5f), 0));
    // The unnormalised midpoint is about (0, 0.354, 0, 0.854), of length 0.924, so a length of 1
    // shows that the blend was rescaled.
    EXPECT_NEAR(Magnitude(Call<Quaternionf>(lerp, a, b, 0.5f)), 1.0f, 1e-6f);
}

TEST(MonoQuaternion, InverseIsTheConjugate)
{
    const char* inverse = "QueltEngine.Quaternion:Inverse(Quaternion)";
    // Nothing is divided by the squared length, which would have given w = 0.5. The result undoes
    // the rotation in a product only for unit quaternions.
    EXPECT_EQ(Call<Quaternionf>(inverse, Quaternionf(0, 0, 0, 2)), Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(Call<Quaternionf>(inverse, Quaternionf(1, -2, 3, 4)), Quaternionf(-1, 2, -3, 4));
}

TEST(MonoQuaternion, RotateTowardsTurnsByTheStepAndArrives)
{
    const char* rotateTowards = "QueltEngine.Quaternion:RotateTowards(Quaternion,Quaternion,single)";
    // The two are 90 degrees apart on one axis, so a step of 30 lands on 40, a step of 1000 is cut
    // off at b, and a step of -10 goes back from 10 to 0, the identity.
    const Quaternionf a = AngleAxis(10, Vector3f(0, 0, 1)), b = AngleAxis(100, Vector3f(0, 0, 1));
    EXPECT_TRUE(
        SameRotation(Call<Quaternionf>(rotateTowards, a, b, 30.0f), AngleAxis(40, Vector3f(0, 0, 1)), 1e-5f));
    EXPECT_TRUE(SameRotation(Call<Quaternionf>(rotateTowards, a, b, 1000.0f), b, 1e-6f));
    // Negative steps turn away.
    EXPECT_TRUE(SameRotation(Call<Quaternionf>(rotateTowards, a, b, -10.0f), kIdentity, 1e-5f));

    // Rotations with no angle between them give the target itself, also for a step of 0, where the
    // step fraction would be 0 / 0.
    const Quaternionf c = NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(Call<Quaternionf>(rotateTowards, c, c, 0.0f), c);
    EXPECT_EQ(Call<Quaternionf>(rotateTowards, c, c, 5.0f), c);
    // The angle ignores the sign, so c and -c count as no distance apart. Getting -c back shows
    // that the target is returned and not the start.
    EXPECT_EQ(Call<Quaternionf>(rotateTowards, c, -c, 0.0f), -c);
}

TEST(MonoQuaternion, SettersReplaceTheValue)
{
    // One quaternion goes through all the setters, so each starts from the previous result and
    // would fail if it combined with the old value instead of replacing it.
    Quaternionf q = kIdentity;
    Vector3f from(1, 0, 0), to(0, 1, 0);
    CallOn<void>("QueltEngine.Quaternion:SetFromToRotation(Vector3,Vector3)", q, from, to);
    EXPECT_TRUE(VectorsNear(Rotate(q, from), to, 1e-6f));
    Vector3f view(0, 0, -1);
    CallOn<void>("QueltEngine.Quaternion:SetLookRotation(Vector3)", q, view);
    EXPECT_TRUE(VectorsNear(Rotate(q, Vector3f(0, 0, 1)), view, 1e-6f));
    Vector3f axis(1, 0, 0);
    // The angle is in radians: half a turn about x takes y to -y.
    CallOn<void>("QueltEngine.Quaternion:SetAxisAngle(Vector3,single)", q, axis, 3.1415927f);
    EXPECT_TRUE(VectorsNear(Rotate(q, Vector3f(0, 1, 0)), Vector3f(0, -1, 0), 1e-6f));
}

TEST(MonoQuaternion, IndexerRefusesOutsideXYZW)
{
    // Each component is its index plus 1, so a wrong index mapping shows in the value.
    Quaternionf q(1, 2, 3, 4);
    EXPECT_EQ(CallOn<float>("QueltEngine.Quaternion:get_Item(int)", q, 3), 4.0f);
    CallOn<void>("QueltEngine.Quaternion:set_Item(int,single)", q, 2, -3.0f);
    EXPECT_EQ(q, Quaternionf(1, 2, -3, 4));
    for (int index : {4, -1})
        EXPECT_EQ(Thrown("QueltEngine.Quaternion:get_Item(int)", &q, {&index}), "IndexOutOfRangeException")
            << index;
}

// A script turning towards a target keeps facing it once the step becomes 0.
TEST(MonoQuaternion, ATurretThatArrivedStaysOnTargetWhilePaused)
{
    // The script-level counterpart of the zero-step case in RotateTowards: a 0 / 0 fraction would
    // leave components that match no rotation.
    const Quaternionf aim = Call<Quaternionf>("QueltMathTest.Scripts:TurretAfterPause()");
    EXPECT_TRUE(SameRotation(aim, Euler(0, 90, 0), 1e-6f)) << aim;
}
