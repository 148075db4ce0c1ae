/*
 * Keeps a surface asset and its one kit material in step. AwakeFromLoad builds a full description
 * from the asset's fields, creates or overwrites the kit material and remembers its index; after
 * that a setter stores its field and patches the same value into the kit through
 * ChangeKitMaterial. Without a scene or an index the setters still change the fields, and the next
 * AwakeFromLoad carries them over. Scene material 0 is a separate copy, filled from this asset's
 * kit material when the asset is the manager's cached default.
 */
#include "Runtime/Dynamics/PhysicMaterial.h"

#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Dynamics/LoadedValues.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <string>

IMPLEMENT_CLASS(PhysicMaterial)
IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

namespace
{
const char* const kMaterialSource = "Runtime/Dynamics/PhysicMaterial";
} // namespace

// Index -1 means that no kit material exists yet: the constructor touches no scene, and
// AwakeFromLoad creates the material. Owner 0 is the ID GetInstantiatedMaterial uses for a null
// owner.
PhysicMaterial::PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), frictionDirection2(0.0f, 0.0f, 0.0f),
      frictionCombine(PhysicsKit::kCombineAverage), bounceCombine(PhysicsKit::kCombineAverage),
      dynamicFriction(0.4f), staticFriction(0.4f), bounciness(0.0f), dynamicFriction2(0.0f),
      staticFriction2(0.0f), m_MaterialIndex(-1), m_Owner(0)
{
}

PhysicMaterial::~PhysicMaterial()
{
    // The kit sets the shapes that still name the index to material 0 and may hand the index out again.
    if (m_MaterialIndex > 0 && GetDynamicsScene())
        GetDynamicsScene()->ReleaseMaterial(static_cast<uint16_t>(m_MaterialIndex));
    // The manager must drop its cached reference before this object is gone; it then puts its
    // built-in friction of 0.6 into scene material 0.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists();
        manager && manager->GetCachedDefaultMaterial() == this)
        manager->DefaultMaterialDestroyed();
}

// Puts the constructor's values back into the fields alone. The kit material keeps its old
// description until AwakeFromLoad runs, and the index and owner stay as they are.
void PhysicMaterial::Reset()
{
    Super::Reset();
    frictionDirection2 = Vector3f(0.0f, 0.0f, 0.0f);
    frictionCombine = PhysicsKit::kCombineAverage;
    bounceCombine = PhysicsKit::kCombineAverage;
    dynamicFriction = 0.4f;
    staticFriction = 0.4f;
    bounciness = 0.0f;
    dynamicFriction2 = 0.0f;
    staticFriction2 = 0.0f;
}

void PhysicMaterial::BuildDescription(PhysicsKit::MaterialDescription& description) const
{
    // Starting from a fresh description leaves the flags and the anisotropy direction at the kit's
    // defaults, so a caller has to run UpdateFrictionDirection2 after handing the description
    // over.
    description = PhysicsKit::MaterialDescription();
    description.dynamicFriction = dynamicFriction;
    description.staticFriction = staticFriction;
    // A loaded bounciness is limited here and the field is left alone: 1.5 reaches the kit as 1
    // while GetBounciness still answers 1.5.
    description.restitution = std::clamp(bounciness, 0.0f, 1.0f);
    description.frictionCombine = frictionCombine;
    description.restitutionCombine = bounceCombine;
    description.dynamicFriction2 = dynamicFriction2;
    description.staticFriction2 = staticFriction2;
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    PhysicsKit::Scene* scene = GetDynamicsScene();
    if (!scene)
        return;
    PhysicsKit::MaterialDescription description;
    BuildDescription(description);
    // An index above 0 is a material this asset owns, so a repeated awake overwrites it in place
    // and the shapes that hold the index need no update.
    if (m_MaterialIndex > 0)
        scene->SetMaterial(static_cast<uint16_t>(m_MaterialIndex), description);
    else
    {
        const uint16_t index = scene->CreateMaterial(description);
        // On failure the index stays negative, so GetMaterialIndex answers 0 and a later awake
        // tries to create the material again.
        if (index == PhysicsKit::kInvalidMaterial)
        {
            QUELT_LOG("The physic material could not be created; its colliders use the default material.",
                      kMaterialSource, kLogModeError, GetInstanceID());
            return;
        }
        m_MaterialIndex = index;
    }
    // Needs the index stored above, because ChangeKitMaterial does nothing without one.
    UpdateFrictionDirection2();
    // Comes last, so that scene material 0 receives the finished description with the friction
    // direction and its flag.
    if (PhysicsManager* manager = GetPhysicsManagerIfExists();
        manager && manager->GetCachedDefaultMaterial() == this)
        CopyMaterialToDefault();
}

// Edits what the kit holds instead of rebuilding it from the fields. A rebuild would clamp a
// bounciness set at run time and drop the anisotropy direction and flag.
template <class Change> void PhysicMaterial::ChangeKitMaterial(Change change)
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    PhysicsKit::MaterialDescription description;
    if (!scene || m_MaterialIndex <= 0 ||
        !scene->GetMaterial(static_cast<uint16_t>(m_MaterialIndex), description))
        return;
    change(description);
    scene->SetMaterial(static_cast<uint16_t>(m_MaterialIndex), description);
}

