// Emission as the emitter's update performs it: rate and burst timing, the particle limit, the
// script record copies, local space, and replay after a reseed.
#include "tests/Particles/ParticleTestSupport.h"
#include "tests/Support/LogCapture.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Random.h"

#include <cmath>

namespace
{
// The emitters made here have no animator and are left emitting. A test that needs particles to
// age or move adds a ParticleAnimator itself, and one that wants an exact number by hand calls
// SetEmit(false) first.
class Emitter : public ParticleTest
{
protected:
    EllipsoidParticleEmitter& MakeEmitter(const Vector3f& position = Vector3f::zero)
    {
        Quelt::GameObject& object = MakeObject("Emitter", position);
        return Add<EllipsoidParticleEmitter>(object);
    }
};

// Builds a script record whose energies are chosen by the caller. The colour deliberately has
// channels above 1 and below 0, so that reading it back shows how they are clamped.
SimpleParticle Record(float energy, float startEnergy)
{
    SimpleParticle p{};
    p.position = Vector3f(1.0f, 2.0f, 3.0f);
    p.size = 0.5f;
    p.rotation = 90.0f;
    p.angularVelocity = 45.0f;
    p.energy = energy;
    p.startEnergy = startEnergy;
    p.color = ColorRGBAf(0.5f, 1.5f, -1.0f, 0.2f);
    return p;
}
} // namespace

TEST_F(Emitter, ARateCarriesItsFractionFromStepToStep)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    // Equal limits leave the random choice of a rate no room, so each step adds exactly 50 * 0.01
    // = 0.5 particles. The first step must keep that half for the second to reach one whole
    // particle.
    emitter.m_MinEmission = emitter.m_MaxEmission = 50.0f;
    emitter.UpdateParticleSystem(0.01f);
    EXPECT_EQ(emitter.GetParticleCount(), 0) << "0.5 particles accumulated";
    emitter.UpdateParticleSystem(0.01f);
    EXPECT_EQ(emitter.GetParticleCount(), 1);
}

TEST_F(Emitter, WithoutAnAnimatorParticlesNeitherAgeNorMove)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.m_RndVelocity = Vector3f(5.0f, 5.0f, 5.0f);
    // The count must stay at three for the comparison by index, so the updates may not add
    // particles of their own.
    emitter.SetEmit(false);
    emitter.Emit(3u, 1.0f);
    // This has to be a copy: a reference would follow the emitter's array and compare it with
    // itself.
    const ParticleArray before = emitter.GetParticles();
    for (int i = 0; i < 10; ++i)
        emitter.UpdateParticleSystem(0.1f);
    ASSERT_EQ(emitter.GetParticleCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(emitter.GetParticles()[i].position, before[i].position);
        EXPECT_EQ(emitter.GetParticles()[i].energy, before[i].energy);
    }
}

TEST_F(Emitter, AOneShotFiresItsBurstOnlyWhileItHoldsNoParticles)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.m_OneShot = true;
    // For a one-shot the emission value is a number of particles and not a rate: one step of 0.02
    // gives all 10, where a rate of 10 a second would have accumulated only 0.2.
    emitter.m_MinEmission = emitter.m_MaxEmission = 10.0f;
    emitter.UpdateParticleSystem(0.02f);
    EXPECT_EQ(emitter.GetParticleCount(), 10);
    emitter.UpdateParticleSystem(0.02f);
    EXPECT_EQ(emitter.GetParticleCount(), 10);
    // Emptying the emitter is what allows the next burst; the update before it added nothing
    // because the first 10 were still there.
    emitter.ClearParticles();
    emitter.UpdateParticleSystem(0.02f);
    EXPECT_EQ(emitter.GetParticleCount(), 10);
}

