// Platform/Physics/KitStep.cpp
// The step: the kit's stages around Bullet's step, the sleep rule, and the contact and trigger events
// worked out from Bullet's contact manifolds after it.
#include <algorithm>
#include <cmath>

#include "Platform/Physics/KitObjects.h"

namespace PhysicsKit
{
namespace
{
constexpr float kLongestStep = 1.0f;
constexpr int kMostSteps = 8;

// Visits the keys of two ranges sorted by key in key order: visit(key, earlier, now), with null for
// the range that lacks the key.
template <class Earlier, class Now, class EarlierKey, class NowKey, class Visit>
void WalkTogether(Earlier* e, Earlier* eEnd, Now* n, Now* nEnd, EarlierKey earlierKey, NowKey nowKey,
                  Visit visit)
{
    while (e != eEnd || n != nEnd)
    {
        if (n == nEnd || (e != eEnd && earlierKey(*e) < nowKey(*n)))
        {
            visit(earlierKey(*e), e, static_cast<Now*>(nullptr));
            ++e;
        }
        else if (e == eEnd || nowKey(*n) < earlierKey(*e))
        {
            visit(nowKey(*n), static_cast<Earlier*>(nullptr), n);
            ++n;
        }
        else
        {
            visit(earlierKey(*e), e, n);
            ++e;
            ++n;
        }
    }
}

// Neither moving nor able to: asleep, static, or a kinematic body without a target this step.
bool Resting(const ActorObject& actor)
{
    return !actor.Body().isActive();
}
} // namespace

SceneWorld::SceneWorld(SceneObject& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                       btConstraintSolver* solver, btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
{
}

void SceneWorld::integrateTransforms(btScalar timeStep)
{
    // Through Bullet's own list of moving bodies (every simulated actor's body is on it): a sleeping
    // body is passed over on the body the step has just read, without a look at its actor.
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    {
        btRigidBody* body = m_nonStaticRigidBodies[i];
        if (body->getActivationState() == ISLAND_SLEEPING)
            continue;
        ActorObject* actor = ActorOf(body);
        if (actor && actor->IsSimulated() && !actor->IsSleeping())
            actor->LimitAngularVelocity();
    }
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
}

void SceneWorld::solveConstraints(btContactSolverInfo& solverInfo)
{
    // The child-pair filter stops new points between filtered shapes of compounds, but points made
    // before a filter changed stay in their manifolds: drop them before they are solved.
    btDispatcher* dispatcher = getDispatcher();
    const int manifolds = m_Scene.CompoundCount() > 0 ? dispatcher->getNumManifolds() : 0;
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        // Only compounds have child pairs to filter; the shapes are at hand where the actors are not.
        if (!manifold->getBody0()->getCollisionShape()->isCompound() &&
            !manifold->getBody1()->getCollisionShape()->isCompound())
            continue;
        const ActorObject* actor0 = ActorOf(manifold->getBody0());
        const ActorObject* actor1 = ActorOf(manifold->getBody1());
        if (!actor0 || !actor1 || (!actor0->IsCompound() && !actor1->IsCompound()))
            continue;
        for (int j = manifold->getNumContacts() - 1; j >= 0; --j)
        {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            const ShapeObject* shape0 = actor0->SolidShape(point.m_index0);
            const ShapeObject* shape1 = actor1->SolidShape(point.m_index1);
            if (!shape0 || !shape1 || !m_Scene.ShapesMayCollide(*shape0, *shape1))
                manifold->removeContactPoint(j);
        }
    }
    btDiscreteDynamicsWorld::solveConstraints(solverInfo);
}

void SceneWorld::updateActivationState(btScalar timeStep)
{
    // An actor's after-step stage reads only its own sleep state, settled by its own sleep rule, and
    // nothing Bullet does after this walk reads what the stage writes.
    const bool afterStep = m_AfterStepPending && !m_AfterStepDone;
    int awake = 0;
    for (const SceneObject::DynamicActor& entry : m_Scene.DynamicActors())
    {
        if (RestsQuietly(*entry.body))
        {
            // What the sleep rule does to a sleeping body; the after-step stage has nothing to do.
            entry.body->setLinearVelocity(btVector3(0, 0, 0));
            entry.body->setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        ActorObject& actor = *entry.actor;
        actor.UpdateSleep(timeStep);
        if (afterStep)
            actor.AfterStep(m_LastStep);
        awake += actor.IsSleeping() ? 0 : 1;
    }
    m_AfterStepDone = m_AfterStepDone || afterStep;
    m_AwakeAfterSleepWalk = awake;
}

int SceneObject::GetAwakeBodyCountAfterSimulate() const
{
    // A breaking joint wakes its bodies after the sleep walk.
    return m_Joints.empty() ? m_World->AwakeAfterSleepWalk() : -1;
}

bool SceneObject::Simulate(float dt)
{
    m_World->ForgetSleepWalk();
    if (!IsFinite(dt) || dt < 0.0f)
        return Refuse("Scene::Simulate", "the time step is negative or not finite");
    if (dt == 0.0f)
    {
        // Bullet's step would do nothing at all; the kit still brings bounds and pairs up to date.
        m_World->updateAabbs();
        m_World->computeOverlappingPairs();
        return true;
    }
    const int steps =
        dt <= kLongestStep ? 1 : std::min(kMostSteps, static_cast<int>(std::ceil(dt / kLongestStep)));
    const float step = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i)
        StepOnce(step, static_cast<float>(i + 1) / static_cast<float>(steps), i == steps - 1);
    ReportEvents(step);
    return true;
}

void SceneObject::StepOnce(float dt, float targetFraction, bool lastStep)
{
    const bool continuous = m_SDK.GetParameter(kContinuousCollision) > 0.0f;
    WheelsBeforeStep(dt); // their pushes join this step's
    int iterations = 0;
    // Static actors have nothing to do before a step (never simulated, they sweep no sphere).
    for (const DynamicActor& entry : m_DynamicActors)
    {
        if (!continuous && RestsQuietly(*entry.body))
            continue;
        ActorObject& actor = *entry.actor;
        actor.BeforeStep(dt, targetFraction);
        if (actor.IsSimulated() && !actor.IsSleeping())
            iterations = std::max(iterations, actor.GetSolverIterationCount());
        actor.ApplyContinuousCollision(continuous);
    }
    btContactSolverInfo& solverInfo = m_World->getSolverInfo();
    solverInfo.m_numIterations = iterations > 0 ? iterations : 4;
    solverInfo.m_restitutionVelocityThreshold = std::max(0.0f, -m_SDK.GetParameter(kBounceThreshold));
    JointsBeforeStep(dt);
    // No sub-steps of Bullet's own and no motion states: exactly one step of dt.
    m_World->JoinAfterStepToSleepWalk(lastStep);
    m_World->stepSimulation(dt, 0, dt);
    m_FiltersChanged = false; // the step's near callbacks have filtered every pair
    if (!m_World->AfterStepDone())
        for (const auto& actor : m_Actors)
            actor->AfterStep(lastStep);
    JointsAfterStep(dt);
}

void SceneObject::ReportEvents(float dt)
{
    if (!m_ContactReport && !m_TriggerReport)
    {
        m_TouchingActors.clear();
        m_TouchingTriggers.clear();
        return;
    }
    // Pairs by serial numbers: the report order is the order of creation, whatever Bullet's order.
    // The storage is taken for the step (a report that stepped again would find none and make its own).
    StepStorage storage;
    std::swap(storage, m_StepStorage);
    std::vector<StepContact>& contacts = storage.contacts;
    size_t contactCount = 0;
    std::vector<std::pair<SerialPair, TouchingShapes>>& triggers = storage.triggers;
    triggers.clear();
    const float inverseStep = 1.0f / dt;

    // Contacts and triggers come only from manifolds; skip them all when none can give an event: no
    // trigger volume (every collision object is an actor's body), and no two populated groups whose
    // pair reports.
    bool contactsPossible = false;
    for (int g0 = 0; m_ContactReport && g0 < kGroupCount && !contactsPossible; ++g0)
    {
        if (m_ActorsInGroup[g0] == 0)
            continue;
        for (int g1 = 0; g1 < kGroupCount && !contactsPossible; ++g1)
            contactsPossible = m_ActorsInGroup[g1] > 0 && m_ActorGroupPairFlags[g0][g1] != 0;
    }
    const bool triggersPossible =
        m_TriggerReport && m_World->getNumCollisionObjects() > static_cast<int>(m_Actors.size());
    const int manifolds = contactsPossible || triggersPossible ? m_Dispatcher->getNumManifolds() : 0;
    for (int i = 0; i < manifolds; ++i)
    {
        const btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(i);
        const int count = manifold->getNumContacts();
        if (count == 0)
            continue;
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        ShapeObject* trigger0 = TriggerShapeOf(object0);
        ShapeObject* trigger1 = TriggerShapeOf(object1);
        if (trigger0 || trigger1)
        {
            if (!m_TriggerReport || (trigger0 && trigger1))
                continue;
            ShapeObject* trigger = trigger0 ? trigger0 : trigger1;
            const btCollisionObject* other = trigger0 ? object1 : object0;
            for (int j = 0; j < count; ++j)
            {
                const btManifoldPoint& point = manifold->getContactPoint(j);
                if (point.getDistance() > 0.0f)
                    continue;
                ShapeObject* shape = ShapeAt(other, trigger0 ? point.m_index1 : point.m_index0);
                if (shape && !shape->IsTrigger() && ShapesMayCollide(*trigger, *shape))
                    triggers.emplace_back(SerialPair(trigger->Serial(), shape->Serial()),
                                          TouchingShapes{trigger, shape});
            }
            continue;
        }

        // A pair with nobody awake reports nothing; it keeps touching below. Asked first: the bodies'
        // states are at hand, the actors' groups are not.
        if (!object0->isActive() && !object1->isActive())
            continue;
        ActorObject* actor0 = ActorOf(object0);
        ActorObject* actor1 = ActorOf(object1);
        if (!m_ContactReport || !actor0 || !actor1 ||
            GetActorGroupPairFlags(actor0->GetGroup(), actor1->GetGroup()) == 0)
            continue;
        // The pair's first actor is the older one; Bullet's normal on B points from B towards A.
        const bool swapped = actor1->Serial() < actor0->Serial();
        const float sign = swapped ? -1.0f : 1.0f;
        StepContact* entry = nullptr;
        for (int j = 0; j < count; ++j)
        {
            const btManifoldPoint& point = manifold->getContactPoint(j);
            ShapeObject* shape0 = actor0->SolidShape(point.m_index0);
            ShapeObject* shape1 = actor1->SolidShape(point.m_index1);
            if (!shape0 || !shape1 || !ShapesMayCollide(*shape0, *shape1))
                continue;
            if (point.getDistance() > std::max(shape0->GetSkinWidth(), shape1->GetSkinWidth()))
                continue;
            if (!entry)
            {
                if (contactCount == contacts.size())
                    contacts.emplace_back();
                entry = &contacts[contactCount++];
                entry->key = swapped ? SerialPair(actor1->Serial(), actor0->Serial())
                                     : SerialPair(actor0->Serial(), actor1->Serial());
                entry->manifold = i;
                entry->pair.points.clear();
                entry->pair.normalForceSum = Vector3f();
                entry->pair.frictionForceSum = Vector3f();
                entry->pair.actors[0] = swapped ? actor1 : actor0;
                entry->pair.actors[1] = swapped ? actor0 : actor1;
            }
            ContactPair* pair = &entry->pair;
            ContactPoint contact;
            contact.shapes[0] = swapped ? shape1 : shape0;
            contact.shapes[1] = swapped ? shape0 : shape1;
            contact.position = FromBullet(0.5f * (point.getPositionWorldOnA() + point.getPositionWorldOnB()));
            contact.normal = FromBullet(sign * point.m_normalWorldOnB);
            contact.separation = point.getDistance();
            pair->points.push_back(contact);
            pair->normalForceSum +=
                FromBullet(sign * inverseStep * point.m_appliedImpulse * point.m_normalWorldOnB);
            pair->frictionForceSum +=
                FromBullet(sign * inverseStep *
                           (point.m_appliedImpulseLateral1 * point.m_lateralFrictionDir1 +
                            point.m_appliedImpulseLateral2 * point.m_lateralFrictionDir2));
        }
    }

    // One entry per pair: a pair's manifolds in Bullet's order, as one map entry gathered them.
    std::sort(contacts.begin(), contacts.begin() + contactCount,
              [](const StepContact& a, const StepContact& b)
              { return a.key != b.key ? a.key < b.key : a.manifold < b.manifold; });
    size_t kept = 0;
    for (size_t r = 0; r < contactCount; ++r)
    {
        if (kept > 0 && contacts[kept - 1].key == contacts[r].key)
        {
            ContactPair& into = contacts[kept - 1].pair;
            const ContactPair& from = contacts[r].pair;
            into.points.insert(into.points.end(), from.points.begin(), from.points.end());
            into.normalForceSum += from.normalForceSum;
            into.frictionForceSum += from.frictionForceSum;
            continue;
        }
        if (kept != r)
            std::swap(contacts[kept], contacts[r]);
        ++kept;
    }
    contactCount = kept;
    const auto triggerKeyLess =
        [](const std::pair<SerialPair, TouchingShapes>& a, const std::pair<SerialPair, TouchingShapes>& b)
    { return a.first < b.first; };
    std::sort(triggers.begin(), triggers.end(), triggerKeyLess);
    triggers.erase(std::unique(triggers.begin(), triggers.end(),
                               [](const std::pair<SerialPair, TouchingShapes>& a,
                                  const std::pair<SerialPair, TouchingShapes>& b)
                               { return a.first == b.first; }),
                   triggers.end());
    const auto pairKey = [](const auto& entry) { return entry.first; };

    // Trigger events: entered, staying, left; each only when the trigger shape asks for it.
    std::vector<StepTriggerEvent>& triggerEvents = storage.triggerEvents;
    triggerEvents.clear();
    WalkTogether(
        m_TouchingTriggers.data(), m_TouchingTriggers.data() + m_TouchingTriggers.size(), triggers.data(),
        triggers.data() + triggers.size(), pairKey, pairKey,
        [&](const SerialPair&, const std::pair<SerialPair, TouchingShapes>* earlierEntry,
            const std::pair<SerialPair, TouchingShapes>* nowEntry)
        {
            const TouchingShapes* earlier = earlierEntry ? &earlierEntry->second : nullptr;
            const TouchingShapes* now = nowEntry ? &nowEntry->second : nullptr;
            const TouchingShapes& shapes = now ? *now : *earlier;
            const TriggerStatus status = !earlier ? kTriggerEntered : now ? kTriggerStaying : kTriggerLeft;
            const uint32_t wanted = status == kTriggerEntered   ? kShapeTriggerOnEnter
                                    : status == kTriggerStaying ? kShapeTriggerOnStay
                                                                : kShapeTriggerOnLeave;
            if (shapes.trigger->GetFlags() & wanted)
                triggerEvents.push_back(StepTriggerEvent{shapes.trigger, shapes.other, status});
        });
    std::swap(m_TouchingTriggers, triggers);

    // Contact events: started and touching from this step's pairs, ended for last step's that are gone.
    std::vector<StepContactEvent>& contactEvents = storage.contactEvents;
    contactEvents.clear();
    std::vector<ContactPair>& ended = storage.ended;
    ended.clear();
    std::vector<std::pair<SerialPair, TouchingActors>>& touching = storage.touching;
    touching.clear();
    WalkTogether(
        m_TouchingActors.data(), m_TouchingActors.data() + m_TouchingActors.size(), contacts.data(),
        contacts.data() + contactCount, pairKey, [](const StepContact& entry) { return entry.key; },
        [&](const SerialPair& key, const std::pair<SerialPair, TouchingActors>* earlierEntry,
            StepContact* nowEntry)
        {
            const TouchingActors* earlier = earlierEntry ? &earlierEntry->second : nullptr;
            const ContactPair* now = nowEntry ? &nowEntry->pair : nullptr;
            if (now)
            {
                ActorObject* first = static_cast<ActorObject*>(now->actors[0]);
                ActorObject* second = static_cast<ActorObject*>(now->actors[1]);
                const uint32_t events = ((earlier ? 0u : kContactStarted) | kContactTouching) &
                                        GetActorGroupPairFlags(first->GetGroup(), second->GetGroup());
                touching.emplace_back(key, TouchingActors{{first, second}});
                if (events)
                    contactEvents.push_back(
                        StepContactEvent{static_cast<int>(nowEntry - contacts.data()), events});
            }
            else if (Resting(*earlier->actors[0]) && Resting(*earlier->actors[1]))
                touching.emplace_back(key, *earlier);
            else if (GetActorGroupPairFlags(earlier->actors[0]->GetGroup(), earlier->actors[1]->GetGroup()) &
                     kContactEnded)
            {
                ContactPair& pair = ended.emplace_back();
                pair.actors[0] = earlier->actors[0];
                pair.actors[1] = earlier->actors[1];
                contactEvents.push_back(StepContactEvent{~static_cast<int>(ended.size() - 1), kContactEnded});
            }
        });
    std::swap(m_TouchingActors, touching);

    if (m_TriggerReport)
        for (const StepTriggerEvent& event : triggerEvents)
            m_TriggerReport->OnTrigger(*event.trigger, *event.other, event.status);
    if (m_ContactReport)
        for (const StepContactEvent& event : contactEvents)
            m_ContactReport->OnContact(event.index >= 0 ? contacts[event.index].pair : ended[~event.index],
                                       event.events);
    std::swap(m_StepStorage, storage);
}

} // namespace PhysicsKit
