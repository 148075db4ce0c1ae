// Platform/Physics/KitController.cpp
// Character controllers: the kit's own move and slide over Bullet's convex sweeps (PhysicsKit.h,
// "Character controllers", states the passes and the flags).
#include <algorithm>
#include <cmath>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
constexpr int kSideIterations = 8;
constexpr int kVerticalIterations = 4;
// How far a sweep stops short of what it hit, so the next sweep starts clear of it.
constexpr float kContactOffset = 0.001f;
constexpr float kTinyMotion = 1e-6f;
// How far above the step offset a landing may lie (sweeps round box edges by their margin).
constexpr float kStepTolerance = 0.005f;
// How far below the end of a move that does not rise the down pass looks for ground: a landing leaves
// the capsule two contact offsets above it, which the next move's own fall need not cover.
constexpr float kGroundProbe = 0.01f;
const btVector3 kUp(0, 1, 0);

enum Pass
{
    kPassUp,
    kPassSide,
    kPassDown,
};

// The closest solid shape in the way that the motion runs into (not away from).
struct ControllerSweep : btCollisionWorld::ClosestConvexResultCallback
{
    ControllerSweep(const btVector3& from, const btVector3& to, const ActorObject& own, uint32_t mask)
        : ClosestConvexResultCallback(from, to), own(own), mask(mask), direction((to - from).normalized())
    {
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override
    {
        const btCollisionObject* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (TriggerShapeOf(object))
            return false;
        const ActorObject* actor = ActorOf(object);
        if (!actor || actor == &own || actor->ReadFlag(kActorDisableCollision))
            return false;
        if (const ShapeObject* shape = actor->DirectShape())
            return shape->InGroupMask(mask);
        return actor->IsCompound();
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        int triangle = -1;
        ShapeObject* hitShape = ShapeAtHit(result.m_hitCollisionObject, result.m_localShapeInfo, triangle);
        if (!hitShape || hitShape->IsTrigger() || !hitShape->InGroupMask(mask))
            return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace
                ? result.m_hitNormalLocal
                : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        if (normal.dot(direction) > -1e-4f)
            return m_closestHitFraction;
        shape = hitShape;
        return ClosestConvexResultCallback::addSingleResult(result, true);
    }

    const ActorObject& own;
    uint32_t mask;
    btVector3 direction;
    ShapeObject* shape = nullptr;
};

bool UsableSize(float value)
{
    return IsFinite(value) && value > 0.0f;
}

class ControllerManagerObject;

class ControllerObject final : public Controller
{
public:
    ControllerObject(ActorObject& actor, const ControllerDescription& description)
        : m_Actor(actor), m_Position(ToBullet(description.position)), m_Radius(description.radius),
          m_Height(description.height), m_SlopeLimit(description.slopeLimit),
          m_SkinWidth(description.skinWidth), m_StepOffset(description.stepOffset),
          m_Report(description.report), m_UserData(description.userData)
    {
    }

    uint32_t Move(const Vector3f& motion, uint32_t groupMask, float minDistance) override;
    Vector3f GetPosition() const override { return FromBullet(m_Position); }
    Vector3f GetFilteredPosition() const override { return FromBullet(m_Position); }
    bool SetPosition(const Vector3f& position) override
    {
        if (!IsFinite(position))
            return Refuse("Controller::SetPosition", "the position is not finite");
        m_Position = ToBullet(position);
        PlaceActor();
        return true;
    }
    Actor& GetActor() const override { return m_Actor; }
    bool SetStepOffset(float offset) override
    {
        if (!IsFinite(offset) || offset < 0.0f)
            return Refuse("Controller::SetStepOffset", "the offset is negative or not finite");
        m_StepOffset = offset;
        return true;
    }
    bool SetRadius(float radius) override
    {
        if (!UsableSize(radius))
            return Refuse("Controller::SetRadius", "the radius is not above 0 or not finite");
        m_Radius = radius;
        return Capsule().SetRadius(radius);
    }
    bool SetHeight(float height) override
    {
        if (!UsableSize(height))
            return Refuse("Controller::SetHeight", "the height is not above 0 or not finite");
        m_Height = height;
        return Capsule().SetHeight(height);
    }
    void SetCollision(bool enabled) override
    {
        if (enabled)
            m_Actor.ClearFlag(kActorDisableCollision);
        else
            m_Actor.RaiseFlag(kActorDisableCollision);
    }
    void* GetUserData() const override { return m_UserData; }