TEST_F(Emitter, ASpentOneShotWithAnAutodestructingAnimatorFiresNoSecondBurst)
{
    Quelt::GameObject& object = MakeObject("Burst", Vector3f::zero);
    EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(object);
    ParticleAnimator& animator = Add<ParticleAnimator>(object);
    animator.SetAutodestruct(true);
    emitter.m_OneShot = true;
    emitter.m_MinEmission = emitter.m_MaxEmission = 10.0f;
    // A life of 0.05 seconds is over within three steps of 0.02, so the 30 updates below run long
    // after the burst has died.
    emitter.m_MinEnergy = emitter.m_MaxEnergy = 0.05f;
    // The destruction itself is a delayed call of the player; here it is only recorded.
    static int s_DestroyRequests;
    // The lambda captures nothing and reaches the counter only because it is static. A static
    // outlives the test, so it is set to zero on each run.
    s_DestroyRequests = 0;
    // The hook is global, so the previous one is kept and put back after the updates. The checks
    // in between are EXPECTs, which do not leave the test, so the restoring line is reached.
    const CallDelayedHook previous = GetCallDelayedHook();
    SetCallDelayedHook(
        [](CoreDelayedCall*, int, float delay, void*, float, CoreCleanupUserData*, int)
        {
            EXPECT_LT(delay, 0.0f) << "due at once";
            ++s_DestroyRequests;
        });
    emitter.UpdateParticleSystem(0.02f);
    EXPECT_EQ(emitter.GetParticleCount(), 10);
    for (int i = 0; i < 30; ++i)
        emitter.UpdateParticleSystem(0.02f);
    SetCallDelayedHook(previous);
    EXPECT_EQ(emitter.GetParticleCount(), 0) << "no second burst once the first died";
    // Since the request is only recorded, the object lives on and later updates may ask again, so
    // the bound is at least one and not exactly one.
    EXPECT_GE(s_DestroyRequests, 1);
}

TEST_F(Emitter, AnEmitterThatNeverEmittedIsNotDestroyed)
{
    Quelt::GameObject& object = MakeObject("Idle", Vector3f::zero);
    EllipsoidParticleEmitter& emitter = Add<EllipsoidParticleEmitter>(object);
    ParticleAnimator& animator = Add<ParticleAnimator>(object);
    animator.SetAutodestruct(true);
    emitter.SetEmit(false);
    emitter.UpdateParticleSystem(0.02f);
    // The emitter is empty and autodestruct is on, yet the answer must be false: having no
    // particles counts as spent only after something has been emitted. Otherwise an idle emitter
    // would vanish before its first use.
    EXPECT_FALSE(animator.WillAutoDestructIfNoParticles(emitter.GetPrivateInfo()));
}

TEST_F(Emitter, NoEmissionPathPassesTheParticleLimit)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.m_MinEmission = emitter.m_MaxEmission = 1.0e6f;
    // There is no animator, so the particles do not age and the emitter stays full over the three
    // long steps.
    emitter.m_MinEnergy = emitter.m_MaxEnergy = 10.0f;
    // The rate is capped at the capacity target, 16250 a second.
    for (int i = 0; i < 3; ++i)
        emitter.UpdateParticleSystem(1.0f);
    EXPECT_EQ(emitter.GetParticleCount(), static_cast<int>(kMaxParticleCount));

    emitter.ClearParticles();
    emitter.Emit(16245u, 1.0f);
    // Only 5 of these 10 fit: 16245 + 10 would be 16255, and the count stops at 16250.
    emitter.Emit(10u, 1.0f);
    EXPECT_EQ(emitter.GetParticleCount(), 16250);
    // A count that would wrap the 32-bit sum adds nothing beyond the limit and removes nothing.
    emitter.Emit(0xFFFFFFF0u, 1.0f);
    EXPECT_EQ(emitter.GetParticleCount(), 16250);
    // The overload for a single particle has to respect the limit as well, so it is tried on a
    // full emitter.
    emitter.Emit(Vector3f::zero, Vector3f::zero, 1.0f, 1.0f, ColorRGBA32(1, 2, 3, 4), 0.0f, 0.0f);
    EXPECT_EQ(emitter.GetParticleCount(), 16250);
}

TEST_F(Emitter, ANegativeOrNaNRateTargetEmitsNothing)
{
    // The first pass has both limits at -5; the second pairs -5 with NaN, for which every ordered
    // comparison is false, so a simple test for less than zero would not catch it.
    for (const float maxEmission : {-5.0f, std::nanf("")})
    {
        EllipsoidParticleEmitter& emitter = MakeEmitter();
        emitter.m_MinEmission = -5.0f;
        emitter.m_MaxEmission = maxEmission;
        emitter.UpdateParticleSystem(0.1f);
        emitter.UpdateParticleSystem(0.1f);
        EXPECT_EQ(emitter.GetParticleCount(), 0) << maxEmission;
        // The count alone would not show a huge reservation made from a bad target, so the
        // capacity is bounded too.
        EXPECT_LE(emitter.GetParticles().capacity(), 16250u);
    }
}

