// Platform/Physics/KitActor.cpp
// Actors: the Bullet body, its collision shape, the centre-of-mass frame, mass properties, poses,
// kinematic targets, velocities, forces, sleep and the per-step stages.
#include <algorithm>
#include <cmath>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
constexpr float kDefaultWakeCounter = 0.4f;
// Bullet's wake marker: the kit keeps a body's deactivation time at this value, and Bullet sets it to
// 0 whenever something (a contact, a joint, an island) wakes the body.
constexpr float kWakeMarker = 1.0f;

// Tells whether two frames coincide closely enough to do without a compound. The tolerance is 1e-6
// for each matrix element and, as the length is squared, 1e-6 for the distance too.
bool IsIdentity(const btTransform& t)
{
    const btMatrix3x3& basis = t.getBasis();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (std::fabs(basis[row][column] - (row == column ? 1.0f : 0.0f)) > 1e-6f)
                return false;
    return t.getOrigin().length2() <= 1e-12f;
}

// Gives 0 for a frozen axis and 1 for a free one, to be multiplied into a velocity. With y alone
// frozen the result is (1, 0, 1).
btVector3 FreezeFactor(uint32_t flags, uint32_t x, uint32_t y, uint32_t z)
{
    return btVector3((flags & x) ? 0.0f : 1.0f, (flags & y) ? 0.0f : 1.0f, (flags & z) ? 0.0f : 1.0f);
}

btTransform Interpolate(const btTransform& from, const btTransform& to, float t)
{
    return btTransform(from.getRotation().slerp(to.getRotation(), t),
                       from.getOrigin().lerp(to.getOrigin(), t));
}
} // namespace

// The body enters the world with the empty shape, then gets its shapes, then its final mass and
// velocities. The order matters: shapes are made for an actor that already has a body, and the
// mass may be worked out from the shapes.
ActorObject::ActorObject(SceneObject& scene, uint64_t serial, const ActorDescription& description)
    : m_Scene(scene), m_Serial(serial), m_UserData(description.userData), m_Group(description.group),
      m_Flags(description.flags), m_Dynamic(description.body != nullptr), m_EmptyShape(new btEmptyShape)
{
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, m_EmptyShape.get());
    info.m_friction = 0.0f;
    info.m_restitution = 0.0f;
    m_Body = scene.Bodies().Make(info);
    // The pointer leads from the Bullet body back to this actor, and the index marks what kind of
    // object the pointer refers to.
    m_Body->setUserPointer(this);
    m_Body->setUserIndex(kActorObjectTag);
    MarkStepWork();
    m_Body->setCollisionFlags(m_Body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    // Bullet's own damping and sleep thresholds are switched off because BeforeStep applies the
    // damping and UpdateSleep judges the speed with the actor's own values.
    m_Body->setDamping(0.0f, 0.0f);
    m_Body->setSleepingThresholds(0.0f, 0.0f);

    const btTransform actorTransform =
        ToBullet(Pose{description.globalPose.position, Normalize(description.globalPose.rotation)});
    const BodyDescription* body = description.body;
    if (body)
    {
        m_MassLocal = ToBullet(Pose{body->massLocalPose.position, Normalize(body->massLocalPose.rotation)});
        m_Mass = body->mass;
        m_Inertia = ToBullet(body->massSpaceInertia);
        m_LinearDamping = body->linearDamping;
        m_AngularDamping = body->angularDamping;
        m_MaxAngularVelocity = body->maxAngularVelocity;
        m_SleepLinearVelocity = body->sleepLinearVelocity;
        m_SleepAngularVelocity = body->sleepAngularVelocity;
        m_SolverIterations = body->solverIterationCount;
        m_WakeCounter = body->wakeUpCounter;
        m_BodyFlags = body->flags & 0xFF;
    }
    // This relation holds throughout the class: body transform = actor transform * mass frame.
    // Code that changes the mass frame has to set the body transform again, or the actor would
    // appear to jump.
    m_Body->setWorldTransform(actorTransform * m_MassLocal);
    m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
    // Called here explicitly because the next call passes the flags the actor already has.
    // SetBodyFlags then sees no change and sets up the gravity without touching mass or freeze
    // factors.
    ApplyMassProperties();
    SetBodyFlags(m_BodyFlags);
    // The filters are given explicitly, since Bullet would otherwise put static bodies in a group
    // of their own that does not meet other static bodies.
    m_Scene.World().addRigidBody(m_Body.get(), btBroadphaseProxy::DefaultFilter,
                                 btBroadphaseProxy::AllFilter);
    // Balanced by the destructor, and kept in step by SetGroup.
    m_Scene.CountActorInGroup(m_Group, 1);
    if (!m_Dynamic)
        m_Body->setActivationState(ISLAND_SLEEPING);

    for (const ShapeDescription& shape : description.shapes)
        m_Shapes.push_back(m_Scene.ShapeSlots().Make(*this, m_Scene.NextSerial(), shape));
    RebuildCollision();

    if (body)
    {
        // A positive mass with zero inertia is kept as the total and shared among the shapes. With
        // no positive mass the density decides instead.
        const bool needsShapes = m_Mass <= 0.0f || m_Inertia.isZero();
        if (needsShapes)
            UpdateMassFromShapes(description.density, m_Mass);
        // Set after the mass work, because moving the centre of mass rewrites the linear velocity.
        // The described velocity thus belongs to the final centre.
        m_Body->setLinearVelocity(ToBullet(body->linearVelocity));
        m_Body->setAngularVelocity(ToBullet(body->angularVelocity));
        m_Body->setDeactivationTime(kWakeMarker);
        // A counter of 0 or less describes a sleeping body. PutToSleep also clears the velocities
        // set just above.
        if (m_WakeCounter <= 0.0f && IsSimulated())
            PutToSleep();
    }
}

ActorObject::~ActorObject()
{
    if (m_Compound)
        m_Scene.CountCompound(-1);
    m_Scene.CountActorInGroup(m_Group, -1);
    // The body leaves the world while its collision shape still exists. The compound may be handed
    // on and the shapes freed only after that, since the world's pairs refer to them.
    m_Scene.World().removeRigidBody(m_Body.get());
    if (m_Compound)
        m_Scene.KeepSpareCompound(std::move(m_Compound));
    m_Shapes.clear();
}

