/*
 * Runs particle emitters: it keeps the active ones in a list, updates them once per call of
 * UpdateAllParticleSystems and offers bulk reading and writing of their particles. An update goes
 * from timed emission to the animator, the collider and the renderer, sharing the particle array
 * and m_PrivateInfo. Emission grows the array, computes the common velocity and rotation, and
 * leaves placement to the SetupParticles override, which uses the random helpers here. The current
 * and previous emitter positions must move together, as their difference gives both the birth path
 * and the inherited velocity.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RandomDirections.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <algorithm>
#include <cmath>

QUELT_IMPLEMENT_CLASS_INTERNAL(ParticleEmitter, true, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

namespace
{
// Allocated on first use and not freed here, so the list is still there for emitters that unlink
// while the program exits.
List<ListNode<ParticleEmitter>>& ActiveEmitters()
{
    static List<ListNode<ParticleEmitter>>* s_List = new List<ListNode<ParticleEmitter>>;
    return *s_List;
}

constexpr float kMaxEnergyClamp = 1e20f;

// An infinite lifetime becomes finite, so an emission rate of 0 times it gives 0 in the capacity
// sum instead of NaN.
float ClampEnergy(float energy)
{
    return std::clamp(energy, 0.0f, kMaxEnergyClamp);
}

// A capacity target from a float count: 0 for negative or NaN values.
unsigned CountFromFloat(float value)
{
    // The negated test also catches NaN, which fails ordered comparisons; converting a NaN or a
    // value of -1 or less to unsigned would be undefined.
    if (!(value > 0.0f))
        return 0;
    return static_cast<unsigned>(value);
}

// The capacity timed emission grows the particle array to: a burst, or the particles a steady rate
// keeps alive (the sums in single precision), within the particle limit.
unsigned TimedEmissionCapacity(bool oneShot, float maxEmission, float maxEnergy)
{
    const float limit = static_cast<float>(kMaxParticleCount);
    unsigned target;
    // A burst rounds to the nearest count, while a steady rate rounds up. 10 per second living 2.5
    // s make 25, and 25 + 0.99999994 rounds to 26 in single precision, so one slot is spare.
    // Limiting before the sum keeps the conversion in range.
    if (oneShot)
        target = CountFromFloat(std::min(maxEmission, limit) + 0.5f);
    else
        target = CountFromFloat(std::min(maxEmission * maxEnergy, limit) + 0.99999994f);
    return std::min(target, kMaxParticleCount);
}
} // namespace

ParticleEmitter::ParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode)
{
}

ParticleEmitter::~ParticleEmitter() = default;

// Does nothing when the link already matches, so callers may repeat it freely.
void ParticleEmitter::UpdateManagerState(bool active)
{
    if (active == m_EmittersListNode.IsInList())
        return;
    if (active)
        ActiveEmitters().push_back(m_EmittersListNode);
    else
        m_EmittersListNode.RemoveFromList();
}

void ParticleEmitter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The capacity the first timed emission would grow the array to, taken now: an emitter whose
    // emission is switched on in flight (the craft's flames) then allocates nothing at that frame.
    const unsigned capacity = TimedEmissionCapacity(m_OneShot, m_MaxEmission, ClampEnergy(m_MaxEnergy));
    if (m_Particles.capacity() < capacity)
        m_Particles.reserve(capacity);
    if (IsActive())
        ResetEmitterPos();
    // A burst needs an empty array, so clearing here lets it fire after waking.
    if (m_OneShot)
        ClearParticles();
    UpdateManagerState(IsActive());
}

// Clearing hadEverEmitted keeps emission from before the deactivation from triggering autodestruct
// later. The particles themselves stay in the array.
void ParticleEmitter::Deactivate(Quelt::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    m_PrivateInfo.hadEverEmitted = false;
    UpdateManagerState(false);
}

// Switching on restarts the position history; otherwise the distance travelled while off would
// count as one frame's movement and throw the first particles along it. Repeating the current
// value leaves that history alone.
void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateManagerState(IsActive());
    if (emit)
        ResetEmitterPos();
}

// Equal positions mean no movement, hence no inherited velocity and no birth path. Emitters in
// local space stay at the origin.
void ParticleEmitter::ResetEmitterPos()
{
    Transform* transform = QueryComponent<Transform>();
    m_EmitterPos = m_UseWorldSpace && transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    m_PrevEmitterPos = m_EmitterPos;
}

void ParticleEmitter::UpdateAllParticleSystems()
{
    TimeManager* time = GetTimeManager();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // The walk runs over instance IDs taken before it starts: a script reached from an update (a
    // collision message, an autodestruct) may destroy any emitter, not only the one being updated.
    static std::vector<int> s_Walk;
    // A nested call gets its own vector, because refilling s_Walk would disturb the outer loop.
    // The static one keeps its storage between frames.
    static bool s_Walking = false;
    std::vector<int> nested;
    std::vector<int>& walk = s_Walking ? nested : s_Walk;
    const bool outermost = !s_Walking;
    walk.clear();
    for (ListNode<ParticleEmitter>& node : ActiveEmitters())
        walk.push_back(node->GetInstanceID());
    s_Walking = true;
    for (size_t i = 0; i < walk.size(); ++i)
    {
        // The ID is looked up at its turn, so an emitter destroyed earlier in the walk comes back
        // null and is skipped. Emitters linked during the walk wait for the next one.
        Object* object = Object::IDToPointer(walk[i]);
        if (object == nullptr || !object->IsDerivedFrom(ClassID(ParticleEmitter)))
            continue;
        ParticleEmitter& emitter = static_cast<ParticleEmitter&>(*object);
        if (emitter.IsLinked())
            emitter.UpdateParticleSystem(deltaTime);
    }
    // Cleared by the outermost call alone; a nested one doing so would let the next nested call
    // overwrite s_Walk.
    if (outermost)
        s_Walking = false;
}

// The generators are reset before the first update draws from them, so that update starts from the
// same random state.
void ParticleEmitter::UpdateAllParticleSystemsAfterLoad()
{
    ResetParticleRandomGenerators();
    UpdateAllParticleSystems();
}

// The order matters: m_PrivateInfo is filled before the animator reads it, new particles are
// emitted before the animator ages them and measures the bounds, and the renderer runs last on the
// final state.
void ParticleEmitter::UpdateParticleSystem(float deltaTime)
{
    if (!IsActive() || !m_Enabled)
        return;
    m_PrivateInfo.maxEmitterParticleSize = m_MaxSize;
    m_PrivateInfo.maxParticleSize = m_MaxSize;
    m_PrivateInfo.maxEnergy = ClampEnergy(m_MaxEnergy);
    m_PrivateInfo.useWorldSpace = m_UseWorldSpace;
    if (m_Emit)
        m_PrivateInfo.hadEverEmitted = true;
    m_PrivateInfo.isEmitting = m_Emit;

    ParticleAnimator* animator = QueryComponent<ParticleAnimator>();
    if (m_Emit)
    {
        // A spent one-shot emitter whose object is about to go fires no new burst.
        const bool spentOneShot = animator != nullptr && m_OneShot && m_Particles.empty() &&
                                  animator->WillAutoDestructIfNoParticles(m_PrivateInfo);
        if (!spentOneShot)
            TimedEmit(deltaTime);
    }
    if (animator != nullptr)
        animator->UpdateAnimator(m_Particles, m_PrivateInfo, deltaTime);
    if (WorldParticleCollider* collider = QueryComponent<WorldParticleCollider>())
    {
        // The ID is taken beforehand because this object may be gone after the call; the check
        // then compares pointers before it touches a member.
        const int selfID = GetInstanceID();
        collider->UpdateParticleCollider(m_Particles, m_PrivateInfo, deltaTime);
        // A collision receiver may have destroyed this emitter or its game object.
        if (Object::IDToPointer(selfID) != this || GetGameObjectPtr() == nullptr)
            return;
    }
    if (ParticleRenderer* renderer = QueryComponent<ParticleRenderer>())
        renderer->UpdateParticleRenderer();
}

// Turns the emission settings into a whole number of new particles for this frame. The rate is
// drawn even when nothing ends up being emitted, so the generator advances once per call.
void ParticleEmitter::TimedEmit(float deltaTime)
{
    const unsigned target = TimedEmissionCapacity(m_OneShot, m_MaxEmission, m_PrivateInfo.maxEnergy);
    if (m_Particles.capacity() < target)
        m_Particles.reserve(target);

    float rate = RangedRandom(gEmitterRand, m_MinEmission, m_MaxEmission);
    if (rate > static_cast<float>(target))
        rate = static_cast<float>(target);

    unsigned count = 0;
    if (!m_OneShot)
    {
        // The part below one particle is carried over: 24 per second over 0.0625 s gives 1.5, so
        // one is emitted and 0.5 waits for the next frame. A negative sum is carried too, but NaN
        // is reset because it would otherwise stay in the sum for good.
        const float accumulated = m_EmissionFraction + rate * deltaTime;
        if (accumulated > 0.0f)
        {
            count = static_cast<unsigned>(accumulated);
            m_EmissionFraction = accumulated - static_cast<float>(count);
        }
        else
            m_EmissionFraction = std::isnan(accumulated) ? 0.0f : accumulated;
    }
    else if (m_Particles.empty())
        count = CountFromFloat(rate + 0.5f);

    // Timed emission fills the reserved capacity and does not grow it; particles beyond the room
    // are dropped, not postponed.
    const size_t room = m_Particles.capacity() - m_Particles.size();
    count = static_cast<unsigned>(std::min<size_t>(count, room));

    // Runs even when the count is 0, so the next emission sees one frame of movement and not the
    // whole path since the last particle.
    if (m_UseWorldSpace)
    {
        m_PrevEmitterPos = m_EmitterPos;
        Transform* transform = QueryComponent<Transform>();
        m_EmitterPos = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    }
    else
        m_EmitterPos = m_PrevEmitterPos = Vector3f::zero;

    if (count > 0)
        Emit(count, CalcInvDeltaTime(deltaTime));
}

// Adds up to count particles and has the subclass set them up. SetupParticles may shrink the array
// again, so the final size can be below newCount.
void ParticleEmitter::Emit(unsigned count, float invDeltaTime)
{
    if (count == 0)
        return;
    // The first emission has no earlier position worth comparing with, so the movement is set to
    // zero.
    if (m_FirstFrame)
    {
        ResetEmitterPos();
        m_FirstFrame = false;
    }
    const unsigned oldCount = static_cast<unsigned>(m_Particles.size());
    // Capped before the sum so that a huge count cannot wrap below the current one.
    const unsigned newCount = std::min(oldCount + std::min(count, kMaxParticleCount), kMaxParticleCount);
    if (newCount <= oldCount)
        return;
    // Resized first because SetupParticles fills existing slots, starting at oldCount.
    m_Particles.resize(newCount);
    Vector3f velocityOffset;
    Matrix3x3f rotation;
    CalcOffsets(&velocityOffset, &rotation, invDeltaTime);
    SetupParticles(m_Particles, velocityOffset, rotation, static_cast<int>(oldCount));
}

// Adds one particle with the given values, taken as they are in the simulation space without the
// emitter's transform or random motion. Angles arrive in degrees and are stored in radians. This
// path may grow the array beyond the timed capacity, up to the particle limit.
void ParticleEmitter::Emit(const Vector3f& position, const Vector3f& velocity, float size, float energy,
                           const ColorRGBA32& color, float rotation, float angularVelocity)
{
    if (m_Particles.size() >= kMaxParticleCount)
        return;
    Particle particle;
    particle.position = position;
    particle.velocity = velocity;
    particle.size = size;
    particle.rotation = rotation * kDegreesToRadians;
    particle.angularVelocity = angularVelocity * kDegreesToRadians;
    particle.energy = energy;
    particle.startEnergy = energy;
    particle.color = color;
    m_Particles.push_back(particle);
    m_PrivateInfo.aabb.Encapsulate(position);
    UpdateManagerState(IsActive());
}

void ParticleEmitter::ClearParticles()
{
    m_Particles.clear();
    UpdateManagerState(IsActive());
}

// The extra time makes up for the animator ageing a new particle in the update that emits it. With
// energy 2 and a step of 0.5 it starts at 2.501 and stands at 2.001 afterwards, so it still lives
// its full time.
void ParticleEmitter::InitParticleEnergy(Rand& rand, Particle& particle, float deltaTime) const
{
    const float energy = ClampEnergy(RangedRandom(rand, m_MinEnergy, m_MaxEnergy));
    particle.startEnergy = energy;
    particle.energy = energy + deltaTime + 0.001f;
}

// Spreads births over the frame so that a fast emitter leaves a trail and not clumps. Two separate
// draws are used, first for the time along the velocity, then for the point on the emitter's path:
// a move from 0 to 10 with a draw of 0.25 adds 2.5.
Vector3f ParticleEmitter::RandomBirthPosition(Rand& rand, float deltaTime,
                                              const Vector3f& velocityOffset) const
{
    Vector3f position = m_PrevEmitterPos;
    position += RangedRandom(rand, 0.0f, deltaTime) * velocityOffset;
    position += (m_EmitterPos - m_PrevEmitterPos) * rand.GetFloat();
    return position;
}

// Adds to the velocity, which must be set beforehand, but overwrites rotation and spin. The spin
// angle takes a draw only when m_RndRotation is on, so that switch shifts the later random
// numbers.
void ParticleEmitter::AddRandomMotion(Rand& rand, Particle& p, const Matrix3x3f& rotation) const
{
    const Vector3f inBall = RandomPointInsideUnitSphere(rand);
    p.velocity += rotation.MultiplyVector3(
        Vector3f(inBall.x * m_RndVelocity.x, inBall.y * m_RndVelocity.y, inBall.z * m_RndVelocity.z));
    p.rotation = m_RndRotation ? RangedRandom(rand, 0.0f, 2.0f * kPI) : 0.0f;
    p.angularVelocity =
        (RangedRandom(rand, -m_RndAngularVelocity, m_RndAngularVelocity) + m_AngularVelocity) *
        kDegreesToRadians;
}

// In world space the emitter's own speed is added: a move of 0.5 in 0.25 s has an inverse step of
// 4 and gives 2 units per second, times m_EmitterVelocityScale. In local space the rotation is
// identity and the world velocity is brought into local axes.
void ParticleEmitter::CalcOffsets(Vector3f* velocityOffset, Matrix3x3f* rotation, float invDeltaTime)
{
    Transform* transform = QueryComponent<Transform>();
    if (m_UseWorldSpace)
    {
        Quaternionf worldRotation = Quaternionf::identity();
        if (transform != nullptr)
        {
            // Read again here so that an Emit not preceded by TimedEmit still uses the present
            // position.
            m_EmitterPos = transform->GetPosition();
            worldRotation = transform->GetRotation();
        }
        QuaternionToMatrix(worldRotation, *rotation);
        *velocityOffset = rotation->MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                          (m_EmitterPos - m_PrevEmitterPos) * invDeltaTime * m_EmitterVelocityScale;
    }
    else
    {
        rotation->SetIdentity();
        Vector3f world = m_WorldVelocity;
        if (transform != nullptr)
        {
            // Rotation and scale of the hierarchy undone.
            Matrix3x3f rotationAndScale = transform->GetWorldRotationAndScale();
            rotationAndScale.Invert();
            world = rotationAndScale.MultiplyVector3(m_WorldVelocity);
        }
        *velocityOffset = m_LocalVelocity + world;
    }
}

void ParticleEmitter::ReadParticles(SimpleParticle* out, int start, int count) const
{
    // The sum is made in size_t, so large values cannot overflow an int and slip past the test. On
    // failure nothing is written to out, which must otherwise hold count records.
    if (start < 0 || count < 0 ||
        static_cast<size_t>(start) + static_cast<size_t>(count) > m_Particles.size())
    {
        ErrorString("Reading out of bounds particles");
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const Particle& particle = m_Particles[static_cast<size_t>(start + i)];
        SimpleParticle& record = out[i];
        record.position = particle.position;
        record.velocity = particle.velocity;
        record.size = particle.size;
        record.rotation = particle.rotation * kRadiansToDegrees;
        record.angularVelocity = particle.angularVelocity * kRadiansToDegrees;
        record.energy = particle.energy;
        record.startEnergy = particle.startEnergy;
        record.color = particle.color;
    }
}

// Replaces the whole particle set; a count of 0 or less empties it, and records beyond the limit
// are cut off after the error message.
void ParticleEmitter::WriteParticles(const SimpleParticle* in, int count)
{
    if (count < 0)
        count = 0;
    if (static_cast<unsigned>(count) > kMaxParticleCount)
    {
        ErrorString(Format("You are assigning more than %d particles", static_cast<int>(kMaxParticleCount)));
        count = static_cast<int>(kMaxParticleCount);
    }
    m_PrivateInfo.aabb.Init();
    m_Particles.resize(static_cast<size_t>(count));
    // Counts the living records. A dead one does not advance it, so the next record overwrites
    // that slot: with the second of three dead, the third lands in slot 1 and the final size is 2.
    size_t written = 0;
    for (int i = 0; i < count; ++i)
    {
        const SimpleParticle& record = in[i];
        Particle& particle = m_Particles[written];
        particle.position = record.position;
        m_PrivateInfo.aabb.Encapsulate(record.position);
        particle.velocity = record.velocity;
        particle.size = record.size;
        particle.rotation = record.rotation * kDegreesToRadians;
        particle.angularVelocity = record.angularVelocity * kDegreesToRadians;
        particle.energy = record.energy;
        // Start energy is raised to at least the current energy, so the remaining share of life
        // does not begin above 1.
        particle.startEnergy = std::max(record.startEnergy, record.energy);
        particle.color = ColorRGBA32(record.color);
        if (IsParticleAlive(record.energy))
            ++written;
    }
    m_Particles.resize(written);
}