void PhysicMaterial::UpdateFrictionDirection2()
{
    const float length = Magnitude(frictionDirection2);
    const Vector3f direction = frictionDirection2;
    ChangeKitMaterial(
        [&](PhysicsKit::MaterialDescription& description)
        {
            // A direction shorter than 0.1 counts as none and turns anisotropy off: (0.05, 0, 0)
            // clears the flag, while (0, 0, 2) has length 2 and is stored as (0, 0, 1) with the
            // flag set.
            if (length < 0.1f)
            {
                description.anisotropyDirection = Vector3f(0.0f, 0.0f, 0.0f);
                description.flags &= ~PhysicsKit::kMaterialAnisotropic;
            }
            else
            {
                description.anisotropyDirection = direction / length;
                description.flags |= PhysicsKit::kMaterialAnisotropic;
            }
        });
}

// Copies the kit's description and not the fields, so material 0 gets an unclamped run-time
// bounciness too. Without an owned material, material 0 stays as it was.
void PhysicMaterial::CopyMaterialToDefault()
{
    PhysicsKit::Scene* scene = GetDynamicsScene();
    PhysicsKit::MaterialDescription description;
    if (scene && m_MaterialIndex > 0 &&
        scene->GetMaterial(static_cast<uint16_t>(m_MaterialIndex), description))
        scene->SetMaterial(0, description);
}

void PhysicMaterial::ChangedMaterial()
{
    if (PhysicsManager* manager = GetPhysicsManagerIfExists();
        manager && manager->GetCachedDefaultMaterial() == this)
        CopyMaterialToDefault();
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    // The check comes before both writes, so a refused value leaves the field and the kit material
    // as they were.
    if (RefusedNotFinite(!std::isfinite(value), "PhysicMaterial.dynamicFriction", kMaterialSource,
                         GetInstanceID()))
        return;
    dynamicFriction = value;
    ChangeKitMaterial([&](PhysicsKit::MaterialDescription& d) { d.dynamicFriction = value; });
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (RefusedNotFinite(!std::isfinite(value), "PhysicMaterial.staticFriction", kMaterialSource,
                         GetInstanceID()))
        return;
    staticFriction = value;
    ChangeKitMaterial([&](PhysicsKit::MaterialDescription& d) { d.staticFriction = value; });
}

void PhysicMaterial::SetBounciness(float value)
{
    if (RefusedNotFinite(!std::isfinite(value), "PhysicMaterial.bounciness", kMaterialSource,
                         GetInstanceID()))
        return;
    bounciness = value;
    ChangeKitMaterial([&](PhysicsKit::MaterialDescription& d) { d.restitution = value; });
    ChangedMaterial();
}

void PhysicMaterial::SetDynamicFriction2(float value)
{
    if (RefusedNotFinite(!std::isfinite(value), "PhysicMaterial.dynamicFriction2", kMaterialSource,
                         GetInstanceID()))
        return;
    dynamicFriction2 = value;
    ChangeKitMaterial([&](PhysicsKit::MaterialDescription& d) { d.dynamicFriction2 = value; });
    ChangedMaterial();
}

void PhysicMaterial::SetStaticFriction2(float value)
{
    if (RefusedNotFinite(!std::isfinite(value), "PhysicMaterial.staticFriction2", kMaterialSource,
                         GetInstanceID()))
        return;
    staticFriction2 = value;
    ChangeKitMaterial([&](PhysicsKit::MaterialDescription& d) { d.staticFriction2 = value; });
    ChangedMaterial();
}

void PhysicMaterial::SetFrictionCombine(PhysicsKit::CombineMode mode)
{
    frictionCombine = mode;
    ChangeKitMaterial([&](PhysicsKit::MaterialDescription& d) { d.frictionCombine = mode; });
    ChangedMaterial();
}

void PhysicMaterial::SetBounceCombine(PhysicsKit::CombineMode mode)
{
    bounceCombine = mode;
    ChangeKitMaterial([&](PhysicsKit::MaterialDescription& d) { d.restitutionCombine = mode; });
    ChangedMaterial();
}

void PhysicMaterial::SetFrictionDirection2(const Vector3f& direction)
{
    if (RefusedNotFinite(!IsFinite(direction), "PhysicMaterial.frictionDirection2", kMaterialSource,
                         GetInstanceID()))
        return;
    frictionDirection2 = direction;
    UpdateFrictionDirection2();
    ChangedMaterial();
}

PhysicMaterial* PhysicMaterial::GetInstantiatedMaterial(PhysicMaterial* material, Object* owner)
{
    const int ownerID = owner ? owner->GetInstanceID() : 0;
    // With a null owner the ID is 0, so an asset that has no owner is returned itself. A copy made
    // for object 12 but asked for by object 15 is copied again.
    if (material && material->m_Owner == ownerID)
        return material;
    PhysicMaterial* instance = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial)));
    if (!instance)
        return material;
    // Has to precede the copying below, which it would otherwise overwrite; from a null material
    // these defaults are the final values.
    instance->Reset();
    if (material)
    {
        instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
        instance->frictionDirection2 = material->frictionDirection2;
        instance->frictionCombine = material->frictionCombine;
        instance->bounceCombine = material->bounceCombine;
        instance->dynamicFriction = material->dynamicFriction;
        instance->staticFriction = material->staticFriction;
        instance->dynamicFriction2 = material->dynamicFriction2;
        instance->staticFriction2 = material->staticFriction2;
        instance->bounciness = material->bounciness;
    }
    else
        instance->SetName("Default (Instance)");
    instance->m_Owner = ownerID;
    // The source's index is not copied: this call gives the instance a kit material of its own, so
    // later edits do not reach the source's shapes.
    instance->AwakeFromLoad(kDefaultAwakeFromLoad);
    return instance;
}