Scene& ActorObject::GetScene() const
{
    return m_Scene;
}

// The scene is told on every call, even if the bit was already set.
void ActorObject::RaiseFlag(uint32_t flag)
{
    m_Flags |= flag;
    m_Scene.FiltersChanged();
}

void ActorObject::ClearFlag(uint32_t flag)
{
    m_Flags &= ~flag;
    m_Scene.FiltersChanged();
}

bool ActorObject::SetGroup(uint16_t group)
{
    if (group >= kGroupCount)
        return Refuse("Actor::SetGroup", "the group is not below 32");
    // The old group is left before the new one is entered, so setting the same group again leaves
    // the counts as they were.
    m_Scene.CountActorInGroup(m_Group, -1);
    m_Scene.CountActorInGroup(group, 1);
    m_Group = group;
    return true;
}

Shape* ActorObject::GetShape(size_t index) const
{
    return index < m_Shapes.size() ? m_Shapes[index].get() : nullptr;
}

// The description is checked before anything changes, so a refusal leaves the actor as it was. The
// actor owns the new shape, and the returned pointer ends with ReleaseShape or with the actor. The
// mass is not worked out again; that takes a call of UpdateMassFromShapes.
Shape* ActorObject::CreateShape(const ShapeDescription& description)
{
    if (const char* reason = ShapeObject::CheckDescription(description))
        return Refuse("Actor::CreateShape", reason), nullptr;
    m_Shapes.push_back(m_Scene.ShapeSlots().Make(*this, m_Scene.NextSerial(), description));
    ShapeObject* shape = m_Shapes.back().get();
    RebuildCollision();
    return shape;
}

// A shape that does not belong to this actor is ignored. The mass properties stay as they were.
void ActorObject::ReleaseShape(Shape& shape)
{
    auto found = std::find_if(m_Shapes.begin(), m_Shapes.end(),
                              [&](const SlotPool<ShapeObject>::Pointer& s) { return s.get() == &shape; });
    if (found == m_Shapes.end())
        return;
    // Ownership moves to a local, so the shape outlives its entry in the list and is freed when
    // the function returns.
    SlotPool<ShapeObject>::Pointer released = std::move(*found);
    m_Shapes.erase(found);
    m_Scene.ForgetShape(*released);
    // The body lets go of the shape before it is freed.
    RebuildCollision();
}

// Finds the shape behind a child index. With a direct shape there is no compound and the index is
// not looked at; otherwise an index out of range gives null.
ShapeObject* ActorObject::SolidShape(int childIndex) const
{
    if (m_DirectShape)
        return m_DirectShape;
    if (!m_Compound || childIndex < 0 || childIndex >= m_Compound->getNumChildShapes())
        return nullptr;
    return ShapeOf(m_Compound->getChildShape(childIndex));
}

// Chooses what the body collides with. No solid shape gives the empty shape, one that sits exactly
// on the body frame is used directly, and anything else goes into a compound. It must run after a
// change to the set of solid shapes or to the mass frame, because child poses are stored relative
// to that frame.
void ActorObject::RebuildCollision()
{
    m_Scene.FiltersChanged();
    // Counted in place, without a list: a collider posed from its transform rebuilds every frame.
    int solidCount = 0;
    ShapeObject* firstSolid = nullptr;
    for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
        if (shape->IsSolid() && solidCount++ == 0)
            firstSolid = shape.get();

    if (!m_Dynamic)
    {
        // A static actor has no centre of mass: its body frame sits on its only solid shape, so the
        // usual one-shape static collider, posed through its shape, needs no compound.
        const btTransform actorTransform = ActorTransform();
        // The actor transform was read first because it follows from the body transform and the
        // mass frame together. With the actor at (5, 0, 0) and its one shape at (0, 1, 0), both
        // unrotated, the body moves to (5, 1, 0) and the actor stays put.
        m_MassLocal = solidCount == 1 ? ToBullet(firstSolid->GetLocalPose()) : btTransform::getIdentity();
        m_Body->setWorldTransform(actorTransform * m_MassLocal);
        m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
    }
    // Turns a pose in the actor frame into one in the body frame. With an unrotated mass frame at
    // (0, 1, 0), a shape at (0, 3, 0) becomes a child at (0, 2, 0).
    const btTransform toMass = m_MassLocal.inverse();
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* collision = m_EmptyShape.get();
    m_DirectShape = nullptr;
    if (solidCount == 1 && IsIdentity(toMass * ToBullet(firstSolid->GetLocalPose())))
    {
        // The body borrows the shape's own collision object, so no compound is made and SolidShape
        // can answer straight away.
        m_DirectShape = firstSolid;
        collision = &firstSolid->Collision();
    }
    else if (solidCount > 0)
    {
        // A spare compound has to come back without children, because the loop below adds to
        // whatever it holds.
        compound = m_Scene.TakeSpareCompound();
        if (!compound)
            compound = std::make_unique<btCompoundShape>(true, solidCount);
        for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
            if (shape->IsSolid())
                compound->addChildShape(toMass * ToBullet(shape->GetLocalPose()), &shape->Collision());
        collision = compound.get();
    }

    // Bullet's pair algorithms hold on to the old shape: drop them (and their contacts) before it goes.
    if (btBroadphaseProxy* proxy = m_Body->getBroadphaseHandle())
        m_Scene.World().getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
            proxy, m_Scene.World().getDispatcher());
    // The body switches to the new shape before the old compound is given up below, so it does not
    // point at one that is gone.
    m_Body->setCollisionShape(collision);
    // The difference is 1 when a compound appears, -1 when one goes and 0 when one replaces
    // another.
    m_Scene.CountCompound((compound ? 1 : 0) - (m_Compound ? 1 : 0));
    if (std::unique_ptr<btCompoundShape> old = std::exchange(m_Compound, std::move(compound)))
        m_Scene.KeepSpareCompound(std::move(old));
    // The new shape has other bounds, and the broadphase would go on finding pairs by the old
    // ones.
    if (m_Body->getBroadphaseHandle())
        m_Scene.World().updateSingleAabb(m_Body.get());
}

