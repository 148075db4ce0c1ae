// Materials as bodies feel them: friction and its combine modes, static against dynamic friction,
// anisotropy, bounce and its threshold, released indices; live resizing and thin boxes.
#include "KitTestScene.h"

#include <algorithm>

namespace PhysicsKitTest
{
namespace
{
// One friction value serves as both static and dynamic, and one combine mode serves both friction
// and restitution. A test that needs them apart changes the result afterwards.
MaterialDescription Surface(float friction, int combine = kCombineAverage, float restitution = 0.0f)
{
    MaterialDescription material;
    material.dynamicFriction = friction;
    material.staticFriction = friction;
    material.frictionCombine = combine;
    material.restitutionCombine = combine;
    material.restitution = restitution;
    return material;
}

// A unit box resting on a wide ground, each with its material.
Actor* BoxOnGround(KitScene& kit, uint16_t groundMaterial, uint16_t boxMaterial)
{
    // Half a metre of half height centred at y = -0.5 puts the ground's top at y = 0, so the box
    // centred at 0.5 starts just touching it and has no fall to settle.
    ShapeDescription ground = KitScene::Box(Vector3f(20.0f, 0.5f, 20.0f));
    ground.material = groundMaterial;
    kit.Static(ground, Vector3f(0.0f, -0.5f, 0.0f));
    ShapeDescription box = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f));
    box.material = boxMaterial;
    return kit.Dynamic({box}, Vector3f(0.0f, 0.5f, 0.0f));
}

// A box slid along the ground at 4 m/s for half a second: its speed afterwards.
float SlideSpeed(KitScene& kit, uint16_t groundMaterial, uint16_t boxMaterial,
                 const Vector3f& direction = Vector3f(1.0f, 0.0f, 0.0f))
{
    Actor* body = BoxOnGround(kit, groundMaterial, boxMaterial);
    // Five steps let the contact form before the push. The 25 steps after it are the half second
    // that the expected speeds are worked out from.
    kit.Step(5);
    body->SetLinearVelocity(direction * 4.0f);
    kit.Step(25);
    return Magnitude(body->GetLinearVelocity());
}

TEST(KitMaterials, FrictionCombinesByTheHigherModeOfTheTwoMaterials)
{
    struct Case
    {
        float groundFriction;
        int groundCombine;
        float boxFriction;
        int boxCombine;
        float combined; // Coulomb friction: speed 4 - mu * g * 0.5 s
    };
    // The rows with unlike modes are picked so that the losing mode would give another number. 0.4
    // and 0.2 give 0.2 by minimum, where average gives 0.3; average against maximum gives 0.4; 0.6
    // and 0.5 give 0.3 by multiply, where minimum gives 0.5. For a combined 0.2 the expected speed
    // is 4 - 0.2 * 9.81 * 0.5 = 3.02 m/s.
    const Case cases[] = {
        {0.0f, kCombineAverage, 0.0f, kCombineAverage, 0.0f},
        {0.4f, kCombineAverage, 0.0f, kCombineAverage, 0.2f},
        {0.4f, kCombineMinimum, 0.2f, kCombineAverage, 0.2f},
        {0.4f, kCombineAverage, 0.2f, kCombineMaximum, 0.4f},
        {0.6f, kCombineMultiply, 0.5f, kCombineMinimum, 0.3f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.groundFriction << "/" << c.groundCombine << " with "
                                        << c.boxFriction << "/" << c.boxCombine);
        // A new scene for each case, so no actor or material of the case before takes part.
        KitScene kit;
        const uint16_t ground = kit.scene().CreateMaterial(Surface(c.groundFriction, c.groundCombine));
        const uint16_t box = kit.scene().CreateMaterial(Surface(c.boxFriction, c.boxCombine));
        EXPECT_NEAR(SlideSpeed(kit, ground, box), 4.0f - c.combined * 9.81f * 0.5f, 0.15f);
    }
}

TEST(KitMaterials, StaticFrictionHoldsABoxOnASlopeThatDynamicFrictionWouldLetSlide)
{
    for (float staticFriction : {0.2f, 0.8f})
    {
        SCOPED_TRACE(staticFriction);
        // Gravity is tilted instead of the ground: 0.3420 and 0.9397 are the sine and cosine of 20
        // degrees. The box can then start flat, and its travel down the slope is simply its x
        // position.
        KitScene kit;
        // A 20 degree slope: tan 20 = 0.36, between the two static frictions.
        kit.scene().SetGravity(Vector3f(9.81f * 0.3420f, -9.81f * 0.9397f, 0.0f));
        // Dynamic friction is 0.1 in both runs, too little to hold the box, so only the static
        // value decides. Once sliding, the box gains 9.81 * (0.342 - 0.1 * 0.94) = 2.4 m/s each
        // second and covers about 1.2 m in the 50 steps, well past the 0.5 m asked for.
        MaterialDescription material = Surface(0.1f);
        material.staticFriction = staticFriction;
        const uint16_t index = kit.scene().CreateMaterial(material);
        Actor* body = BoxOnGround(kit, index, index);
        kit.Step(50);
        if (staticFriction > 0.36f)
            EXPECT_LT(body->GetGlobalPose().position.x, 0.05f);
        else
            EXPECT_GT(body->GetGlobalPose().position.x, 0.5f);
    }
}

