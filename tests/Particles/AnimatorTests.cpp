// The animator's step on hand-made particles: energy and removal (NaN included), the colour blend,
// damping and forces, size growth, and the stopped simulation.
#include "tests/Particles/ParticleTestSupport.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include <cmath>

namespace
{
// The emitter and the animator sit on one object, and the tests never call the animator: they set
// its fields and step the emitter, whose update applies them.
class Animator : public ParticleTest
{
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        Quelt::GameObject& object = MakeObject("Animated", Vector3f::zero);
        m_Emitter = &Add<EllipsoidParticleEmitter>(object);
        m_Emitter->SetEmit(false);
        m_Animator = &Add<ParticleAnimator>(object);
    }
    void EmitOne(float energy, const Vector3f& velocity = Vector3f::zero)
    {
        m_Emitter->Emit(Vector3f::zero, velocity, 1.0f, energy, ColorRGBA32(255, 255, 255, 255), 0.0f, 0.0f);
    }
    // The time step is passed in directly, so the expected values do not depend on a clock.
    void Step(float dt) { m_Emitter->UpdateParticleSystem(dt); }

    EllipsoidParticleEmitter* m_Emitter = nullptr;
    ParticleAnimator* m_Animator = nullptr;
};
} // namespace

TEST_F(Animator, ParticlesWhoseEnergyRunsOutOrIsNaNAreRemoved)
{
    EmitOne(0.5f);
    // Comparisons with NaN are false, so a removal that asked only whether the energy is at or
    // below zero would keep this particle for good.
    EmitOne(std::nanf(""));
    EmitOne(2.0f);
    EmitOne(-1.0f);
    Step(0.5f);
    ASSERT_EQ(m_Emitter->GetParticleCount(), 1) << "exactly zero, NaN and negative energies die";
    // The third particle is the survivor, 2.0 - 0.5, and has moved to the front of the array.
    EXPECT_FLOAT_EQ(m_Emitter->GetParticles()[0].energy, 1.5f);
}

TEST_F(Animator, TheColourRunsThroughTheFiveColoursOverTheLife)
{
    m_Animator->m_ColorAnimation[0] = ColorRGBA32(200, 0, 0, 255);
    m_Animator->m_ColorAnimation[1] = ColorRGBA32(0, 200, 0, 255);
    m_Animator->m_ColorAnimation[2] = ColorRGBA32(0, 0, 200, 255);
    m_Animator->m_ColorAnimation[3] = ColorRGBA32(0, 0, 0, 0);
    m_Animator->m_ColorAnimation[4] = ColorRGBA32(100, 100, 100, 100);
    EmitOne(4.0f);
    Step(0.0001f);
    ColorRGBA32 c = m_Emitter->GetParticles()[0].color;
    EXPECT_NEAR(c.r, 200, 1) << "a newborn shows the first colour";
    // Both steps add up to 2 s of a 4 s life. Five colours span four equal stretches of 1 s, so
    // this is exactly where the third colour stands.
    Step(2.0f - 0.0001f);
    c = m_Emitter->GetParticles()[0].color;
    EXPECT_NEAR(c.b, 200, 1) << "half way: the middle colour";
    EXPECT_EQ(c.r, 0);
}

TEST_F(Animator, AZeroStartEnergyGivesTheFirstColourInsteadOfAnUndefinedIndex)
{
    m_Animator->m_ColorAnimation[0] = ColorRGBA32(10, 20, 30, 40);
    SimpleParticle record{};
    record.energy = 1.0f;
    record.startEnergy = 0.0f;
    m_Emitter->WriteParticles(&record, 1);
    // Written start energies are raised to the energy; set it to zero directly as a script could not.
    m_Emitter->GetParticles()[0].startEnergy = 0.0f;
    // The share of the life already spent would be a division by zero here; the step must settle
    // on the first colour.
    Step(0.1f);
    EXPECT_EQ(m_Emitter->GetParticles()[0].color.r, 10);
}

// The third case fixes the order: a damping of 0 wipes out the old velocity, and the force of -3
// still counts in full, so it is added after the damping.
TEST_F(Animator, DampingAndForcesShapeTheVelocity)
{
    struct Case
    {
        float damping;
        Vector3f force;
        Vector3f expected; // velocity after 1 s in one step, starting from (2, 0, 0)
    };
    const Case cases[] = {
        {1.0f, Vector3f::zero, Vector3f(2.0f, 0.0f, 0.0f)},
        {0.5f, Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f)},
        {0.0f, Vector3f(0.0f, -3.0f, 0.0f), Vector3f(0.0f, -3.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // Clears the previous case's particle, so that index 0 is the one emitted below.
        m_Emitter->ClearParticles();
        m_Animator->m_Damping = c.damping;
        m_Animator->m_Force = c.force;
        EmitOne(10.0f, Vector3f(2.0f, 0.0f, 0.0f));
        Step(1.0f);
        const Particle& p = m_Emitter->GetParticles()[0];
        EXPECT_NEAR(Magnitude(p.velocity - c.expected), 0.0f, 1e-5f) << c.damping;
        // The particle starts at the origin and the step is 1 s, so its position equals the
        // velocity it moved with.
        EXPECT_NEAR(Magnitude(p.position - c.expected), 0.0f, 1e-5f) << "moved by the new velocity";
    }
}

TEST_F(Animator, SizeGrowthCompoundsAndMinusOneCollapses)
{
    m_Animator->m_SizeGrow = 1.0f;
    EmitOne(10.0f);
    Step(1.0f);
    EXPECT_FLOAT_EQ(m_Emitter->GetParticles()[0].size, 2.0f);
    m_Animator->m_SizeGrow = -1.0f;
    // Growth is a power of the time, size * (1 + grow)^dt: 1 * 2^1 gave 2 above, and 0^0.1 is 0
    // here. A linear step would have left 2 * (1 - 0.1) = 1.8.
    Step(0.1f);
    EXPECT_FLOAT_EQ(m_Emitter->GetParticles()[0].size, 0.0f);
}

TEST_F(Animator, AStoppedSimulationLeavesParticlesAlone)
{
    m_Animator->m_StopSimulation = true;
    EmitOne(0.1f, Vector3f(1.0f, 0.0f, 0.0f));
    // Ten times the particle's energy, so it would die in this step if the simulation were
    // running.
    Step(1.0f);
    ASSERT_EQ(m_Emitter->GetParticleCount(), 1);
    EXPECT_FLOAT_EQ(m_Emitter->GetParticles()[0].energy, 0.1f);
    EXPECT_EQ(m_Emitter->GetParticles()[0].position, Vector3f::zero);
}

TEST_F(Animator, ColourBytesBlendByTheFloorOfTheStep)
{
    const ColorRGBA32 a(0, 255, 100, 100), b(255, 0, 100, 0);
    // The results fit a share of 255/256 rounded down: rising, 255 * 255 / 256 = 254.004 becomes
    // 254; falling, -254.004 becomes -255 and so reaches 0.
    const ColorRGBA32 full = Lerp(a, b, 255);
    EXPECT_EQ(full.r, 254) << "a rising channel ends one below";
    EXPECT_EQ(full.g, 0) << "a falling channel reaches the end";
    EXPECT_EQ(full.b, 100);
    EXPECT_EQ(Lerp(a, b, 0).GetUInt32(), a.GetUInt32());
}