// Moves one child in place, which saves a rebuild after a change of a shape's local pose. False
// means that nothing was changed and that this shortcut does not apply: there is no compound, the
// shape is not in it, or the compound is no longer needed.
bool ActorObject::MoveCompoundChild(const ShapeObject& shape)
{
    if (!m_Compound)
        return false;
    const int count = m_Compound->getNumChildShapes();
    int index = 0;
    while (index < count && m_Compound->getChildShape(index) != &shape.Collision())
        ++index;
    if (index == count)
        return false;
    const btTransform child = m_MassLocal.inverse() * ToBullet(shape.GetLocalPose());
    // A single child that has come to rest on the body frame should be carried directly, which is
    // RebuildCollision's work.
    if (count == 1 && IsIdentity(child))
        return false;
    // The last argument makes Bullet work out the compound's local bounds again, which the bounds
    // update below relies on.
    m_Compound->updateChildTransform(index, child, true);
    // As a rebuild does: the pairs' algorithms and contacts go, so the step meets the same state.
    if (btBroadphaseProxy* proxy = m_Body->getBroadphaseHandle())
    {
        m_Scene.World().getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(
            proxy, m_Scene.World().getDispatcher());
        m_Scene.World().updateSingleAabb(m_Body.get());
    }
    return true;
}

void ActorObject::PlaceTriggerVolumes()
{
    // Most actors have no trigger shape: their shapes are not looked at.
    if (m_TriggerVolumes == 0)
        return;
    // The actor transform is worked out at the first trigger volume found and then shared by the
    // others.
    bool placed = false;
    btTransform actorTransform;
    for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
        if (shape->TriggerVolume())
        {
            if (!placed)
                actorTransform = ActorTransform();
            placed = true;
            shape->PlaceTriggerVolume(actorTransform);
        }
}

// --- Poses ---------------------------------------------------------------------------------------

Pose ActorObject::GetGlobalPose() const
{
    return FromBullet(ActorTransform());
}

// Puts the actor at a pose at once, without passing through the space between. A dynamic body
// keeps its velocity, and nothing here wakes it.
void ActorObject::Teleport(const btTransform& actorTransform)
{
    const btTransform body = actorTransform * m_MassLocal;
    m_Body->setWorldTransform(body);
    // Bullet derives a kinematic body's velocity from the difference between these two transforms.
    // Setting both keeps the jump from counting as motion.
    m_Body->setInterpolationWorldTransform(body);
    // The world inverse inertia depends on the orientation, and Push and BeforeStep read it.
    m_Body->updateInertiaTensor();
    // A jump cancels a move that is still waiting. The mark makes the next BeforeStep keep the
    // body active for one step, although it has no target.
    if (IsKinematic())
    {
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        m_MoveTarget.reset();
        m_MoveStart.reset();
        m_PlacedSinceStep = true;
    }
    m_Scene.World().updateSingleAabb(m_Body.get());
    PlaceTriggerVolumes();
}

bool ActorObject::SetGlobalPose(const Pose& pose)
{
    if (!IsUsablePose(pose))
        return Refuse("Actor::SetGlobalPose", "the pose is not finite");
    Teleport(ToBullet(Pose{pose.position, Normalize(pose.rotation)}));
    return true;
}

bool ActorObject::SetGlobalPosition(const Vector3f& position)
{
    if (!IsFinite(position))
        return Refuse("Actor::SetGlobalPosition", "the position is not finite");
    // Starting from the present transform keeps the rotation; SetGlobalRotation keeps the position
    // in the same way.
    btTransform t = ActorTransform();
    t.setOrigin(ToBullet(position));
    Teleport(t);
    return true;
}

bool ActorObject::SetGlobalRotation(const Quaternionf& rotation)
{
    if (!IsUsableRotation(rotation))
        return Refuse("Actor::SetGlobalRotation", "the rotation is not finite");
    btTransform t = ActorTransform();
    t.setRotation(ToBullet(Normalize(rotation)));
    Teleport(t);
    return true;
}

// For a kinematic actor this stores a target that BeforeStep carries out, so the pose does not
// change until then. Any other actor is teleported.
bool ActorObject::MoveGlobalPose(const Pose& pose)
{
    if (!IsUsablePose(pose))
        return Refuse("Actor::MoveGlobalPose", "the pose is not finite");
    const btTransform target = ToBullet(Pose{pose.position, Normalize(pose.rotation)});
    if (!IsKinematic())
    {
        Teleport(target);
        return true;
    }
    // The start is taken at the first move and kept by later ones. Several moves before a step
    // therefore run from the original pose to the last target.
    if (!m_MoveStart)
        m_MoveStart = ActorTransform();
    m_MoveTarget = target;
    return true;
}

bool ActorObject::MoveGlobalPosition(const Vector3f& position)
{
    // Builds on a waiting target if there is one, so a position move after a rotation move keeps
    // the new rotation. Only the local copy is changed before the check.
    btTransform target = m_MoveTarget ? *m_MoveTarget : ActorTransform();
    target.setOrigin(ToBullet(position));
    if (!IsFinite(position))
        return Refuse("Actor::MoveGlobalPosition", "the position is not finite");
    return MoveGlobalPose(FromBullet(target));
}

bool ActorObject::MoveGlobalRotation(const Quaternionf& rotation)
{
    if (!IsUsableRotation(rotation))
        return Refuse("Actor::MoveGlobalRotation", "the rotation is not finite");
    // The same holds here: the position of a waiting target survives a new rotation.
    btTransform target = m_MoveTarget ? *m_MoveTarget : ActorTransform();
    target.setRotation(ToBullet(Normalize(rotation)));
    return MoveGlobalPose(FromBullet(target));
}

// --- Body flags and mass -------------------------------------------------------------------------

