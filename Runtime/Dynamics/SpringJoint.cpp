// Runtime/Dynamics/SpringJoint.cpp
// `SpringJoint` (SpringJoint.h): a kit distance joint whose band and spring the component sets.
#include "Runtime/Dynamics/SpringJoint.h"

#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/JointSettings.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Quelt
{
// Holds the spring, damper and two distances, and copies them into the kit's joint description.
// Creation and later edits both go through `WriteSettings`, so they hand the kit the same values.
// The setters store a number first and then call `Apply`, which reads it back from the fields.
IMPLEMENT_CLASS(SpringJoint)
IMPLEMENT_OBJECT_SERIALIZE(SpringJoint)

// The constructor gives the values Reset gives, so a joint neither loaded nor reset holds no garbage.
SpringJoint::SpringJoint(BaseAllocator* allocator, ObjectCreationMode mode)
    : Joint(allocator, mode), m_Spring(2.0f), m_Damper(0.2f), m_MinDistance(0.0f), m_MaxDistance(0.5f)
{
}

void SpringJoint::Reset()
{
    Super::Reset();
    m_Spring = 2.0f;
    m_Damper = 0.2f;
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
}

// Uses the values from `Reset` as fallbacks, so the two must be changed together.
void SpringJoint::CheckLoadedValues()
{
    Joint::CheckLoadedValues();
    CheckLoadedValue(m_Spring, IsFiniteNotNegative(m_Spring), 2.0f, *this, "spring");
    CheckLoadedValue(m_Damper, IsFiniteNotNegative(m_Damper), 0.2f, *this, "damper");
    CheckLoadedValue(m_MinDistance, IsFiniteNotNegative(m_MinDistance), 0.0f, *this, "minDistance");
    CheckLoadedValue(m_MaxDistance, IsFiniteNotNegative(m_MaxDistance), 0.5f, *this, "maxDistance");
}

void SpringJoint::WriteSettings(PhysicsKit::JointDescription& d) const
{
    d.spring = m_Spring;
    d.damper = m_Damper;
    // The fields stay as set and only the description is ordered, so the setters can be called in
    // either order: with a maximum of 0.5, setting the minimum to 2 gives a band of 0.5 to 2.
    d.minDistance = std::min(m_MinDistance, m_MaxDistance);
    d.maxDistance = std::max(m_MinDistance, m_MaxDistance);
    // Or-ing keeps flags already in the description.
    d.distanceFlags |= PhysicsKit::kDistanceMaxEnabled | PhysicsKit::kDistanceMinEnabled |
                       PhysicsKit::kDistanceSpringEnabled;
}

void SpringJoint::Create()
{
    CreateOrUpdate(PhysicsKit::kJointDistance, [this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

void SpringJoint::Apply()
{
    ReloadSettings([this](PhysicsKit::JointDescription& d) { WriteSettings(d); });
}

// The finite test must come first: NaN < 0 is false, so the second test alone would let NaN
// through.
bool SpringJoint::RefusedValue(float value, const char* what) const
{
    return Refused(!std::isfinite(value), what) ||
           RefusedNegative(value < 0.0f, what, kJointSource, GetInstanceID());
}

void SpringJoint::SetSpring(float spring)
{
    // Returning here keeps the old value and leaves the joint untouched.
    if (RefusedValue(spring, "SpringJoint.spring"))
        return;
    m_Spring = spring;
    Apply();
}

void SpringJoint::SetDamper(float damper)
{
    if (RefusedValue(damper, "SpringJoint.damper"))
        return;
    m_Damper = damper;
    Apply();
}

void SpringJoint::SetMinDistance(float distance)
{
    if (RefusedValue(distance, "SpringJoint.minDistance"))
        return;
    m_MinDistance = distance;
    Apply();
}

void SpringJoint::SetMaxDistance(float distance)
{
    if (RefusedValue(distance, "SpringJoint.maxDistance"))
        return;
    m_MaxDistance = distance;
    Apply();
}

} // namespace Quelt