TEST(KitMaterials, AnisotropicFrictionActsAlongItsDirection)
{
    // The first friction pair is 0 and the second is 0.8, with z as the direction. A slide along z
    // should lose 0.8 * 9.81 * 0.5 = 3.9 of its 4 m/s, and one along x should keep nearly all of
    // it.
    MaterialDescription grooves = Surface(0.0f, kCombineMaximum);
    grooves.dynamicFriction2 = 0.8f;
    grooves.staticFriction2 = 0.8f;
    grooves.anisotropyDirection = Vector3f(0.0f, 0.0f, 1.0f);
    grooves.flags = kMaterialAnisotropic;
    for (bool alongGrooves : {true, false})
    {
        SCOPED_TRACE(alongGrooves ? "along the direction" : "across it");
        KitScene kit;
        const uint16_t index = kit.scene().CreateMaterial(grooves);
        const float speed = SlideSpeed(kit, index, 0, alongGrooves ? Vector3f(0, 0, 1) : Vector3f(1, 0, 0));
        if (alongGrooves)
            EXPECT_LT(speed, 0.5f);
        else
            EXPECT_NEAR(speed, 4.0f, 0.1f);
    }
}

TEST(KitMaterials, BouncinessAndTheBounceThreshold)
{
    struct Case
    {
        float restitution;
        float threshold; // the SDK's kBounceThreshold (negative)
        bool bounces;
    };
    // The ball's centre falls from 3 m to 0.5 m and lands at sqrt(2 * 9.81 * 2.5) = 7 m/s. That is
    // faster than a threshold of 2 and slower than one of 20, so the last case must stay down in
    // spite of its restitution of 0.8.
    const Case cases[] = {{0.0f, -2.0f, false}, {0.8f, -2.0f, true}, {0.8f, -20.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.restitution << " at " << c.threshold);
        KitScene kit;
        kit.sdk().SetParameter(kBounceThreshold, c.threshold);
        // The maximum mode also applies to restitution here, so the ground's own material can't
        // pull the ball's value down.
        const uint16_t bouncy = kit.scene().CreateMaterial(Surface(0.5f, kCombineMaximum, c.restitution));
        kit.Ground();
        ShapeDescription ball = KitScene::Ball(0.5f);
        ball.material = bouncy;
        Actor* body = kit.Dynamic({ball}, Vector3f(0.0f, 3.0f, 0.0f));
        float highestAfterLanding = 0.0f;
        bool landed = false;
        // 150 steps are 3 s; the fall takes about 0.7 s, which leaves time for the whole first
        // rebound.
        for (int i = 0; i < 150; ++i)
        {
            kit.Step();
            const float y = body->GetGlobalPose().position.y;
            // Stays true once the centre has come within 0.1 m of its resting height of 0.5.
            // Heights count only from then on, otherwise the start at 3 m would pass for a bounce.
            landed = landed || y < 0.6f;
            if (landed)
                highestAfterLanding = std::max(highestAfterLanding, y);
        }
        ASSERT_TRUE(landed);
        // A rebound at 0.8 * 7 = 5.6 m/s lifts the centre by about 1.6 m, to 2.1 m, while a ball
        // that stays down remains near 0.5 m. The limit of 1 m lies between the two.
        EXPECT_EQ(highestAfterLanding > 1.0f, c.bounces) << highestAfterLanding;
    }
}

TEST(KitMaterials, AReleasedIndexLeavesItsShapesOnTheDefaultMaterialAndIsHandedOutAgain)
{
    KitScene kit;
    // Material 0 is made frictionless so that falling back to it shows in the motion: the box
    // keeps its speed only if its shapes really use this material.
    kit.scene().SetMaterial(0, Surface(0.0f));
    const uint16_t sticky = kit.scene().CreateMaterial(Surface(1.0f));
    // Index 0 is the default material, so the first one created gets 1.
    EXPECT_EQ(sticky, 1u);
    EXPECT_EQ(kit.scene().CreateMaterial(Surface(0.3f)), 2u);
    Actor* body = BoxOnGround(kit, sticky, sticky);
    ASSERT_TRUE(kit.scene().ReleaseMaterial(sticky));
    // A second release of the same index is refused, and so is any release of the default
    // material.
    EXPECT_FALSE(kit.scene().ReleaseMaterial(sticky));
    EXPECT_FALSE(kit.scene().ReleaseMaterial(0));
    MaterialDescription readBack;
    EXPECT_FALSE(kit.scene().GetMaterial(sticky, readBack));
    // The shape already names material 0 right after the release, before the index is given out
    // again. If it still held the old index, it would pick up the next material made there.
    EXPECT_EQ(body->GetShape(0)->GetMaterial(), 0u);

    // The freed index serves the next material; the shapes that named it stay on material 0 and slide
    // without friction.
    EXPECT_EQ(kit.scene().CreateMaterial(Surface(1.0f)), sticky);
    kit.Step(5);
    body->SetLinearVelocity(Vector3f(4.0f, 0.0f, 0.0f));
    kit.Step(25);
    // Had both shapes followed index 1 to its new friction of 1.0, the box would lose up to 4.9
    // m/s in this half second and stop.
    EXPECT_NEAR(Magnitude(body->GetLinearVelocity()), 4.0f, 0.05f);
}