void ActorObject::SetBodyFlags(uint32_t flags)
{
    // A static actor has no body flags, so the call does nothing.
    if (!m_Dynamic)
        return;
    flags &= 0xFF;
    // Read before the flags are stored, since IsKinematic answers from the new flags afterwards.
    const bool wasKinematic = IsKinematic();
    // The exclusive or leaves the bits that differ: 0110 against 0011 gives 0101. The mask then
    // drops those that are not freeze flags.
    const uint32_t changedFreeze = (m_BodyFlags ^ flags) & kBodyFreezeMask;
    m_BodyFlags = flags;
    MarkStepWork();
    m_Scene.FiltersChanged(); // the kinematic flag

    if (flags & kBodyDisableGravity)
    {
        // The flag keeps the world from giving the body its own gravity again, and the zero vector
        // removes what the body already has.
        m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(btVector3(0, 0, 0));
    }
    else
    {
        m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        m_Body->setGravity(ToBullet(m_Scene.GetGravity()));
    }
    if (wasKinematic != IsKinematic())
    {
        for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
            shape->RemakeMeshCollision();
        // Velocities and targets of the old mode have no meaning in the new one. With the
        // interpolation transform set to the present pose, Bullet sees no motion across the
        // change.
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
        m_MoveTarget.reset();
        m_MoveStart.reset();
        ApplyMassProperties();
        // An unmoved kinematic body is put to sleep by UpdateSleep. Without this wake-up it would
        // stay hanging in place after becoming simulated.
        if (!IsKinematic())
            Wake(kDefaultWakeCounter);
    }
    else if (changedFreeze)
    {
        ApplyMassProperties();
        // Motion along an axis that has just been frozen is removed: with y frozen, (3, 4, 0)
        // becomes (3, 0, 0).
        m_Body->setLinearVelocity(m_Body->getLinearVelocity() * m_Body->getLinearFactor());
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() * m_Body->getAngularFactor());
    }
}

// Carries the kit's mass, inertia and freeze flags over to Bullet. It has to follow any change to
// them, as the fields alone do not affect the body.
void ActorObject::ApplyMassProperties()
{
    // Both mode bits are cleared first, so that each branch leaves the body in exactly one mode.
    const int flags = m_Body->getCollisionFlags() &
                      ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (!m_Dynamic)
    {
        // Bullet's setMassProps itself marks a body of zero mass as static, which is why the
        // branches write the collision flags after it.
        m_Body->setMassProps(0.0f, btVector3(0, 0, 0));
        m_Body->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
    }
    else if (IsKinematic())
    {
        // Bullet moves kinematic bodies only with an infinite mass; the kit keeps the real one.
        m_Body->setMassProps(0.0f, btVector3(0, 0, 0));
        m_Body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    }
    else
    {
        m_Body->setLinearFactor(
            FreezeFactor(m_BodyFlags, kBodyFreezePositionX, kBodyFreezePositionY, kBodyFreezePositionZ));
        m_Body->setAngularFactor(
            FreezeFactor(m_BodyFlags, kBodyFreezeRotationX, kBodyFreezeRotationY, kBodyFreezeRotationZ));
        // Bullet treats an inertia of 0 on an axis as infinite, so torque does not turn the body
        // about that axis.
        m_Body->setMassProps(m_Mass, m_Inertia);
        m_Body->setCollisionFlags(flags);
    }
    // Renews the world inverse inertia from the local one just set, before a push uses it.
    m_Body->updateInertiaTensor();
}

// Changes the mass alone and leaves the inertia as it is. A bad value is refused with a reason,
// while a static actor just gets false.
bool ActorObject::SetMass(float mass)
{
    if (!IsFinite(mass) || mass <= 0.0f)
        return Refuse("Actor::SetMass", "a mass of 0 or less, or not finite");
    if (!m_Dynamic)
        return false;
    m_Mass = mass;
    ApplyMassProperties();
    return true;
}