TEST_F(Emitter, WrittenParticlesKeepOnlyPositiveEnergiesAndReadBackInDegreesAndBytes)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    // The second and third records are dropped for their zero and NaN energies. The first and
    // fourth remain in that order, which is why back[1] has the start energy 4.
    std::vector<SimpleParticle> records = {Record(2.0f, 1.0f), Record(0.0f, 3.0f),
                                           Record(std::nanf(""), 1.0f), Record(1.0f, 4.0f)};
    emitter.WriteParticles(records.data(), static_cast<int>(records.size()));
    ASSERT_EQ(emitter.GetParticleCount(), 2);
    SimpleParticle back[2];
    emitter.ReadParticles(back, 0, 2);
    EXPECT_FLOAT_EQ(back[0].startEnergy, 2.0f) << "raised to the energy";
    EXPECT_FLOAT_EQ(back[1].startEnergy, 4.0f);
    EXPECT_NEAR(back[0].rotation, 90.0f, 1e-4f);
    EXPECT_NEAR(back[0].angularVelocity, 45.0f, 1e-4f);
    // Colours are stored as bytes: 0.5 * 255 = 127.5 becomes 128, 1.5 is clamped to 1, -1 to 0,
    // and 0.2 * 255 is exactly 51.
    EXPECT_FLOAT_EQ(back[0].color.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(back[0].color.g, 1.0f);
    EXPECT_FLOAT_EQ(back[0].color.b, 0.0f);
    EXPECT_FLOAT_EQ(back[0].color.a, 51.0f / 255.0f);

    LogCapture log;
    SimpleParticle untouched = Record(7.0f, 7.0f);
    // Two records from index 1 would end at 3, but only 2 particles exist. The call must report
    // this and write nothing, as the buffer has room for a single record.
    emitter.ReadParticles(&untouched, 1, 2);
    EXPECT_TRUE(log.Contains("Reading out of bounds particles"));
    EXPECT_EQ(untouched.energy, 7.0f);
}

TEST_F(Emitter, WritingMoreThanTheLimitReportsAndKeepsTheFirstRecords)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    std::vector<SimpleParticle> records(20000, Record(1.0f, 1.0f));
    // The dead first record shows the order of the two rules. The list is cut to 16250 records
    // first and filtered afterwards, leaving 16249; filtering first would have left 16250.
    records[0].energy = 0.0f;
    LogCapture log;
    emitter.WriteParticles(records.data(), static_cast<int>(records.size()));
    EXPECT_TRUE(log.Contains("You are assigning more than 16250 particles"));
    EXPECT_EQ(emitter.GetParticleCount(), 16249);
}

TEST_F(Emitter, InLocalSpaceTheEmitterStaysAtTheOriginAndIgnoresItsOwnMotion)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(10.0f, 0.0f, 0.0f));
    emitter.SetUseWorldSpace(false);
    emitter.m_Ellipsoid = Vector3f::zero;
    // With the full velocity scale, the jump of 10 units in 0.1 seconds would give particles a
    // speed of 100 in world space. In local space it must add nothing.
    emitter.m_EmitterVelocityScale = 1.0f;
    emitter.m_MinEmission = emitter.m_MaxEmission = 100.0f;
    emitter.UpdateParticleSystem(0.1f);
    emitter.QueryComponent<Transform>()->SetPosition(Vector3f(20.0f, 0.0f, 0.0f));
    emitter.UpdateParticleSystem(0.1f);
    EXPECT_EQ(emitter.GetEmitterPos(), Vector3f::zero);
    EXPECT_EQ(emitter.GetPrevEmitterPos(), Vector3f::zero);
    // Two steps at 100 a second give particles to look at; without this check the loop could pass
    // on an empty array.
    ASSERT_GT(emitter.GetParticleCount(), 0);
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_EQ(p.position, Vector3f::zero);
        EXPECT_EQ(p.velocity, Vector3f::zero);
    }
}