TEST(KitMaterials, MaterialsMadeAndReleasedAgainAndAgainNeverRunOutOfIndices)
{
    KitScene kit;
    int refused = 0;
    uint16_t highest = 0;
    // More rounds than a uint16_t has values (65536), so indices that were not given out again
    // would run out before the end.
    for (int i = 0; i < 70000; ++i)
    {
        const uint16_t index = kit.scene().CreateMaterial(Surface(0.5f));
        if (index == kInvalidMaterial)
        {
            ++refused;
            continue;
        }
        highest = std::max(highest, index);
        kit.scene().ReleaseMaterial(index);
    }
    EXPECT_EQ(refused, 0);
    // The same index came back in every round.
    EXPECT_EQ(highest, 1u);
}

TEST(KitShapes, ThinBoxesStayBoxesAndSizesChangeLive)
{
    KitScene kit;
    // A floor one centimetre thick: with Bullet's usual margin it would be inside out.
    Actor* floor = kit.Static(KitScene::Box(Vector3f(5.0f, 0.005f, 5.0f)), Vector3f(0.0f, -0.005f, 0.0f));
    // The box starts with its underside half a metre above the floor, whose top is at y = 0, and
    // so has to be caught by the thin shape while falling.
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 1.0f, 0.0f));
    kit.Step(80);
    EXPECT_NEAR(box->GetGlobalPose().position.y, 0.5f, 0.01f);

    // The floor grows 1 m upwards around its centre; the box rides up with it.
    ASSERT_TRUE(floor->GetShape(0)->SetHalfExtents(Vector3f(5.0f, 0.505f, 5.0f)));
    // A body at rest may have gone to sleep, and a sleeping one would not answer to the new size
    // beneath it.
    box->WakeUp(0.4f);
    kit.Step(80);
    // A half height of 0.505 around y = -0.005 puts the floor's top at 0.5, and the box's centre
    // rests half a metre above that.
    EXPECT_NEAR(box->GetGlobalPose().position.y, 1.0f, 0.02f);

    Shape& shape = *box->GetShape(0);
    ASSERT_TRUE(shape.SetHalfExtents(Vector3f(0.5f, 1.0f, 0.5f)));
    box->WakeUp(0.4f);
    kit.Step(80);
    // The box's own half height is now 1 m, on a floor top still at 0.5.
    EXPECT_NEAR(box->GetGlobalPose().position.y, 1.5f, 0.02f);
    Vector3f low, high;
    shape.GetWorldBounds(low, high);
    EXPECT_NEAR(high.y - low.y, 2.0f, 0.01f);
    EXPECT_FALSE(shape.SetRadius(1.0f)) << "a box has no radius";
}

TEST(KitShapes, ResizedSpheresAndCapsulesCollideAtTheirNewSize)
{
    KitScene kit;
    kit.Ground();
    Actor* ball = kit.Dynamic({KitScene::Ball(0.25f)}, Vector3f(-2.0f, 0.25f, 0.0f));
    ShapeDescription capsule;
    capsule.type = kShapeCapsule;
    capsule.radius = 0.25f;
    capsule.height = 1.0f;
    // The height is measured between the centres of the round ends: half of 1.0 plus the radius
    // 0.25 gives 0.75, so the capsule starts just touching the ground.
    Actor* pill = kit.Dynamic({capsule}, Vector3f(2.0f, 0.75f, 0.0f));
    // Keeps the capsule upright. If it fell over, its centre would rest at its radius and not at
    // the height checked below.
    pill->RaiseBodyFlag(kBodyFreezeRotationX | kBodyFreezeRotationY | kBodyFreezeRotationZ);
    kit.Step(10);
    // Both bodies grow where they stand, which leaves each reaching 0.75 m into the ground. The
    // steps that follow must push them out again, to 1.0 for the ball and 2.0 / 2 + 0.5 = 1.5 for
    // the capsule.
    ASSERT_TRUE(ball->GetShape(0)->SetRadius(1.0f));
    ASSERT_TRUE(pill->GetShape(0)->SetHeight(2.0f));
    ASSERT_TRUE(pill->GetShape(0)->SetRadius(0.5f));
    ball->WakeUp(0.4f);
    pill->WakeUp(0.4f);
    kit.Step(80);
    EXPECT_NEAR(ball->GetGlobalPose().position.y, 1.0f, 0.02f);
    EXPECT_NEAR(pill->GetGlobalPose().position.y, 1.5f, 0.02f);
}

} // namespace
} // namespace PhysicsKitTest