bool ActorObject::SetMassSpaceInertia(const Vector3f& inertia)
{
    // Zero is allowed for a component here, unlike for the mass.
    if (!IsFinite(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
        return Refuse("Actor::SetMassSpaceInertia", "the inertia is not finite or negative");
    if (!m_Dynamic)
        return false;
    m_Inertia = ToBullet(inertia);
    ApplyMassProperties();
    return true;
}

// Moves the centre of mass within the actor while the actor stays where it is in the world. The
// old actor transform and centre are read first, since both are lost once the frame and the body
// change.
void ActorObject::SetMassLocal(const btTransform& massLocal)
{
    const btTransform actorTransform = ActorTransform();
    const btVector3 oldCentre = m_Body->getWorldTransform().getOrigin();
    m_MassLocal = massLocal;
    const btTransform body = actorTransform * m_MassLocal;
    // The body's velocity is that of its centre: a moved centre of a spinning body moves differently.
    const btVector3 velocity =
        m_Body->getLinearVelocity() + m_Body->getAngularVelocity().cross(body.getOrigin() - oldCentre);
    // The velocity above gains the spin times the shift: at a spin of (0, 0, 2), moving the centre
    // by (1, 0, 0) adds (0, 2, 0).
    m_Body->setWorldTransform(body);
    m_Body->setInterpolationWorldTransform(body);
    if (m_Dynamic)
        m_Body->setLinearVelocity(velocity);
    // The children are placed relative to the mass frame, and a lone shape may now match it or
    // cease to.
    RebuildCollision();
    ApplyMassProperties();
}

bool ActorObject::SetMassLocalPosition(const Vector3f& position)
{
    if (!IsFinite(position))
        return Refuse("Actor::SetMassLocalPosition", "the position is not finite");
    if (!m_Dynamic)
        return false;
    // Only the origin is replaced, so the principal axes keep their directions.
    btTransform local = m_MassLocal;
    local.setOrigin(ToBullet(position));
    SetMassLocal(local);
    return true;
}

bool ActorObject::SetMassLocalRotation(const Quaternionf& rotation)
{
    if (!IsUsableRotation(rotation))
        return Refuse("Actor::SetMassLocalRotation", "the rotation is not finite");
    if (!m_Dynamic)
        return false;
    btTransform local = m_MassLocal;
    local.setRotation(ToBullet(Normalize(rotation)));
    SetMassLocal(local);
    return true;
}

Vector3f ActorObject::GetMassGlobalPosition() const
{
    // A static actor has no centre of mass and reports the zero vector.
    return m_Dynamic ? FromBullet(m_Body->getWorldTransform().getOrigin()) : Vector3f();
}

// Works out mass, centre and inertia from the solid shapes. A positive total mass takes precedence
// over the density. False leaves the old properties in place.
bool ActorObject::UpdateMassFromShapes(float density, float totalMass)
{
    if (!IsFinite(density) || !IsFinite(totalMass))
        return Refuse("Actor::UpdateMassFromShapes", "the density or mass is not finite");
    if (!m_Dynamic || (density <= 0.0f && totalMass <= 0.0f))
        return false;
    std::vector<ShapeObject*> solids;
    float volume = 0.0f;
    for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
        if (shape->IsSolid())
        {
            solids.push_back(shape.get());
            volume += shape->Volume();
        }
    if (solids.empty())
        return false;

    std::vector<float> masses;
    float mass = 0.0f;
    btVector3 centre(0, 0, 0);
    for (ShapeObject* shape : solids)
    {
        float m;
        // The total is shared by volume: 12 over volumes of 1 and 3 gives 3 and 9. If no shape has
        // a volume, the shapes get equal parts, which avoids a division by zero.
        if (totalMass > 0.0f)
            m = volume > 0.0f ? totalMass * shape->Volume() / volume : totalMass / solids.size();
        else
            m = density * shape->Volume();
        masses.push_back(m);
        mass += m;
        // Sums the positions weighted by mass; the division by the whole mass follows below.
        centre += m * ToBullet(shape->GetLocalPose().position);
    }
    // Written as a negation so that a mass that is not a number is turned away as well.
    if (!(mass > 0.0f))
        return false;
    if (solids.size() == 1)
    {
        // One shape's principal axes are its own: the body then carries the shape without a compound.
        m_Mass = mass;
        // Mass and inertia are stored before SetMassLocal, which passes them on to Bullet through
        // ApplyMassProperties.
        m_Inertia = solids[0]->LocalInertia(mass);
        SetMassLocal(ToBullet(solids[0]->GetLocalPose()));
        return true;
    }
    // With 3 at x = 0 and 9 at x = 4 the centre lies at 36 / 12 = 3.
    centre /= mass;

    // Each shape's inertia turned into the actor frame and moved to the common centre.
    btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < solids.size(); ++i)
    {
        const Pose local = solids[i]->GetLocalPose();
        const btMatrix3x3 rotation(ToBullet(local.rotation));
        const btVector3 own = solids[i]->LocalInertia(masses[i]);
        btMatrix3x3 diagonal(own.x(), 0, 0, 0, own.y(), 0, 0, 0, own.z());
        // The shape gives its inertia along its own axes; the rotation on both sides expresses it
        // along the actor's axes.
        tensor = tensor + rotation * diagonal * rotation.transpose();
        const btVector3 d = ToBullet(local.position) - centre;
        const float m = masses[i];
        // The parallel axis term. For mass 3 at d = (-3, 0, 0) it adds 3 * 9 = 27 about y and z
        // and nothing about x, the axis along which the shape was moved.
        tensor = tensor + btMatrix3x3(m * (d.dot(d) - d.x() * d.x()), -m * d.x() * d.y(), -m * d.x() * d.z(),
                                      -m * d.y() * d.x(), m * (d.dot(d) - d.y() * d.y()), -m * d.y() * d.z(),
                                      -m * d.z() * d.x(), -m * d.z() * d.y(), m * (d.dot(d) - d.z() * d.z()));
    }
    btMatrix3x3 axes;
    // Bullet takes a diagonal inertia only. Afterwards the tensor's diagonal holds the principal
    // moments, and axes holds the rotation from the principal frame to the actor frame.
    tensor.diagonalize(axes, 1e-9f, 32);
    btQuaternion axesRotation;
    axes.getRotation(axesRotation);

    m_Mass = mass;
    m_Inertia = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    // The rotation becomes part of the mass frame, so the body's own axes are the ones the
    // diagonal inertia refers to.
    SetMassLocal(btTransform(axesRotation.normalized(), centre));
    return true;
}

// --- Velocities, damping, limits -----------------------------------------------------------------

Vector3f ActorObject::GetLinearVelocity() const
{
    return m_Dynamic ? FromBullet(m_Body->getLinearVelocity()) : Vector3f();
}

bool ActorObject::SetLinearVelocity(const Vector3f& velocity)
{
    if (!IsFinite(velocity))
        return Refuse("Actor::SetLinearVelocity", "the velocity is not finite");
    if (!m_Dynamic)
        return false;
    m_Body->setLinearVelocity(ToBullet(velocity));
    // A zero velocity does not wake a sleeping body, and a kinematic one is not woken at all.
    if (IsSimulated() && ToBullet(velocity).length2() > 0.0f)
        Wake(kDefaultWakeCounter);
    return true;
}

Vector3f ActorObject::GetAngularVelocity() const
{
    return m_Dynamic ? FromBullet(m_Body->getAngularVelocity()) : Vector3f();
}

bool ActorObject::SetAngularVelocity(const Vector3f& velocity)
{
    if (!IsFinite(velocity))
        return Refuse("Actor::SetAngularVelocity", "the velocity is not finite");
    if (!m_Dynamic)
        return false;
    m_Body->setAngularVelocity(ToBullet(velocity));
    if (IsSimulated() && ToBullet(velocity).length2() > 0.0f)
        Wake(kDefaultWakeCounter);
    return true;
}

// Adds the spin's share to the velocity of the centre: at a spin of (0, 3, 0), a point (0, 0, 2)
// from the centre moves by an extra (6, 0, 0).
Vector3f ActorObject::GetPointVelocity(const Vector3f& worldPoint) const
{
    if (!m_Dynamic)
        return Vector3f();
    const btVector3 arm = ToBullet(worldPoint) - m_Body->getWorldTransform().getOrigin();
    return FromBullet(m_Body->getLinearVelocity() + m_Body->getAngularVelocity().cross(arm));
}

Vector3f ActorObject::GetLocalPointVelocity(const Vector3f& localPoint) const
{
    // The point is given in the actor frame, not relative to the centre of mass.
    return GetPointVelocity(FromBullet(ActorTransform() * ToBullet(localPoint)));
}

// Common setter for the values the kit applies itself, so Bullet need not be told. Where negatives
// are let through, they make OwnOrDefault fall back to the default parameter.
bool ActorObject::StoreBodyValue(float& field, float value, bool nonNegative, const char* operation)
{
    if (!IsFinite(value) || (nonNegative && value < 0.0f))
        return Refuse(operation,
                      nonNegative ? "the value is negative or not finite" : "the value is not finite");
    if (!m_Dynamic)
        return false;
    field = value;
    return true;
}

// A value of 0 or more is the actor's own; a negative one means the parameter applies. It is
// looked up on each call, so a changed parameter takes effect at once.
float ActorObject::OwnOrDefault(float own, Parameter parameter, bool squared) const
{
    if (!m_Dynamic)
        return 0.0f;
    if (own >= 0.0f)
        return own;
    const float value = m_Scene.Owner().GetParameter(parameter);
    // Some parameters hold a squared speed: 0.04 there stands for a speed of 0.2. The clamp keeps
    // a negative parameter from reaching the square root.
    return squared ? std::sqrt(std::max(0.0f, value)) : value;
}

bool ActorObject::SetLinearDamping(float damping)
{
    return StoreBodyValue(m_LinearDamping, damping, true, "Actor::SetLinearDamping");
}

bool ActorObject::SetAngularDamping(float damping)
{
    return StoreBodyValue(m_AngularDamping, damping, true, "Actor::SetAngularDamping");
}

float ActorObject::GetMaxAngularVelocity() const
{
    return OwnOrDefault(m_MaxAngularVelocity, kMaxAngularVelocity, false);
}

bool ActorObject::SetMaxAngularVelocity(float velocity)
{
    return StoreBodyValue(m_MaxAngularVelocity, velocity, false, "Actor::SetMaxAngularVelocity");
}

float ActorObject::GetSleepLinearVelocity() const
{
    return OwnOrDefault(m_SleepLinearVelocity, kSleepLinearVelocitySquared, true);
}

bool ActorObject::SetSleepLinearVelocity(float velocity)
{
    return StoreBodyValue(m_SleepLinearVelocity, velocity, false, "Actor::SetSleepLinearVelocity");
}

float ActorObject::GetSleepAngularVelocity() const
{
    return OwnOrDefault(m_SleepAngularVelocity, kSleepAngularVelocitySquared, true);
}

bool ActorObject::SetSleepAngularVelocity(float velocity)
{
    return StoreBodyValue(m_SleepAngularVelocity, velocity, false, "Actor::SetSleepAngularVelocity");
}

bool ActorObject::SetSolverIterationCount(int count)
{
    if (count < 1 || count > 255)
        return Refuse("Actor::SetSolverIterationCount", "the count is not within 1..255");
    if (!m_Dynamic)
        return false;
    m_SolverIterations = count;
    return true;
}

// --- Sleep ---------------------------------------------------------------------------------------

bool ActorObject::IsSleeping() const
{
    // A body that merely wants to sleep still counts as awake. A static actor answers false
    // although its body is kept in the sleeping state.
    return m_Dynamic && m_Body->getActivationState() == ISLAND_SLEEPING;
}

void ActorObject::Wake(float wakeCounter)
{
    // The larger counter wins, so a wake-up from within the class does not shorten a longer one
    // still running.
    m_WakeCounter = std::max(m_WakeCounter, wakeCounter);
    m_Body->activate(true);
    // Must follow activate, which sets the deactivation time to 0. UpdateSleep would otherwise
    // take that for a wake-up by Bullet.
    m_Body->setDeactivationTime(kWakeMarker);
}

void ActorObject::WakeUp(float wakeCounter)
{
    if (!m_Dynamic || !IsFinite(wakeCounter))
        return;
    // Here the counter is replaced, so a caller can also shorten it.
    m_WakeCounter = wakeCounter;
    m_Body->activate(true);
    m_Body->setDeactivationTime(kWakeMarker);
}

void ActorObject::PutToSleep()
{
    if (!m_Dynamic)
        return;
    m_WakeCounter = 0.0f;
    m_Body->setActivationState(ISLAND_SLEEPING);
    m_Body->setLinearVelocity(btVector3(0, 0, 0));
    m_Body->setAngularVelocity(btVector3(0, 0, 0));
    // Waiting pushes are dropped too, or they would act once the body wakes.
    m_PendingLinearAcceleration.setZero();
    m_PendingTorque.setZero();
    m_PendingAngularAcceleration.setZero();
    m_PendingLinearVelocity.setZero();
    m_PendingAngularVelocity.setZero();
}

// Decides after a step whether the body stays awake. The counter runs down while the body is slow
// and is lifted back to at least the default when it is fast or Bullet has woken it.
void ActorObject::UpdateSleep(float dt)
{
    if (IsKinematic())
    {
        // A kinematic body is active just for the steps in which BeforeStep moved it or found it
        // newly placed.
        m_Body->setActivationState(m_MovedThisStep ? ACTIVE_TAG : ISLAND_SLEEPING);
        return;
    }
    const int state = m_Body->getActivationState();
    if (state == ISLAND_SLEEPING)
    {
        m_Body->setLinearVelocity(btVector3(0, 0, 0));
        m_Body->setAngularVelocity(btVector3(0, 0, 0));
        return;
    }
    // The exact comparison works because the marker is written from the same constant; another
    // value means that something else wrote the time.
    if (m_Body->getDeactivationTime() != kWakeMarker)
        m_WakeCounter = std::max(m_WakeCounter, kDefaultWakeCounter);
    const float linear = GetSleepLinearVelocity(), angular = GetSleepAngularVelocity();
    // Squares are compared to save the roots. The test is strict, so a threshold of 0 keeps a body
    // from ever counting as slow.
    const bool slow = m_Body->getLinearVelocity().length2() < linear * linear &&
                      m_Body->getAngularVelocity().length2() < angular * angular;
    if (slow)
        m_WakeCounter -= dt;
    else
        m_WakeCounter = std::max(m_WakeCounter, kDefaultWakeCounter);
    m_Body->setDeactivationTime(kWakeMarker);
    if (m_WakeCounter <= 0.0f)
    {
        // The body only asks for sleep. Bullet grants it when no body in its island is still
        // active, so a stack falls asleep together.
        if (state == ACTIVE_TAG)
            m_Body->setActivationState(WANTS_DEACTIVATION);
    }
    else
        m_Body->setActivationState(ACTIVE_TAG);
}

void ActorObject::LimitAngularVelocity()
{
    const float limit = GetMaxAngularVelocity();
    const btVector3 velocity = m_Body->getAngularVelocity();
    const float speed = velocity.length();
    // Scaling keeps the axis of the spin: a speed of 14 under a limit of 7 is halved. A negative
    // limit means none, and a speed above the limit is above 0, so the division is sound.
    if (limit >= 0.0f && speed > limit)
        m_Body->setAngularVelocity(velocity * (limit / speed));
}

// --- Forces --------------------------------------------------------------------------------------

bool ActorObject::Push(const Vector3f& force, const btVector3* position, bool torque, ForceMode mode,
                       bool wakeUp, const char* operation)
{
    // All pushes end here. Force and acceleration are gathered for the coming step, impulse and
    // velocity change act on the velocity at once, and the smooth modes wait for the next
    // BeforeStep.
    if (!IsFinite(force))
        return Refuse(operation, "the vector is not finite");
    if (mode < kForceModeForce || mode > kForceModeAcceleration)
        return Refuse(operation, "the force mode is unknown");
    if (!IsSimulated())
        return false;
    // A push that may not wake a sleeping body is lost, not kept for later.
    if (IsSleeping() && !wakeUp)
        return false;
    MarkStepWork();
    if (wakeUp)
        Wake(kDefaultWakeCounter);

    btVector3 v = ToBullet(force);
    if (position)
    {
        // At a point the mass-free modes act as the pushes that give the centre of mass that change.
        if (mode == kForceModeVelocityChange || mode == kForceModeAcceleration ||
            mode == kForceModeSmoothVelocityChange)
        {
            // A velocity change of 2 on a mass of 5 becomes an impulse of 10, which the inverse
            // mass turns back into 2 at the centre.
            v *= m_Mass;
            mode = mode == kForceModeVelocityChange ? kForceModeImpulse
                   : mode == kForceModeAcceleration ? kForceModeForce
                                                    : kForceModeSmoothImpulse;
        }
        // A push at a point equals the same push at the centre plus a torque of arm x push. For
        // (0, 10, 0) at an arm of (2, 0, 0) the torque is (0, 0, 20). Both calls pass no position,
        // so the recursion ends there.
        Push(FromBullet(v), nullptr, false, mode, wakeUp, operation);
        const btVector3 arm = *position - m_Body->getWorldTransform().getOrigin();
        return Push(FromBullet(arm.cross(v)), nullptr, true, mode, wakeUp, operation);
    }

    const btMatrix3x3& inverseInertia = m_Body->getInvInertiaTensorWorld();
    if (!torque)
    {
        const float inverseMass = m_Mass > 0.0f ? 1.0f / m_Mass : 0.0f;
        switch (mode)
        {
        case kForceModeForce:
            // Stored as an acceleration, which BeforeStep multiplies by dt in each part of the
            // step.
            m_PendingLinearAcceleration += v * inverseMass;
            break;
        case kForceModeAcceleration:
            m_PendingLinearAcceleration += v;
            break;
        case kForceModeImpulse:
            // Applied immediately, so the freeze factor has to be used here; for the gathered
            // values BeforeStep does that.
            m_Body->setLinearVelocity(m_Body->getLinearVelocity() +
                                      v * inverseMass * m_Body->getLinearFactor());
            break;
        case kForceModeVelocityChange:
            m_Body->setLinearVelocity(m_Body->getLinearVelocity() + v * m_Body->getLinearFactor());
            break;
        case kForceModeSmoothImpulse:
            m_PendingLinearVelocity += v * inverseMass;
            break;
        case kForceModeSmoothVelocityChange:
            m_PendingLinearVelocity += v;
            break;
        }
        return true;
    }
    switch (mode)
    {
    case kForceModeForce:
        // Kept as a torque, because the world inertia turns with the body and BeforeStep has to
        // use the one valid at that moment.
        m_PendingTorque += v;
        break;
    case kForceModeAcceleration:
        m_PendingAngularAcceleration += v;
        break;
    case kForceModeImpulse:
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() +
                                   inverseInertia * v * m_Body->getAngularFactor());
        break;
    case kForceModeVelocityChange:
        m_Body->setAngularVelocity(m_Body->getAngularVelocity() + v * m_Body->getAngularFactor());
        break;
    case kForceModeSmoothImpulse:
        m_PendingAngularVelocity += inverseInertia * v;
        break;
    case kForceModeSmoothVelocityChange:
        m_PendingAngularVelocity += v;
        break;
    }
    return true;
}

