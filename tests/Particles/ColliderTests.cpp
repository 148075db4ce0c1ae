// The world particle collider against a physics scene: bounce and energy loss, kills, layers, the
// queued "OnParticleCollision" pair, and receivers that destroy emitters or emit during delivery.
#include "tests/Particles/ParticleTestSupport.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Transform/Transform.h"

namespace
{
class Collider : public ParticleTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because it resets the random generators and the clock. The
        // physics step comes last, once the box has been added.
        ParticleTest::SetUp();
        m_Wall = &MakeObject("Wall", Vector3f(2.0f, 0.0f, 0.0f));
        AddBoxCollider(*m_Wall, Vector3f(1.0f, 4.0f, 4.0f));
        StepPhysics();
    }
    // An emitter at the origin whose particles fly at +x into the wall's face at x = 1.5.
    EllipsoidParticleEmitter& MakeShooter(const std::string& name, int particles)
    {
        Quelt::GameObject& object = MakeObject(name, Vector3f::zero);
        EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(object);
        // With automatic emission off, the particles emitted by hand below are the only ones,
        // which keeps the counts in the tests exact.
        emitter.SetEmit(false);
        Add<ParticleAnimator>(object);
        Add<WorldParticleCollider>(object);
        // The particles are stacked 0.1 apart in y. Twenty of them reach y = 1.9, still within the
        // wall's half height of 2, so all of them hit; larger counts would reach the edge and
        // miss.
        for (int i = 0; i < particles; ++i)
            emitter.Emit(Vector3f(0.0f, 0.1f * static_cast<float>(i), 0.0f), Vector3f(10.0f, 0.0f, 0.0f),
                         0.2f, 5.0f, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
        return emitter;
    }
    // The emitter's game object must carry a WorldParticleCollider, as those from MakeShooter do,
    // since the result of the query is dereferenced directly.
    WorldParticleCollider& ColliderOf(ParticleEmitter& emitter)
    {
        return *emitter.QueryComponent<WorldParticleCollider>();
    }

    Quelt::GameObject* m_Wall = nullptr;
};
} // namespace

TEST_F(Collider, AParticleBouncesOffABoxLosingSpeedAndEnergy)
{
    EllipsoidParticleEmitter& emitter = MakeShooter("Shooter", 1);
    // The hit costs 1 and the step 0.2, so 3.8 of the 5 energy remains. The bounce factor is left
    // as created; the expected -5 from a speed of 10 means it is 0.5.
    ColliderOf(emitter).m_CollisionEnergyLoss = 1.0f;
    emitter.UpdateParticleSystem(0.2f);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    const Particle& p = emitter.GetParticles()[0];
    // The expected x is 1.5 - 0.102 = 1.398: slightly more than half the particle's size of 0.2 in
    // front of the face.
    EXPECT_NEAR(p.position.x, 1.5f - 0.51f * 0.2f, 1e-4f) << "just off the face";
    EXPECT_NEAR(p.velocity.x, -5.0f, 1e-4f) << "scaled by the bounce factor and reflected";
    EXPECT_NEAR(p.energy, 5.0f - 0.2f - 1.0f, 1e-4f);
}

TEST_F(Collider, HitsKillSpentOrSlowParticlesAndMaskedLayersPassThrough)
{
    struct Case
    {
        const char* what;
        float bounce, energyLoss, minKillVelocity;
        UInt32 layers;
        int survivors;
        float x; // the survivor's position
    };
    // In the second case 5 - 0.2 - 5 falls below zero, so the particle dies although no kill speed
    // is set. In the third the empty mask lets it fly the full 2 units, to the middle of the wall.
    const Case cases[] = {
        {"a zero bounce stops it and a kill speed removes it", 0.0f, 0.0f, 0.1f, 0xFFFFFFFFu, 0, 0.0f},
        {"the energy loss takes all its life", 0.5f, 5.0f, 0.0f, 0xFFFFFFFFu, 0, 0.0f},
        {"no layer is tested", 0.5f, 0.0f, 0.0f, 0u, 1, 2.0f},
    };
    for (const Case& c : cases)
    {
        // Shooters of earlier cases live until TearDown, but only the new one is updated, so they
        // do not disturb its count.
        EllipsoidParticleEmitter& emitter = MakeShooter("Shooter", 1);
        WorldParticleCollider& collider = ColliderOf(emitter);
        collider.m_BounceFactor = c.bounce;
        collider.m_CollisionEnergyLoss = c.energyLoss;
        collider.m_MinKillVelocity = c.minKillVelocity;
        collider.m_CollidesWith.m_Bits = c.layers;
        emitter.UpdateParticleSystem(0.2f);
        ASSERT_EQ(emitter.GetParticleCount(), c.survivors) << c.what;
        if (c.survivors == 1)
        {
            EXPECT_NEAR(emitter.GetParticles()[0].position.x, c.x, 1e-4f) << c.what;
        }
        emitter.ClearParticles();
    }
}