    ActorObject& Owner() const { return m_Actor; }

private:
    struct Attempt
    {
        btVector3 position;
        uint32_t flags = 0;
        bool steepLanding = false; // the down pass met a surface steeper than the limit
    };
    struct ReportedShape
    {
        const Shape* shape;
        Pass pass;
    };

    Shape& Capsule() const { return *m_Actor.GetShape(0); }
    void PlaceActor() { m_Actor.SetGlobalPosition(FromBullet(m_Position)); }
    bool Walkable(const btVector3& normal) const { return normal.dot(kUp) >= m_SlopeLimit - 1e-5f; }
    struct SweepHit
    {
        ShapeObject* shape = nullptr; // null: nothing in the way
        btVector3 point = btVector3(0, 0, 0);
        btVector3 normal = btVector3(0, 0, 0);
        float travel = 0.0f; // how far the capsule may go along the motion
    };
    // One sweep of the grown capsule.
    SweepHit Sweep(const btVector3& from, const btVector3& motion, uint32_t mask) const;
    void Run(Attempt& attempt, const btVector3& motion, float step, uint32_t mask);
    // The normal of the face under a contact: a ray straight down next to the contact point, on the
    // side away from the capsule's axis, against the hit shape alone (the contact normal when it
    // misses, as on a wall).
    // height: where that face lies (the contact point's height when the ray misses).
    btVector3 SupportNormal(const ShapeObject& shape, const btVector3& point, const btVector3& contactNormal,
                            const btVector3& centre, float* height = nullptr) const;
    void Record(const SweepHit& sweep, Pass pass, const btVector3& direction, float length);