bool ActorObject::AddForce(const Vector3f& force, ForceMode mode, bool wakeUp)
{
    return Push(force, nullptr, false, mode, wakeUp, "Actor::AddForce");
}

bool ActorObject::AddLocalForce(const Vector3f& force, ForceMode mode, bool wakeUp)
{
    if (!IsFinite(force))
        return Refuse("Actor::AddLocalForce", "the vector is not finite");
    // The actor's rotation alone is applied, as a direction has no position.
    return Push(FromBullet(ActorTransform().getBasis() * ToBullet(force)), nullptr, false, mode, wakeUp,
                "Actor::AddLocalForce");
}

bool ActorObject::AddTorque(const Vector3f& torque, ForceMode mode, bool wakeUp)
{
    return Push(torque, nullptr, true, mode, wakeUp, "Actor::AddTorque");
}

bool ActorObject::AddLocalTorque(const Vector3f& torque, ForceMode mode, bool wakeUp)
{
    if (!IsFinite(torque))
        return Refuse("Actor::AddLocalTorque", "the vector is not finite");
    return Push(FromBullet(ActorTransform().getBasis() * ToBullet(torque)), nullptr, true, mode, wakeUp,
                "Actor::AddLocalTorque");
}

bool ActorObject::AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode,
                                     bool wakeUp)
{
    if (!IsFinite(position))
        return Refuse("Actor::AddForceAtPosition", "the position is not finite");
    // The position is a world point; Push measures the arm from the centre of mass.
    const btVector3 at = ToBullet(position);
    return Push(force, &at, false, mode, wakeUp, "Actor::AddForceAtPosition");
}