TEST_F(Emitter, ShellAndPointEllipsoidsPlaceParticlesWhereTheirShapeSays)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter(Vector3f(0.0f, 5.0f, 0.0f));
    // A minimum range of 1 leaves no depth to the emission, so all points lie on the surface. The
    // ellipsoid is left as created, and the expected distance of 1 means unit radii.
    emitter.m_MinEmitterRange = 1.0f;
    emitter.SetEmit(false);
    emitter.Emit(200u, 1.0f);
    for (const Particle& p : emitter.GetParticles())
        EXPECT_NEAR(Magnitude(p.position - Vector3f(0.0f, 5.0f, 0.0f)), 1.0f, 1e-4f);

    emitter.ClearParticles();
    // With zero radii each particle sits at the centre, where no outward direction exists to build
    // a tangent from. The velocity must come out as exactly zero and not as NaN.
    emitter.m_Ellipsoid = Vector3f::zero;
    emitter.m_TangentVelocity = Vector3f(1.0f, 1.0f, 1.0f);
    emitter.Emit(20u, 1.0f);
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_EQ(p.position, Vector3f(0.0f, 5.0f, 0.0f));
        EXPECT_EQ(p.velocity, Vector3f::zero) << "a particle at the centre gets no tangent velocity";
    }
}

TEST_F(Emitter, AReseedReplaysTheSameParticles)
{
    auto run = [this]
    {
        // Both runs start from the same generator state. The emitter of the first run still exists
        // during the second, but it is not updated and so draws no random numbers.
        ResetParticleRandomGenerators();
        EllipsoidParticleEmitter& emitter = MakeEmitter();
        // The random force makes the animator draw numbers too, and the differing emission limits
        // do so for the rate, so the replay covers more than the emitter's placement of particles.
        Add<ParticleAnimator>(emitter.GetGameObject()).m_RndForce = Vector3f(1.0f, 2.0f, 3.0f);
        emitter.m_RndVelocity = Vector3f(1.0f, 1.0f, 1.0f);
        emitter.m_MinEmission = 20.0f;
        emitter.m_MaxEmission = 60.0f;
        emitter.m_MinEnergy = 0.5f;
        for (int i = 0; i < 30; ++i)
            emitter.UpdateParticleSystem(1.0f / 30.0f);
        // The lambda's return type is deduced without a reference, so the caller gets its own copy
        // of the array.
        return emitter.GetParticles();
    };
    const ParticleArray first = run();
    const ParticleArray second = run();
    ASSERT_EQ(first.size(), second.size());
    // Two empty runs would be equal as well, so the comparison needs at least one particle to mean
    // anything.
    ASSERT_FALSE(first.empty());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(first[i].position, second[i].position);
        EXPECT_EQ(first[i].color.GetUInt32(), second[i].color.GetUInt32());
    }
}

TEST_F(Emitter, AClonedParticleSystemKeepsItsSettingsAndStartsWithoutParticles)
{
    EllipsoidParticleEmitter& emitter = MakeEmitter();
    emitter.m_MinEmission = 7.0f;
    emitter.m_Ellipsoid = Vector3f(1.0f, 2.0f, 3.0f);
    emitter.SetUseWorldSpace(false);
    ParticleAnimator& animator = Add<ParticleAnimator>(emitter.GetGameObject());
    animator.m_ColorAnimation[2] = ColorRGBA32(1, 2, 3, 4);
    animator.SetAutodestruct(true);
    emitter.SetEmit(false);
    // The source holds five particles when it is cloned, so a count of zero on the copy shows that
    // they were left behind.
    emitter.Emit(5u, 1.0f);

    Quelt::GameObject* copy = static_cast<Quelt::GameObject*>(CloneObject(emitter.GetGameObject()));
    ASSERT_NE(copy, nullptr);
    EllipsoidParticleEmitter* copiedEmitter = copy->QueryComponent<EllipsoidParticleEmitter>();
    ParticleAnimator* copiedAnimator = copy->QueryComponent<ParticleAnimator>();
    ASSERT_NE(copiedEmitter, nullptr);
    ASSERT_NE(copiedAnimator, nullptr);
    EXPECT_EQ(copiedEmitter->m_MinEmission, 7.0f);
    EXPECT_EQ(copiedEmitter->m_Ellipsoid, Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FALSE(copiedEmitter->GetUseWorldSpace());
    EXPECT_FALSE(copiedEmitter->IsEmitting());
    EXPECT_EQ(copiedEmitter->GetParticleCount(), 0) << "particles are not serialized";
    EXPECT_EQ(copiedAnimator->m_ColorAnimation[2].GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
    EXPECT_TRUE(copiedAnimator->GetAutodestruct());
    EXPECT_TRUE(copiedEmitter->IsLinked()) << "an active clone joins the emitters";
    // MakeObject did not create the copy, so TearDown does not know it and the test has to destroy
    // it.
    DestroyObjectHighLevel(copy);
}