    ActorObject& m_Actor;
    btVector3 m_Position;
    float m_Radius;
    float m_Height;
    float m_SlopeLimit;
    float m_SkinWidth;
    float m_StepOffset;
    ControllerHitReport* m_Report;
    void* m_UserData;
    std::vector<ControllerHit> m_PendingHits;
    std::vector<ReportedShape> m_Reported;
    std::unique_ptr<btCapsuleShape> m_SweepShape;
};

ControllerObject::SweepHit ControllerObject::Sweep(const btVector3& from, const btVector3& motion,
                                                   uint32_t mask) const
{
    SweepHit result;
    const float length = motion.length();
    result.travel = length;
    const btVector3 to = from + motion;
    ControllerSweep sweep(from, to, m_Actor, mask);
    const btTransform start(btQuaternion::getIdentity(), from), end(btQuaternion::getIdentity(), to);
    m_Actor.Owner().World().convexSweepTest(m_SweepShape.get(), start, end, sweep, 0.0f);
    if (!sweep.hasHit() || !sweep.shape)
        return result;
    result.shape = sweep.shape;
    result.point = sweep.m_hitPointWorld;
    result.normal = sweep.m_hitNormalWorld.normalized();
    result.travel = std::max(0.0f, sweep.m_closestHitFraction * length - kContactOffset);
    return result;
}

btVector3 ControllerObject::SupportNormal(const ShapeObject& shape, const btVector3& point,
                                          const btVector3& contactNormal, const btVector3& centre,
                                          float* height) const
{
    if (height)
        *height = point.y();
    btVector3 outward = point - centre;
    outward -= kUp * outward.dot(kUp);
    const float reach = 0.01f;
    if (outward.length2() > 1e-12f)
        outward = outward.normalized() * reach;
    const btVector3 origin = point + outward + kUp * (4.0f * reach);
    QueryHit probe;
    if (!shape.Raycast(FromBullet(origin), Vector3f(0.0f, -1.0f, 0.0f), 8.0f * reach, probe))
        return contactNormal;
    // The probe met the face beside the contact: its height there, carried back along the face to the
    // contact (on a slope the probe's point lies higher, by up to a centimetre's rise of the face).
    const btVector3 face = ToBullet(probe.normal);
    if (height)
        *height = face.y() > 1e-3f
                      ? probe.point.y + (face.x() * outward.x() + face.z() * outward.z()) / face.y()
                      : probe.point.y;
    return face;
}

void ControllerObject::Record(const SweepHit& sweep, Pass pass, const btVector3& direction, float length)
{
    for (const ReportedShape& reported : m_Reported)
        if (reported.shape == sweep.shape && reported.pass == pass)
            return;
    m_Reported.push_back(ReportedShape{sweep.shape, pass});
    ControllerHit hit;
    hit.controller = this;
    hit.shape = sweep.shape;
    hit.point = FromBullet(sweep.point);
    hit.normal = FromBullet(sweep.normal);
    hit.direction = FromBullet(direction);
    hit.length = length;
    m_PendingHits.push_back(hit);
}

void ControllerObject::Run(Attempt& attempt, const btVector3& motion, float step, uint32_t mask)
{
    const float vertical = motion.dot(kUp);
    const btVector3 side = motion - kUp * vertical;
    btVector3& position = attempt.position;
    // The grown capsule's lowest point before the move: ground more than the step above it is no
    // place to land, however its rounded edge met the capsule.
    const float startBottom = position.y() - 0.5f * m_Height - (m_Radius + m_SkinWidth);

    // Up: the rise the step offset allows, and the motion's own upward part.
    const float rise = std::max(vertical, 0.0f) + step;
    float risen = 0.0f;
    if (rise > kTinyMotion)
    {
        const SweepHit hit = Sweep(position, kUp * rise, mask);
        if (hit.shape)
        {
            Record(hit, kPassUp, kUp, rise);
            if (vertical > 0.0f)
                attempt.flags |= kControllerAbove;
        }
        position += kUp * hit.travel;
        risen = hit.travel;
    }
    const float stepGained = std::max(0.0f, risen - std::max(vertical, 0.0f));

    // Side: slide along what is met; steep surfaces are walls.
    btVector3 remaining = side;
    for (int i = 0; i < kSideIterations && remaining.length() > kTinyMotion; ++i)
    {
        const float length = remaining.length();
        const btVector3 direction = remaining / length;
        const SweepHit hit = Sweep(position, remaining, mask);
        if (!hit.shape)
        {
            position += remaining;
            break;
        }
        btVector3 normal = hit.normal;
        Record(hit, kPassSide, direction, length);
        // A step's edge above the risen capsule gives a slanted contact normal over a level face:
        // only a contact on the face itself (a ramp) may be climbed.
        const btVector3 face = SupportNormal(*hit.shape, hit.point, normal, position);
        const bool climbable = Walkable(normal) && face.dot(normal) > 0.99f;
        position += direction * hit.travel + normal * kContactOffset;
        remaining = direction * (length - hit.travel);
        if (!climbable)
        {
            attempt.flags |= kControllerSides;
            btVector3 flat = normal - kUp * normal.dot(kUp);
            if (flat.length2() > 1e-8f)
                normal = flat.normalized();
        }
        remaining -= normal * remaining.dot(normal);
        // Never slide back against the requested motion.
        if (remaining.dot(side) <= 0.0f)
            break;
    }

    // Down: undo the step rise and take the downward part; land on walkable ground. A move that does
    // not rise also looks a little further, for the ground it stands on.
    const float fall = stepGained + std::max(-vertical, 0.0f);
    float probe = vertical <= 0.0f ? kGroundProbe : 0.0f;
    btVector3 down = -kUp * fall;
    for (int i = 0; i < kVerticalIterations && down.length() + probe > kTinyMotion; ++i)
    {
        const float length = down.length();
        const btVector3 direction = length > kTinyMotion ? down / length : -kUp;
        const SweepHit hit = Sweep(position, down + direction * probe, mask);
        if (!hit.shape)
        {
            position += down;
            break;
        }
        const btVector3 contactNormal = hit.normal;
        float supportHeight = 0.0f;
        const btVector3 support =
            SupportNormal(*hit.shape, hit.point, contactNormal, position, &supportHeight);
        Record(hit, kPassDown, direction, length);
        // Where the capsule's rounded bottom rests on a face, the contact lies this far above its lowest
        // point: on a slope under the limit a landing is no step up.
        const float onFace = (m_Radius + m_SkinWidth) * (1.0f - std::clamp(support.dot(kUp), 0.0f, 1.0f));
        if (Walkable(support) && supportHeight <= startBottom + step + onFace + kStepTolerance)
        {
            // Kept clear of the ground straight up, so that standing on a slope never slides.
            position += direction * hit.travel + kUp * kContactOffset;
            attempt.flags |= kControllerBelow;
            break;
        }
        position += direction * hit.travel + contactNormal * kContactOffset;
        attempt.steepLanding = true;
        if (step > 0.0f)
            return;
        attempt.flags |= kControllerSides;
        down = direction * std::max(0.0f, length - hit.travel);
        down -= contactNormal * down.dot(contactNormal);
        probe = 0.0f;
    }
}

uint32_t ControllerObject::Move(const Vector3f& motion, uint32_t groupMask, float minDistance)
{
    m_PendingHits.clear();
    m_Reported.clear();
    if (!IsFinite(motion) || !IsFinite(minDistance))
        return Refuse("Controller::Move", "the motion is not finite"), 0u;
    const btVector3 delta = ToBullet(motion);
    if (delta.length() < minDistance)
        return 0u;
    const float grown = m_Radius + m_SkinWidth;
    if (!m_SweepShape || m_SweepShape->getRadius() != grown ||
        m_SweepShape->getHalfHeight() * 2.0f != m_Height)
        m_SweepShape = std::make_unique<btCapsuleShape>(grown, m_Height);

    const btVector3 side = delta - kUp * delta.dot(kUp);
    const float step = side.length() > kTinyMotion ? m_StepOffset : 0.0f;
    Attempt attempt;
    attempt.position = m_Position;
    Run(attempt, delta, step, groupMask);
    if (attempt.steepLanding && step > 0.0f)
    {
        // The step rise put the capsule on a slope it may not walk: move again without it.
        m_PendingHits.clear();
        m_Reported.clear();
        attempt = Attempt();
        attempt.position = m_Position;
        Run(attempt, delta, 0.0f, groupMask);
    }
    m_Position = attempt.position;
    PlaceActor();

    // Reported after the move so that a report sees the capsule where it ended.
    std::vector<ControllerHit> hits;
    hits.swap(m_PendingHits);
    if (m_Report)
        for (const ControllerHit& hit : hits)
            m_Report->OnShapeHit(hit);
    return attempt.flags;
}

class ControllerManagerObject final : public ControllerManager
{
public:
    ~ControllerManagerObject() override
    {
        while (!m_Controllers.empty())
            ReleaseController(*m_Controllers.back());
    }

