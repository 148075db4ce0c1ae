/*
 * Computes the wind on a tree just before it is drawn and passes it to the tree's material
 * properties. Zones enter and leave the manager's list as they are switched on and off. When a
 * Tree receives its render message, it asks the manager for the sum over that list at its
 * renderer's bounds. The manager holds plain pointers, so a zone must be off the list before it is
 * destroyed.
 */
#include "Runtime/Camera/WindZone.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(WindZone)
IMPLEMENT_OBJECT_SERIALIZE(WindZone)
IMPLEMENT_CLASS_HAS_INIT(Tree)
IMPLEMENT_OBJECT_SERIALIZE(Tree)

// ---- zones ----

WindZone::~WindZone()
{
    // Covers a zone destroyed while still listed, which would otherwise leave a dangling pointer
    // in the manager.
    if (m_Listed)
        WindManager::GetInstance().Remove(*this);
}

void WindZone::Reset()
{
    Super::Reset();
    m_Mode = kDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AddToManager()
{
    // The flag makes repeated calls harmless: a zone listed twice would have its wind counted
    // twice.
    if (!m_Listed)
        WindManager::GetInstance().Add(*this);
    m_Listed = true;
}

void WindZone::RemoveFromManager()
{
    if (m_Listed)
        WindManager::GetInstance().Remove(*this);
    m_Listed = false;
}

namespace
{
// Zero inside the box.
float WindSqrDistanceToBox(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Distance beyond the box on this axis: a point 5 from the centre with extent 2 is 3
        // outside and adds 9.
        const float outside =
            std::max(0.0f, std::fabs(point[axis] - box.GetCenter()[axis]) - box.GetExtent()[axis]);
        sum += outside * outside;
    }
    return sum;
}
} // namespace

Vector4f WindZone::ComputeWindForce(const AABB& box, float time) const
{
    const Vector3f& centre = box.GetCenter();
    // The position terms put trees in different places out of step: 10 units along x shift the
    // phase by 1. At the default frequency of 0.01 the fastest cosine repeats every 200 seconds.
    const float phase = time * kPI * m_WindPulseFrequency + 0.1f * centre.x + 0.1f * centre.z;
    // The cosine sum stays within -3 to 3, so with the default magnitude of 0.5 the pulse stays
    // between about 0.5 and 1.5.
    float pulse = 1.0f + (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f *
                             m_WindPulseMagnitude;
    const Transform* transform = QueryComponent<Transform>();
    if (transform == nullptr)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f direction;
    if (m_Mode == kDirectional)
        direction = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    else
    {
        const Vector3f position = transform->GetPosition();
        // With radius 20 and the box 10 away, this is 1 - 100 / 400 = 0.75; at 20 or more it is
        // zero or negative.
        const float reach = 1.0f - WindSqrDistanceToBox(position, box) / (m_Radius * m_Radius);
        // Also false for NaN (a zero radius over a zero distance).
        if (!(reach > 0.0f))
            return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
        // The aim is three quarters of the way up the box: for a box from y = 0 to 8, centre 4
        // plus half the extent of 4 gives 6.
        pulse *= reach;
        // A zone at that very point blows nowhere rather than in a NaN direction.
        direction =
            NormalizeSafe(Vector3f(centre.x, centre.y + 0.5f * box.GetExtent().y, centre.z) - position);
    }
    return Vector4f(m_WindMain * direction.x * pulse, m_WindMain * direction.y * pulse,
                    m_WindMain * direction.z * pulse, m_WindTurbulence * pulse);
}

// ---- the manager ----

WindManager& WindManager::GetInstance()
{
    // Never deleted, so zones destroyed late in shutdown can still remove themselves.
    static WindManager* s_Instance = new WindManager;
    return *s_Instance;
}

void WindManager::Add(WindZone& zone)
{
    m_Zones.push_back(&zone);
}

void WindManager::Remove(WindZone& zone)
{
    m_Zones.erase(std::remove(m_Zones.begin(), m_Zones.end(), &zone), m_Zones.end());
}

Vector4f WindManager::ComputeWindForce(const AABB& box) const
{
    // Read once, so all zones are evaluated at the same moment.
    const float seconds = static_cast<float>(GetTimeSinceLevelLoadOrZero());
    Vector4f sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const WindZone* zone : m_Zones)
    {
        const Vector4f force = zone->ComputeWindForce(box, seconds);
        // Opposite winds cancel in x, y and z, but turbulence in w does not depend on direction
        // and still adds up.
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}

// ---- trees ----

void Tree::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(ClassID(Tree), kOnWillRenderObject,
                                              &MessageCallbackVoid<Tree, &Tree::OnWillRenderObject>, 0);
}

UInt32 Tree::CalculateSupportedMessages()
{
    return Quelt::kHasOnWillRenderObject;
}

void Tree::OnWillRenderObject()
{
    MeshRenderer* renderer = QueryComponent<MeshRenderer>();
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    MaterialPropertyBlock* block = renderer->GetPropertyBlock();
    // Anything else stored in this renderer's block is lost on each call, so other per-renderer
    // properties cannot be kept there.
    block->Clear();
    const float value[4] = {wind.x, wind.y, wind.z, wind.w};
    static Vorlex::FastPropertyName s_Wind("_Wind");
    block->AddPropertyVector(s_Wind, value);
}
