/*
 * Starts the engine core once for the whole test program and gives the tests their scene builders
 * and message recorder. The environment registers itself during static initialisation, and gtest
 * runs its SetUp before the first test, so the managers exist by the time a test body runs.
 * Objects built through MakeObject are remembered in one shared list, which PhysicsTest::TearDown
 * empties after each test. The probe's handlers turn each delivered message into a text line that
 * tests can compare.
 */
#include "tests/Dynamics/DynamicsTestSupport.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <cstdio>

IMPLEMENT_CLASS_HAS_INIT(ContactProbe)

namespace
{
// Instance IDs, not pointers, because a test may destroy its object itself, as the cooking test
// does with its floor.
std::vector<int> gMadeObjects;

const char* OtherName(Object* object)
{
    Quelt::Component* component = dynamic_pptr_cast<Quelt::Component*>(object);
    return component && component->GetGameObjectPtr() ? component->GetGameObject().GetName() : "none";
}

// The handler is not told which message it serves, so each message gets its own instantiation that
// carries the name.
template <const MessageIdentifier* kMessage> void RecordContact(Object* receiver, int, MessageData& data)
{
    ContactProbe& probe = *static_cast<ContactProbe*>(receiver);
    Collision& collision = *data.GetData<Collision*>();
    // The two sides are entries 0 and 1 of the record. With flipped set the receiver is side 1, so
    // the other is entry 0; otherwise it is entry 1.
    const int other = collision.flipped ? 0 : 1;
    // The body is preferred, so a collider on a child object is reported under its body's name. A
    // side without a body, such as a static floor, falls back to the collider.
    Object* otherSide = collision.rigidbodies[other] ? static_cast<Object*>(collision.rigidbodies[other])
                                                     : static_cast<Object*>(collision.colliders[other]);
    char line[256];
    // A line is cut at 255 characters, so a very long object name would lose the flipped and
    // points parts.
    std::snprintf(line, sizeof(line), "%s other=%s flipped=%d points=%zu", kMessage->messageName,
                  OtherName(otherSide), collision.flipped ? 1 : 0, collision.contacts.size());
    probe.m_Seen.push_back(line);
    probe.m_LastCollision = collision;
    // Comes last because the lines above still read the other side's name and the record.
    if (probe.m_DestroyOtherImmediately && otherSide)
        DestroyObjectHighLevel(&static_cast<Quelt::Component*>(otherSide)->GetGameObject());
}

template <const MessageIdentifier* kMessage> void RecordTrigger(Object* receiver, int, MessageData& data)
{
    ContactProbe& probe = *static_cast<ContactProbe*>(receiver);
    probe.m_Seen.push_back(std::string(kMessage->messageName) +
                           " other=" + OtherName(data.GetData<Object*>()));
}

class DynamicsEnvironment : public ::testing::Environment
{
public:
    // Order matters: classes are registered before they are initialised, and message identifiers
    // are set up before the class initialisers, where ContactProbe registers its handlers against
    // them.
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterTransformClasses();
        RegisterMiscTimeClasses();
        RegisterMeshClasses();
        RegisterDynamicsClasses();
        RegisterClass_ContactProbe();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        ManagerContext::InitializeClasses();
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();

        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->Reset();
        // At 0.02 s a step, StepPhysics(20) simulates 0.4 s.
        time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        physics->Reset();
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// gtest takes ownership of the environment, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment* const gDynamicsEnvironment =
    ::testing::AddGlobalTestEnvironment(new DynamicsEnvironment);
} // namespace

// Each message is named twice, as the registration key and as the template argument. The two must
// match, or the probe records the wrong name.
void ContactProbe::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(ClassID(ContactProbe), kEnterContact,
                                              &RecordContact<&kEnterContact>, kMessageCollisionRecord);
    Quelt::GameObject::RegisterMessageHandler(ClassID(ContactProbe), kStayContact,
                                              &RecordContact<&kStayContact>, kMessageCollisionRecord);
    Quelt::GameObject::RegisterMessageHandler(ClassID(ContactProbe), kExitContact,
                                              &RecordContact<&kExitContact>, kMessageCollisionRecord);
    Quelt::GameObject::RegisterMessageHandler(ClassID(ContactProbe), kEnterTrigger,
                                              &RecordTrigger<&kEnterTrigger>, ClassID(Collider));
    Quelt::GameObject::RegisterMessageHandler(ClassID(ContactProbe), kStayTrigger,
                                              &RecordTrigger<&kStayTrigger>, ClassID(Collider));
    Quelt::GameObject::RegisterMessageHandler(ClassID(ContactProbe), kExitTrigger,
                                              &RecordTrigger<&kExitTrigger>, ClassID(Collider));
}

// Valid only after the environment's SetUp, so it can't be used from a static initialiser.
PhysicsManager& Physics()
{
    return *GetPhysicsManagerIfExists();
}

// Runs neither the clock nor the dynamic update; tests of interpolated transforms must drive those
// themselves.
void StepPhysics(int count)
{
    for (int i = 0; i < count; ++i)
        Physics().PhysicsFixedUpdate();
}

Quelt::GameObject& MakeObject(const std::string& name, const Vector3f& position)
{
    Quelt::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    gMadeObjects.push_back(object->GetInstanceID());
    TransformOf(*object).SetPosition(position);
    return *object;
}

Transform& TransformOf(Quelt::GameObject& object)
{
    return *object.QueryComponent<Transform>();
}

BoxCollider& AddBox(Quelt::GameObject& object, const Vector3f& size)
{
    BoxCollider& box = *static_cast<BoxCollider*>(AddComponent(object, ClassID(BoxCollider)));
    box.SetSize(size);
    return box;
}

Rigidbody& AddBody(Quelt::GameObject& object)
{
    return *static_cast<Rigidbody*>(AddComponent(object, ClassID(Rigidbody)));
}

ContactProbe& AddProbe(Quelt::GameObject& object)
{
    return *static_cast<ContactProbe*>(AddComponent(object, ClassID(ContactProbe)));
}

// A snapshot by value: call it again after changing the joint.
PhysicsKit::JointDescription KitJointSettings(const Quelt::Joint& joint)
{
    PhysicsKit::JointDescription d;
    if (joint.GetKitJoint())
        joint.GetKitJoint()->SaveToDescription(d);
    return d;
}

// IDs of objects already gone are skipped. The scene is recreated only after the objects have been
// destroyed. A fixture that overrides this must still call it, or its objects stay in the list for
// the next test.
void PhysicsTest::TearDown()
{
    for (int id : gMadeObjects)
        if (Quelt::GameObject* object = dynamic_pptr_cast<Quelt::GameObject*>(Object::IDToPointer(id)))
            DestroyObjectHighLevel(object);
    gMadeObjects.clear();
    Physics().PhysicsRecreateScene();
}
