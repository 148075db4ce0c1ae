/*
 * Feeds the kit's listener from the transform of a game object and chains that object's filter
 * units onto the manager's effects group. Being enabled puts the component on the manager's list,
 * and the manager then calls Update each frame and FixedUpdate each physics step. The velocity
 * mode lets just one of the two reach DoUpdate. The stored last position links one step to the
 * next, because velocity is the difference between two positions.
 */
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_CLASS_HAS_INIT(AudioListener)
IMPLEMENT_OBJECT_SERIALIZE(AudioListener)
IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)

AudioListener::AudioListener(BaseAllocator* allocator, ObjectCreationMode mode)
    : AudioBehaviour(allocator, mode), m_Node(this)
{
}

AudioListener::~AudioListener()
{
    // The manager's list links to this node, so it has to be unlinked before the memory goes away.
    m_Node.RemoveFromList();
}

void AudioListener::InitializeClass()
{
    // Runs ApplyFilters when a component is added, so a filter added after the listener was
    // enabled still gets chained.
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(AudioListener), kDidAddComponent,
        &MessageCallbackVoid<AudioListener, &AudioListener::ApplyFilters>, 0);
}

Transform* AudioListener::GetCurrentTransform() const
{
    return QueryComponent<Transform>();
}

void AudioListener::AddToManager()
{
    // Starts from the current position; otherwise the first velocity would be measured from the
    // old or zero position and cause a false Doppler jump.
    if (const Transform* transform = GetCurrentTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManager())
        manager->AddAudioListener(this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveAudioListener(this);
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Quelt::GameObject& gameObject = GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(AudioFilter)))
            continue;
        // GetDSP makes the unit if needed, even for a disabled filter, which then sits in the
        // chain bypassed.
        AudioKitDSP* dsp = static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(i)).GetDSP();
        if (dsp == nullptr || manager->GetEffectsGroup() == nullptr)
            continue;
        // Taking the unit out of its present chain first lets this method run again and again
        // without chaining a unit twice.
        dsp->Remove();
        manager->GetEffectsGroup()->AddDSP(dsp);
    }
}

void AudioListener::Cleanup()
{
    // Makes the filters forget their units before the kit closes; ApplyFilters makes and chains
    // new ones after a restart.
    if (GetGameObjectPtr() == nullptr)
        return;
    Quelt::GameObject& gameObject = GetGameObject();
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), ClassID(AudioFilter)))
            static_cast<AudioFilter&>(gameObject.GetComponentAtIndex(i)).Cleanup();
}

void AudioListener::FixedUpdate()
{
    // The mode is passed by reference: the first call replaces the automatic setting with fixed or
    // dynamic, and that choice stays stored in the component.
    if (AudioManager::IsVelocityUpdatePhase(m_VelocityUpdateMode, GetGameObjectPtr(), kVelocityUpdateFixed))
        DoUpdate();
}

void AudioListener::Update()
{
    if (AudioManager::IsVelocityUpdatePhase(m_VelocityUpdateMode, GetGameObjectPtr(), kVelocityUpdateDynamic))
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    const Transform* transform = GetCurrentTransform();
    AudioManager* manager = GetAudioManager();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const float inverseDelta = GetInverseDeltaTimeOrZero();
    // Moving from x = 2 to x = 3 with an inverse delta of 50 gives a velocity of 50 units per
    // second along x.
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f up = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 1.0f, 0.0f)));
    const Vector3f forward = NormalizeSafe(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
    manager->UpdateListener(position, velocity, up, forward);
    // Stored only after the velocity has used the old value. Sources read this position through
    // GetPosition.
    m_LastPosition = position;
}
