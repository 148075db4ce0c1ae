/*
 * Gives new particles their starting state inside an ellipsoid or a shell of it. SetupParticles
 * handles the entries from firstIndex to the end and leaves earlier ones alone. All draws come
 * from one shared generator, so changing their order changes the results for a given seed.
 */
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/RandomDirections.h"
#include "Runtime/Misc/TimeManager.h"
#include <cmath>

IMPLEMENT_CLASS(EllipsoidParticleEmitter)
IMPLEMENT_OBJECT_SERIALIZE(EllipsoidParticleEmitter)

EllipsoidParticleEmitter::EllipsoidParticleEmitter(BaseAllocator* allocator, ObjectCreationMode mode)
    : ParticleEmitter(allocator, mode)
{
}

Vector3f RandomPointBetweenEllipsoid(Rand& rand, const Vector3f& extents, float minRange)
{
    const Vector3f direction = RandomUnitVector(rand);
    // The cube root spreads points evenly through the volume instead of crowding the centre. A
    // minRange of 0.125 gives a smallest scale of 0.5, leaving the inner half of each radius
    // empty. A negative minRange could make pow return NaN.
    const float scale = std::pow(RangedRandom(rand, minRange, 1.0f), 0.33333334f);
    return Vector3f(direction.x * extents.x * scale, direction.y * extents.y * scale,
                    direction.z * extents.z * scale);
}

void EllipsoidParticleEmitter::SetupParticles(ParticleArray& particles, const Vector3f& velocityOffset,
                                              const Matrix3x3f& rotation, int firstIndex)
{
    const float deltaTime = GetDeltaTimeOrZero();
    Rand& rand = gEllipsoidEmitterRand;
    for (size_t i = static_cast<size_t>(firstIndex); i < particles.size(); ++i)
    {
        Particle& p = particles[i];
        InitParticleEnergy(rand, p, deltaTime);
        p.position = RandomBirthPosition(rand, deltaTime, velocityOffset);
        // Kept unrotated, because the velocity directions below are derived from it and rotated
        // afterwards.
        const Vector3f offset = RandomPointBetweenEllipsoid(rand, m_Ellipsoid, m_MinEmitterRange);
        p.position += rotation.MultiplyVector3(offset);

        p.velocity = velocityOffset;
        AddRandomMotion(rand, p, rotation);

        // Horizontal and at right angles to the offset: (0, 0, 2) gives (1, 0, 0).
        const Vector3f a = NormalizeSafe(Vector3f(offset.z, 0.0f, -offset.x));
        const Vector3f b = NormalizeSafe(Vector3f(offset.x, 0.0f, -offset.y));
        // Points from the centre outwards, so a positive z component pushes particles away.
        const Vector3f c = NormalizeSafe(offset);
        p.velocity += rotation.MultiplyVector3(m_TangentVelocity.x * a);
        p.velocity += rotation.MultiplyVector3(m_TangentVelocity.y * b);
        p.velocity += rotation.MultiplyVector3(m_TangentVelocity.z * c);

        p.color = ColorRGBA32(255, 255, 255, 255);
        p.size = RangedRandom(rand, m_MinSize, m_MaxSize);
        m_PrivateInfo.aabb.Encapsulate(p.position);
    }
}