    Controller* CreateController(Scene& scene, const ControllerDescription& description) override
    {
        const ControllerDescription& d = description;
        if (!IsFinite(d.skinWidth) || d.skinWidth < 0.0f)
            return Refuse("ControllerManager::CreateController", "the skin width is negative"), nullptr;
        if (!IsFinite(d.stepOffset) || d.stepOffset < 0.0f)
            return Refuse("ControllerManager::CreateController", "the step offset is negative"), nullptr;
        if (!UsableSize(d.radius) || !UsableSize(d.height))
            return Refuse("ControllerManager::CreateController", "the radius or height is not above 0"),
                   nullptr;
        if (!IsFinite(d.slopeLimit) || !IsFinite(d.position))
            return Refuse("ControllerManager::CreateController", "a value is not finite"), nullptr;
        BodyDescription body;
        body.flags = kBodyKinematic | kBodyDisableGravity;
        body.mass = 1.0f;
        body.massSpaceInertia = Vector3f(1.0f, 1.0f, 1.0f);
        ActorDescription actor;
        actor.globalPose.position = d.position;
        actor.body = &body;
        ShapeDescription capsule;
        capsule.type = kShapeCapsule;
        capsule.radius = d.radius;
        capsule.height = d.height;
        capsule.group = d.group;
        actor.shapes.push_back(capsule);
        Actor* made = scene.CreateActor(actor);
        if (!made)
            return nullptr;
        ControllerDescription clamped = d;
        clamped.slopeLimit = std::clamp(d.slopeLimit, 0.0f, 1.0f);
        m_Controllers.push_back(
            std::make_unique<ControllerObject>(static_cast<ActorObject&>(*made), clamped));
        return m_Controllers.back().get();
    }

    void ReleaseController(Controller& controller) override
    {
        auto found =
            std::find_if(m_Controllers.begin(), m_Controllers.end(),
                         [&](const std::unique_ptr<ControllerObject>& c) { return c.get() == &controller; });
        if (found == m_Controllers.end())
            return;
        ActorObject& actor = (*found)->Owner();
        m_Controllers.erase(found);
        actor.GetScene().ReleaseActor(actor);
    }

    size_t GetControllerCount() const override { return m_Controllers.size(); }
    void UpdateControllers() override {}

private:
    std::vector<std::unique_ptr<ControllerObject>> m_Controllers;
};
} // namespace

std::unique_ptr<ControllerManager> CreateControllerManager()
{
    return std::make_unique<ControllerManagerObject>();
}

} // namespace PhysicsKit