TEST_F(Collider, BothSidesOfAHitReceiveOnParticleCollisionNamingTheOther)
{
    EllipsoidParticleEmitter& emitter = MakeShooter("Shooter", 2);
    ColliderOf(emitter).m_SendCollisionMessage = true;
    ParticleCollisionProbe& shooterProbe = Add<ParticleCollisionProbe>(emitter.GetGameObject());
    ParticleCollisionProbe& wallProbe = Add<ParticleCollisionProbe>(*m_Wall);
    // The probes are read straight after this call, so the queued messages have to be delivered
    // before it returns. Two hits give two entries on each side.
    emitter.UpdateParticleSystem(0.2f);
    EXPECT_EQ(shooterProbe.m_Seen, (std::vector<std::string>{"Wall", "Wall"}));
    EXPECT_EQ(wallProbe.m_Seen, (std::vector<std::string>{"Shooter", "Shooter"}));
}

TEST_F(Collider, AReceiverMayEmitOrDestroyAnyEmitterDuringTheUpdate)
{
    // The first shooter's hits make the wall's probe emit into it and then destroy the second
    // shooter, which comes next in the list of emitters.
    EllipsoidParticleEmitter& first = MakeShooter("First", 20);
    // Only the first shooter sends messages, so the probe's 20 entries all come from its 20
    // particles.
    ColliderOf(first).m_SendCollisionMessage = true;
    EllipsoidParticleEmitter& second = MakeShooter("Second", 20);
    // The ID is kept because the reference dangles once the object is destroyed, while an ID can
    // still be looked up.
    const int secondObjectID = second.GetGameObject().GetInstanceID();
    ParticleCollisionProbe& wallProbe = Add<ParticleCollisionProbe>(*m_Wall);
    wallProbe.m_EmitOn = &first;
    wallProbe.m_DestroyObjectID = secondObjectID;
    UpdateAllParticlesWithStep(5);
    EXPECT_EQ(Object::IDToPointer(secondObjectID), nullptr);
    EXPECT_EQ(wallProbe.m_Seen.size(), 20u);
    // Each of the 20 messages emits 50 particles, 1000 in all, which with the 20 bounced ones
    // makes 1020.
    EXPECT_EQ(first.GetParticleCount(), 20 + 20 * 50)
        << "bounced particles and those emitted by the receiver";

    // A receiver that destroys the emitter being updated ends that emitter's update.
    wallProbe.m_EmitOn = nullptr;
    EllipsoidParticleEmitter& third = MakeShooter("Third", 3);
    ColliderOf(third).m_SendCollisionMessage = true;
    const int thirdObjectID = third.GetGameObject().GetInstanceID();
    // The probe cleared its ID when it destroyed the second shooter, so it has to be armed again.
    wallProbe.m_DestroyObjectID = thirdObjectID;
    // The first shooter still sends messages. Emptied, it cannot set off the destruction before
    // the third one is updated.
    first.ClearParticles();
    UpdateAllParticlesWithStep(5);
    EXPECT_EQ(Object::IDToPointer(thirdObjectID), nullptr);
}

TEST_F(Collider, LocalSpaceParticlesAreCarriedToTheWorldForTheRayAndBack)
{
    // The emitter sits at x = -1 turned a quarter about y, so its local -z points along world +x.
    Quelt::GameObject& object = MakeObject("Local", Vector3f(-1.0f, 0.0f, 0.0f));
    object.QueryComponent<Transform>()->SetRotation(Quaternionf(0.0f, -0.70710678f, 0.0f, 0.70710678f));
    EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(object);
    emitter.SetUseWorldSpace(false);
    emitter.SetEmit(false);
    Add<ParticleAnimator>(object);
    Add<WorldParticleCollider>(object);
    // The velocity is handed over in the emitter's own space, where world +x is (0, 0, -1) up to
    // rounding.
    const Vector3f forward = object.QueryComponent<Transform>()->InverseTransformDirection(Vector3f(1, 0, 0));
    emitter.Emit(Vector3f::zero, forward * 10.0f, 0.2f, 5.0f, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
    // At speed 10 this step covers 3 units, from world x = -1 to x = 2, so the path crosses the
    // face at 1.5.
    emitter.UpdateParticleSystem(0.3f);
    ASSERT_EQ(emitter.GetParticleCount(), 1);
    const Particle& p = emitter.GetParticles()[0];
    // The stored position is local and must be transformed before it is compared: a local z of
    // -2.398 gives a world x of -1 + 2.398 = 1.398.
    const Vector3f world = object.QueryComponent<Transform>()->TransformPoint(p.position);
    EXPECT_NEAR(world.x, 1.5f - 0.51f * 0.2f, 1e-4f) << "put back just off the wall's face";
    const Vector3f worldVelocity = object.QueryComponent<Transform>()->TransformDirection(p.velocity);
    EXPECT_NEAR(worldVelocity.x, -5.0f, 1e-4f);
}