// --- Step stages ---------------------------------------------------------------------------------

void ActorObject::BeforeStep(float dt, float targetFraction)
{
    // A step may be split into parts, each with this stage before it. The target fraction says how
    // far towards the kinematic target a part goes; at 1 or more the target itself is used, free
    // of rounding.
    if (!m_Dynamic)
        return;
    m_MovedThisStep = false;
    if (IsKinematic())
    {
        if (m_MoveTarget)
        {
            // Bullet gives the body the velocity from its last pose to this one over the step.
            const btTransform target = targetFraction >= 1.0f
                                           ? *m_MoveTarget
                                           : Interpolate(*m_MoveStart, *m_MoveTarget, targetFraction);
            // Bullet works out the velocity of a kinematic body only while it is not asleep, and
            // UpdateSleep puts an unmoved one to sleep.
            m_Body->activate(true);
            m_Body->setWorldTransform(target * m_MassLocal);
            m_MovedThisStep = true;
            for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
                shape->PlaceTriggerVolume(target);
        }
        else
        {
            // Without a target the velocity from an earlier move is cleared, or the body would go
            // on pushing what it touches.
            m_Body->setLinearVelocity(btVector3(0, 0, 0));
            m_Body->setAngularVelocity(btVector3(0, 0, 0));
            if (m_PlacedSinceStep)
            {
                m_Body->activate(true);
                m_MovedThisStep = true;
            }
        }
        // Cleared here, so a placed body is kept active for one step only.
        m_PlacedSinceStep = false;
        return;
    }
    if (IsSleeping())
    {
        // Smooth pushes do not outlast the body's sleep. The gathered forces remain until the last
        // AfterStep clears them.
        m_PendingLinearVelocity.setZero();
        m_PendingAngularVelocity.setZero();
        return;
    }
    btVector3 linear = m_Body->getLinearVelocity();
    btVector3 angular = m_Body->getAngularVelocity();
    // An acceleration of 10 over a dt of 0.02 adds 0.2, while a smooth velocity of 1 is added
    // whole, giving 1.2. The factor removes the share of frozen axes.
    linear += (m_PendingLinearAcceleration * dt + m_PendingLinearVelocity) * m_Body->getLinearFactor();
    angular += ((m_Body->getInvInertiaTensorWorld() * m_PendingTorque + m_PendingAngularAcceleration) * dt +
                m_PendingAngularVelocity) *
               m_Body->getAngularFactor();
    // Cleared at once, so the smooth pushes act in one part of the step. The accelerations stay
    // and act in the others too.
    m_PendingLinearVelocity.setZero();
    m_PendingAngularVelocity.setZero();
    // Damping of 0.5 at a dt of 0.02 keeps 0.99 of the speed. Without the clamp, a product above 1
    // would reverse the motion.
    linear *= std::max(0.0f, 1.0f - m_LinearDamping * dt);
    angular *= std::max(0.0f, 1.0f - m_AngularDamping * dt);
    m_Body->setLinearVelocity(linear);
    m_Body->setAngularVelocity(angular);
}

