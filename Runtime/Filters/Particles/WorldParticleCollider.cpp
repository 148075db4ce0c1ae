/*
 * Walks an emitter's particle array after the particles have moved, testing each one's last step
 * with a ray and rewriting position, velocity and energy on a hit. Locally simulated particles are
 * taken to world space for the test and back for storing. Dead particles leave the array during
 * the walk, while messages wait in a local list until it ends.
 */
#include "Runtime/Filters/Particles/WorldParticleCollider.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Transform/Transform.h"
#include <utility>
#include <vector>

IMPLEMENT_CLASS(WorldParticleCollider)
IMPLEMENT_OBJECT_SERIALIZE(WorldParticleCollider)

WorldParticleCollider::WorldParticleCollider(BaseAllocator* allocator, ObjectCreationMode mode)
    : Component(allocator, mode)
{
}

void WorldParticleCollider::Reset()
{
    Super::Reset();
    m_BounceFactor = 0.5f;
    m_CollisionEnergyLoss = 0.0f;
    m_CollidesWith.m_Bits = 0xFFFFFFFFu;
    m_SendCollisionMessage = false;
    m_MinKillVelocity = 0.0f;
}

namespace
{
void SendParticleCollision(int receiverID, int otherID)
{
    // IDs are resolved again for every message, because an earlier receiver may have destroyed
    // either object.
    Object* receiver = Object::IDToPointer(receiverID);
    Object* other = Object::IDToPointer(otherID);
    if (receiver == nullptr || other == nullptr)
        return;
    static_cast<Quelt::GameObject*>(receiver)->SendMessage(kParticleCollisionEvent, other,
                                                           ClassID(GameObject));
}
} // namespace

void WorldParticleCollider::UpdateParticleCollider(ParticleArray& particles, PrivateParticleInfo& info,
                                                   float dt)
{
    PhysicsManager* physics = GetPhysicsManager();
    if (physics == nullptr)
        return;
    const float killSpeedSquared = m_MinKillVelocity * m_MinKillVelocity;
    const bool local = !info.useWorldSpace;
    Matrix4x4f toWorld = Matrix4x4f::identity;
    Matrix4x4f toLocal = Matrix4x4f::identity;
    if (local)
    {
        if (Transform* transform = QueryComponent<Transform>())
        {
            // Without the scale, lengths agree in both spaces, so the particle's size and speed
            // need no conversion. With no transform both matrices stay identity.
            toWorld = transform->GetLocalToWorldMatrixNoScale();
            toLocal = transform->GetWorldToLocalMatrixNoScale();
        }
    }
    // (this game object, hit game object) per hit, delivered once the walk is over.
    std::vector<std::pair<int, int>> messages;
    const int selfObjectID = GetGameObjectInstanceID();

    size_t i = 0;
    while (i < particles.size())
    {
        Particle& p = particles[i];
        Vector3f step = p.velocity * dt;
        Vector3f position = p.position;
        Vector3f velocity = p.velocity;
        if (local)
        {
            step = toWorld.MultiplyVector3(step);
            position = toWorld.MultiplyPoint3(position);
            velocity = toWorld.MultiplyVector3(velocity);
        }
        const float length = Magnitude(step);
        // A particle that hardly moved has no usable direction; skipping it also avoids dividing
        // by zero below.
        if (length < 0.00001f)
        {
            ++i;
            continue;
        }
        RaycastHit hit;
        // The particle already stands at the end of its step, so the ray starts one step back.
        const Ray ray(position - step, step / length);
        if (!physics->Raycast(ray, length + 0.5f * p.size, hit, static_cast<int>(m_CollidesWith.m_Bits)))
        {
            ++i;
            continue;
        }
        velocity = velocity * m_BounceFactor;
        // With bounce 0.5 and normal (0, 1, 0), velocity (3, -4, 0) is first scaled to (1.5, -2,
        // 0), then mirrored to (1.5, 2, 0).
        velocity = velocity - 2.0f * Dot(velocity, hit.normal) * hit.normal;
        position = hit.point + hit.normal * (0.51f * p.size);
        if (local)
        {
            position = toLocal.MultiplyPoint3(position);
            velocity = toLocal.MultiplyVector3(velocity);
        }
        p.position = position;
        p.velocity = velocity;
        if (m_SendCollisionMessage && hit.collider != nullptr && hit.collider->GetGameObjectPtr() != nullptr)
            messages.emplace_back(selfObjectID, hit.collider->GetGameObjectInstanceID());
        p.energy -= m_CollisionEnergyLoss;
        if (!IsParticleAlive(p.energy) || SqrMagnitude(p.velocity) < killSpeedSquared)
        {
            // The last particle now occupies slot i, so i stays put to test that one next; p no
            // longer refers to the killed particle.
            KillParticle(particles, i);
            continue;
        }
        // The bounce may have moved the particle outside the bounds, which are only grown here.
        info.aabb.Encapsulate(p.position);
        ++i;
    }
    // From here on this component may be destroyed by a receiver: only locals are used.
    for (const std::pair<int, int>& message : messages)
    {
        SendParticleCollision(message.first, message.second);
        SendParticleCollision(message.second, message.first);
    }
}
