/*
 * Starts the engine core once for the whole test program and gives each test a clean world. The
 * environment registers classes and installs the time and physics managers, which the helpers and
 * the ParticleTest fixture then use. Objects from MakeObject are remembered by ID in a shared list
 * that TearDown empties, after which physics gets a new scene. The collision probe's handler
 * records each message first and then emits or destroys as the test has asked.
 */
#include "tests/Particles/ParticleTestSupport.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/RenderLoopRegistration.h"
#include "Runtime/Dynamics/DynamicsRegistration.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticlesRegistration.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Random.h"

IMPLEMENT_CLASS_HAS_INIT(ParticleCollisionProbe)

namespace
{
// Holds IDs and not pointers because a test may destroy an object itself; TearDown then finds
// nothing under that ID and skips it.
std::vector<int> gMadeObjects;

// Destruction comes last, as it may take the probe's own game object with it; the probe is not
// touched afterwards.
void RecordParticleCollision(Object* receiver, int, MessageData& data)
{
    ParticleCollisionProbe& probe = *static_cast<ParticleCollisionProbe*>(receiver);
    Object* other = data.GetData<Object*>();
    probe.m_Seen.push_back(other != nullptr ? static_cast<Quelt::GameObject*>(other)->GetName() : "null");
    if (probe.m_EmitOn != nullptr)
        probe.m_EmitOn->Emit(50u, 1.0f);
    if (probe.m_DestroyObjectID != 0)
    {
        const int id = probe.m_DestroyObjectID;
        // Cleared before the object is destroyed, so that later messages, or one sent during the
        // destruction, do not ask for it again.
        probe.m_DestroyObjectID = 0;
        if (Object* object = Object::IDToPointer(id))
            DestroyObjectHighLevel(object);
    }
}

class ParticleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterTransformClasses();
        RegisterMiscTimeClasses();
        RegisterGraphicsClasses();
        RegisterMaterialsClasses();
        RegisterCameraClasses();
        RegisterMeshClasses();
        RegisterRenderLoopClasses();
        RegisterDynamicsClasses();
        RegisterParticleClasses();
        // The probe is registered along with the engine's classes, since all of them have to be
        // known before InitializeAllClasses runs.
        RegisterClass_ParticleCollisionProbe();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Quelt::GameObject::InitializeMessageIdentifiers();
        ManagerContext::InitializeClasses();
        // The probe's InitializeClass registers a message handler, so this call stands after the
        // message identifiers are set up and before the handlers are.
        Object::CallInitializeClass();
        Quelt::GameObject::InitializeMessageHandlers();

        TimeManager* time = static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager)));
        time->Reset();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        PhysicsManager* physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager)));
        physics->Reset();
        // The manager is put in its slot before it is awakened, so code that looks it up from then
        // on finds it.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kDefaultAwakeFromLoad);
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// The initializer runs before main, which puts the environment in place before any test starts.
// GoogleTest takes ownership and deletes it; the variable exists only to make the call happen.
[[maybe_unused]] ::testing::Environment* const gParticleEnvironment =
    ::testing::AddGlobalTestEnvironment(new ParticleEnvironment);
} // namespace

// The argument class given here is what lets RecordParticleCollision cast the message's object to
// a GameObject.
void ParticleCollisionProbe::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(ClassID(ParticleCollisionProbe), kParticleCollisionEvent,
                                              &RecordParticleCollision, ClassID(GameObject));
}

// The object belongs to the fixture: TearDown destroys it, so a test need not.
Quelt::GameObject& MakeObject(const std::string& name, const Vector3f& position)
{
    Quelt::GameObject* object = CreateGameObject(name, "Transform", nullptr);
    gMadeObjects.push_back(object->GetInstanceID());
    object->QueryComponent<Transform>()->SetPosition(position);
    return *object;
}

Quelt::Component* AddComponentByID(Quelt::GameObject& object, int classID)
{
    return AddComponent(object, classID);
}

// The size is the full edge length: 1 in x around a centre at x = 2 puts the faces at 1.5 and 2.5.
void AddBoxCollider(Quelt::GameObject& object, const Vector3f& size)
{
    static_cast<BoxCollider*>(AddComponent(object, ClassID(BoxCollider)))->SetSize(size);
}

void StepPhysics()
{
    GetPhysicsManagerIfExists()->PhysicsFixedUpdate();
}

void UpdateAllParticlesWithStep(int framesPerSecond)
{
    TimeManager* time = GetTimeManager();
    time->SetCaptureFrameRate(framesPerSecond);
    time->Update();
    ParticleEmitter::UpdateAllParticleSystems();
}

void ParticleTest::SetUp()
{
    ResetParticleRandomGenerators();
    // The set-up of new particles reads the frame's step: zero unless a test advances the clock.
    TimeManager* time = GetTimeManager();
    time->SetCaptureFrameRate(0);
    time->ResetTime();
    time->Update();
}

// The game objects go before the scene they have colliders in is replaced. The next test then
// starts without the walls of this one.
void ParticleTest::TearDown()
{
    for (int id : gMadeObjects)
        if (Quelt::GameObject* object = dynamic_pptr_cast<Quelt::GameObject*>(Object::IDToPointer(id)))
            DestroyObjectHighLevel(object);
    gMadeObjects.clear();
    GetPhysicsManagerIfExists()->PhysicsRecreateScene();
}