void ActorObject::AfterStep(bool lastStep)
{
    if (!m_Dynamic)
        return;
    // Forces and the move target serve the whole step, so they are dropped after its last part and
    // not before.
    if (lastStep)
    {
        m_PendingLinearAcceleration.setZero();
        m_PendingTorque.setZero();
        m_PendingAngularAcceleration.setZero();
        m_MoveTarget.reset();
        m_MoveStart.reset();
    }
    // The trigger volumes follow the body's new pose. Those of a kinematic actor were already
    // placed in BeforeStep, and a sleeping body has not moved.
    if (IsSimulated() && !IsSleeping())
        PlaceTriggerVolumes();
    // Every push has been used up and nothing moves the body but Bullet: the stages may pass it over
    // while it sleeps.
    if (lastStep && IsSimulated() && m_PendingLinearVelocity.isZero() && m_PendingAngularVelocity.isZero())
        m_Body->setUserIndex2(0);
}

void ActorObject::ApplyContinuousCollision(bool enabled)
{
    // The smallest positive radius among the solid shapes is taken: 0.5 and 0.2 give 0.2. If none
    // is positive, or the feature is off, 0 switches Bullet's sweep off.
    float radius = 0.0f;
    if (enabled && IsSimulated())
        for (const SlotPool<ShapeObject>::Pointer& shape : m_Shapes)
            if (shape->IsSolid())
                if (const float r = shape->ContinuousRadius(m_MassLocal.getOrigin()); r > 0.0f)
                    radius = radius > 0.0f ? std::min(radius, r) : r;
    if (m_Body->getCcdSweptSphereRadius() != radius)
    {
        m_Body->setCcdSweptSphereRadius(radius);
        // With the threshold equal to the radius, Bullet sweeps the body once it moves farther
        // than that in a step.
        m_Body->setCcdMotionThreshold(radius);
    }
}

// Writes the state in the form the constructor reads. A static actor has none, and the description
// is left untouched.
bool ActorObject::SaveBody(BodyDescription& body) const
{
    if (!m_Dynamic)
        return false;
    body.massLocalPose = FromBullet(m_MassLocal);
    body.massSpaceInertia = FromBullet(m_Inertia);
    body.mass = m_Mass;
    body.linearVelocity = FromBullet(m_Body->getLinearVelocity());
    body.angularVelocity = FromBullet(m_Body->getAngularVelocity());
    // The constructor puts a body with a counter of 0 to sleep, so an awake one is saved with at
    // least a tiny positive value.
    body.wakeUpCounter = IsSleeping() ? 0.0f : std::max(m_WakeCounter, 1e-6f);
    body.linearDamping = m_LinearDamping;
    body.angularDamping = m_AngularDamping;
    // The stored fields are saved, not the getters' results. A negative value stays negative, and
    // an actor made from it still follows the default parameters.
    body.maxAngularVelocity = m_MaxAngularVelocity;
    body.sleepLinearVelocity = m_SleepLinearVelocity;
    body.sleepAngularVelocity = m_SleepAngularVelocity;
    body.solverIterationCount = m_SolverIterations;
    body.flags = m_BodyFlags;
    return true;
}

} // namespace PhysicsKit
