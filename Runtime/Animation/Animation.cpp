// Runtime/Animation/Animation.cpp
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationWalk.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS_HAS_INIT(Animation)
IMPLEMENT_OBJECT_SERIALIZE(Animation)

namespace
{
constexpr float kWeightEpsilon = 0.0001f;
constexpr float kFadeThreshold = 0.001f;
constexpr int kMaxOptimizedStates = 32;

double CurrentTime()
{
    TimeManager* time = GetTimeManager();
    return time ? time->GetTime() : 0.0;
}

bool IsSampled(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.GetEnabled() && state.GetWeight() > kWeightEpsilon;
}

float InverseWeight(float x)
{
    return x > kWeightEpsilon ? 1.0f / x : 0.0f;
}

// Higher layer first; equal layers by name, the greater first.
bool GreaterLayer(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    return a->GetName() > b->GetName();
}

} // namespace

// Writes into the renderer's own copy of the material in `slot`; nothing when the renderer has no such
// slot.
void WriteMaterialProperty(Object* target, int slot, unsigned bindWord, float value)
{
    Renderer* renderer = dynamic_pptr_cast<Renderer*>(target);
    if (renderer == nullptr || slot < 0 || slot >= renderer->GetMaterialCount())
        return;
    Quelt::Material* material = renderer->GetAndAssignInstantiatedMaterial(slot, false);
    if (material == nullptr)
        return;
    const Vorlex::FastPropertyName property(MaterialPropertyOf(bindWord));
    switch (BindTypeOf(bindWord))
    {
    case kBindMaterialFloat:
        material->SetFloat(property, value);
        break;
    case kBindMaterialColor:
        material->SetColorIndexed(property, MaterialComponentOf(bindWord), value);
        break;
    case kBindMaterialTextureRotation:
        material->SetTextureRotation(property, value);
        break;
    case kBindMaterialTextureScaleOffset:
        material->SetTextureScaleAndOffsetIndexed(property, MaterialComponentOf(bindWord), value);
        break;
    default:
        break;
    }
}

namespace
{
void AwakeWritten(Object*& lastWritten, Object* next)
{
    if (lastWritten != nullptr && lastWritten != next)
        lastWritten->AwakeFromLoad(kDefaultAwakeFromLoad);
    lastWritten = next;
}
} // namespace

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_AnimationManagerNode(this)
{
}

Animation::~Animation()
{
    m_UpdateWalkDepth = 0;
    ClearContainedRenderers();
    ReleaseAnimationStates();
    CleanupBoundCurves();
    m_Queued.clear();
    m_AnimationManagerNode.RemoveFromList();
}

void Animation::InitializeClass()
{
    AnimationState::InitializeClass();
}

// ---- lifecycle ----------------------------------------------------------------------------------

void Animation::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (!m_AnimationStates.empty())
        RecomputeContainedRenderers();
    const bool played =
        (mode & (kDidLoadFromDisk | kInstantiateOrCreateFromCodeAwakeFromLoad | kActivateAwakeFromLoad)) != 0;
    if (m_PlayAutomatically && played && IsActive() && IsWorldPlaying())
        Play(kPlayStopAll);
}

void Animation::Deactivate(Quelt::DeactivateOperation operation)
{
    // A level load deactivates what it is about to destroy: playing states stay as they are. The
    // component keeps its manager list and added mark; Behaviour's deactivation is not run.
    if (operation == Quelt::kDeactivateForLevelLoad)
        return;
    Stop();
    CleanupBoundCurves();
}

void Animation::AddToManager()
{
    m_AnimationManagerNode.RemoveFromList();
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        return;
    if (IsWorldPlaying())
    {
        if (!GetEnabled() || (m_AnimateOnlyIfVisible && !m_Visible) || !IsActive() ||
            m_AnimationStates.empty())
            return;
        manager->AddComponent(*this, m_AnimatePhysics);
    }
    else if (IsActive())
        manager->AddComponent(*this, false);
}

void Animation::RemoveFromManager()
{
    m_AnimationManagerNode.RemoveFromList();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    if (m_AnimationManagerNode.IsInList())
        if (AnimationManager* manager = GetAnimationManager())
        {
            m_AnimationManagerNode.RemoveFromList();
            manager->AddComponent(*this, m_AnimatePhysics);
        }
}

void Animation::SetAnimateOnlyIfVisible(bool onlyIfVisible)
{
    m_AnimateOnlyIfVisible = onlyIfVisible;
    if (!m_AnimationStates.empty())
        RecomputeContainedRenderers();
    AddToManager();
}

void Animation::SetVisibleInternal(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    const bool wasListed = m_AnimationManagerNode.IsInList();
    AddToManager();
    if (!wasListed && m_AnimationManagerNode.IsInList())
        UpdateAnimation(CurrentTime());
}

void Animation::ClearContainedRenderers()
{
    for (Renderer* renderer : m_ContainedRenderers)
        renderer->SetAnimation(nullptr);
    m_ContainedRenderers.clear();
}

namespace
{
// Parents before children; false when a renderer another component culls by was met.
bool GatherContainedRenderers(Transform& transform, Animation& animation, std::vector<Renderer*>& renderers)
{
    Quelt::GameObject* gameObject = transform.GetGameObjectPtr();
    if (Renderer* renderer = gameObject != nullptr ? gameObject->QueryComponent<Renderer>() : nullptr)
    {
        if (renderer->GetAnimation() != nullptr && renderer->GetAnimation() != &animation)
            return false;
        renderers.push_back(renderer);
        renderer->SetAnimation(&animation);
    }
    bool alone = true;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        alone = GatherContainedRenderers(transform.GetChild(i), animation, renderers) && alone;
    return alone;
}
} // namespace

void Animation::RecomputeContainedRenderers()
{
    ClearContainedRenderers();
    if (!m_AnimateOnlyIfVisible)
        return;
    Transform* transform = GetGameObjectPtr() != nullptr ? QueryComponent<Transform>() : nullptr;
    if (transform != nullptr && !GatherContainedRenderers(*transform, *this, m_ContainedRenderers))
        m_AnimateOnlyIfVisible = false;
    if (m_AnimateOnlyIfVisible)
    {
        CheckRendererVisibleState();
        return;
    }
    ClearContainedRenderers();
    QUELT_LOG(Format("Multiple visibility culling animations in the same hierarchy, animation culling for "
                     "animation component in %s will be turned off.",
                     GetName()),
              "Runtime/Animation/Animation", kLogModeLog, GetInstanceID());
    AddToManager();
}

void Animation::CheckRendererVisibleState()
{
    bool visible = false;
    for (Renderer* renderer : m_ContainedRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisibleInternal(visible);
}

void Animation::RemoveContainedRenderer(Renderer& renderer)
{
    auto at = std::find(m_ContainedRenderers.begin(), m_ContainedRenderers.end(), &renderer);
    if (at == m_ContainedRenderers.end())
        return;
    *at = m_ContainedRenderers.back();
    m_ContainedRenderers.pop_back();
}

// ---- clips and states ---------------------------------------------------------------------------

AnimationState* Animation::NewState(AnimationClip& clip, const std::string& name)
{
    AnimationState* state = new AnimationState();
    const int wrapMode = clip.GetWrapMode() != 0 ? clip.GetWrapMode() : m_WrapMode;
    state->Init(name, &clip, CurrentTime(), wrapMode, false);
    return state;
}

void Animation::BuildAnimationStates()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    ReleaseAnimationStates();
    m_AnimationStates.reserve(m_Animations.size());
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* clip = entry;
        if (clip == nullptr)
            continue;
        m_AnimationStates.push_back(NewState(*clip, clip->GetName()));
    }
    RecomputeContainedRenderers();
    m_DirtyMask |= 1;
    AddToManager();
}

void Animation::ReleaseAnimationStates()
{
    // Inside the update walk a state's event method may still be running: the states go when it ends.
    for (AnimationState* state : m_AnimationStates)
    {
        if (m_UpdateWalkDepth > 0)
        {
            state->MarkDiscarded();
            m_DiscardedStates.push_back(state);
        }
        else
            delete state;
    }
    m_AnimationStates.clear();
    if (m_UpdateWalkDepth == 0)
        DestroyDiscardedStates();
    m_ActiveAnimationStatesSize = 0;
}

void Animation::DiscardState(size_t index)
{
    AnimationState* state = m_AnimationStates[index];
    m_AnimationStates.erase(m_AnimationStates.begin() + static_cast<std::ptrdiff_t>(index));
    m_Queued.remove_if([state](const QueuedAnimation& q) { return q.state == state; });
    m_ActiveAnimationStatesSize = 0;
    m_DirtyMask |= 1;
    // An event handler of this state may still be running: it goes when the walk ends.
    if (m_UpdateWalkDepth > 0)
    {
        state->MarkDiscarded();
        m_DiscardedStates.push_back(state);
    }
    else
        delete state;
}

void Animation::DestroyDiscardedStates()
{
    for (AnimationState* state : m_DiscardedStates)
        delete state;
    m_DiscardedStates.clear();
}

void Animation::AddClip(AnimationClip& source, const std::string& newName, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    AnimationClip* clip = &source;
    const bool range = firstFrame != kWholeClipFirst || lastFrame != kWholeClipLast;
    if (addLoopFrame || range || newName != source.GetName())
    {
        clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
        CopySerialized(source, *clip);
        clip->SetName(newName.c_str());
        if (addLoopFrame || range)
            ClipAnimation(*clip, firstFrame, lastFrame, addLoopFrame);
        clip->ClipWasModified();
    }
    bool replaced = false;
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry;
        if (existing != nullptr && newName == existing->GetName())
        {
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));
    if (m_AnimationStates.empty())
        return;
    m_DirtyMask |= 1;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
        if (m_AnimationStates[i]->GetName() == newName)
        {
            DiscardState(i);
            break;
        }
    m_AnimationStates.push_back(NewState(*clip, newName));
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool erased = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (static_cast<AnimationClip*>(m_Animations[i]) == &clip)
        {
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    if (!erased)
        return;
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
        if (m_AnimationStates[i]->GetClip() == &clip)
            DiscardState(i);
    m_DirtyMask |= 1;
}

void Animation::RemoveClip(const std::string& name)
{
    bool erased = false;
    for (size_t i = m_Animations.size(); i-- > 0;)
    {
        AnimationClip* clip = m_Animations[i];
        if (clip != nullptr && name == clip->GetName())
        {
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    }
    if (!erased)
        return;
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
        if (m_AnimationStates[i]->GetName() == name)
            DiscardState(i);
    m_DirtyMask |= 1;
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state->GetClip() == clip)
            return state;
    return nullptr;
}

AnimationState* Animation::GetState(AnimationState* wanted)
{
    BuildAnimationStates();
    for (AnimationState* state : m_AnimationStates)
        if (state == wanted)
            return state;
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildAnimationStates();
    return static_cast<int>(m_AnimationStates.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return m_AnimationStates[static_cast<size_t>(index)];
}

void Animation::SetWrapMode(AnimationWrapMode mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(mode);
}

// ---- playback -----------------------------------------------------------------------------------

bool Animation::Play(PlayMode mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        LogStringObject("Default clip could not be found in attached animations list.", GetInstanceID());
        return false;
    }
    Play(*state, mode);
    return true;
}

bool Animation::Play(const std::string& name, PlayMode mode)
{
    if (mode == kPlayQueue)
        QueueCrossFade(name, 0.0f, kQueueAfterOthers, kPlayStopLayer);
    else
        CrossFade(name, 0.0f, mode);
    return true;
}

void Animation::Play(AnimationState& state, PlayMode mode)
{
    if (mode == kPlayQueue)
        QueueCrossFade(state, 0.0f, kQueueAfterOthers, kPlayStopLayer);
    else
        CrossFade(state, 0.0f, mode, true);
}

namespace
{
void LogNotFound(const std::string& name, int instanceID)
{
    ErrorStringObject(
        Format("The animation state %s could not be played because it couldn't be found!\nPlease "
               "attach an animation clip with the name '%s' or call this function only for existing "
               "animations.",
               name.c_str(), name.c_str()),
        instanceID);
}

void LogNotAttached(const std::string& name, int instanceID)
{
    ErrorStringObject(
        Format("The animation state %s could not be played because it is not attached to the "
               "animation component!\nYou have to provide an animation state that is attached to the "
               "same animation component.",
               name.c_str()),
        instanceID);
}
} // namespace

void Animation::CrossFade(const std::string& name, float fadeLength, PlayMode mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name, GetInstanceID());
        return;
    }
    CrossFade(*state, fadeLength, mode, true);
}

void Animation::StopQueued(AnimationState& target, PlayMode mode)
{
    for (auto it = m_Queued.begin(); it != m_Queued.end();)
    {
        if ((mode & kPlayStopAll) != 0 || it->state->GetLayer() == target.GetLayer())
        {
            AnimationState* clone = it->state;
            clone->Stop();
            clone->SetAutoCleanup();
            clone->SetShouldCleanup();
            it = m_Queued.erase(it);
        }
        else
            ++it;
    }
}

void Animation::CrossFade(AnimationState& target, float fadeLength, PlayMode mode, bool stopQueued)
{
    BuildAnimationStates();
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if ((mode & kPlayStopAll) == 0 && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true);
            if (fadeLength > kFadeThreshold)
                state->SetWeightTarget(1.0f, fadeLength, false);
            else
                state->SetWeightTargetImmediate(1.0f, false);
            state->SetupFadeout(fadeLength);
        }
        else if (fadeLength > kFadeThreshold)
            state->SetWeightTarget(0.0f, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    if (stopQueued)
        StopQueued(target, mode);
    if (!found)
        LogNotAttached(target.GetName(), GetInstanceID());
}

void Animation::Blend(const std::string& name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name, GetInstanceID());
        return;
    }
    Blend(*state, targetWeight, fadeLength);
}

void Animation::Blend(AnimationState& target, float targetWeight, float fadeLength)
{
    if (GetState(&target) == nullptr)
    {
        LogNotAttached(target.GetName(), GetInstanceID());
        return;
    }
    target.SetEnabled(true);
    target.SetWeightTarget(targetWeight, fadeLength, false);
    target.SetupFadeout(fadeLength);
}

AnimationState* Animation::CloneAnimation(AnimationState* source)
{
    if (source == nullptr || GetState(source) == nullptr)
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(source->GetName() + " - Queued Clone", source->GetClip(), CurrentTime(),
                source->GetWrapMode(), true);
    clone->SetParentName(source->GetName());
    clone->SetLayer(source->GetLayer());
    if (source->HasCurves())
        clone->SetClonedCurves(*source);
    clone->SetDirtyMask(0);
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= 2;
    return clone;
}

AnimationState* Animation::QueueCrossFade(const std::string& name, float fadeLength, QueueMode queueMode,
                                          PlayMode playMode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name, GetInstanceID());
        return nullptr;
    }
    return QueueCrossFade(*state, fadeLength, queueMode, playMode);
}

AnimationState* Animation::QueueCrossFade(AnimationState& state, float fadeLength, QueueMode queueMode,
                                          PlayMode playMode)
{
    AnimationState* clone = CloneAnimation(&state);
    if (clone == nullptr)
    {
        LogNotAttached(state.GetName(), GetInstanceID());
        return nullptr;
    }
    clone->SetAutoCleanup();
    if (queueMode != kQueueAfterOthers)
        CrossFade(*clone, fadeLength, playMode, true);
    else
        m_Queued.push_back({playMode, fadeLength, clone});
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    m_Queued.clear();
}

void Animation::Stop(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    m_Queued.remove_if([&](const QueuedAnimation& q) { return q.state->GetParentName() == name; });
}

void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0.0);
}

void Animation::Rewind(const std::string& name)
{
    if (m_AnimationStates.empty())
        return;
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0);
}

bool Animation::IsPlaying()
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled())
            return true;
    return false;
}

bool Animation::IsPlaying(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled() &&
            (state->GetName() == name || (state->IsClone() && state->GetParentName() == name)))
            return true;
    return false;
}

bool Animation::IsPlayingLayer(int layer)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetEnabled() && state->GetLayer() == layer)
            return true;
    return false;
}

void Animation::SyncLayerTime(int layer)
{
    float weightSum = 0.0f;
    float speedSum = 0.0f;
    float timeSum = 0.0f;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetLength();
        weightSum += w;
        speedSum += w * state->GetSpeed() / length;
        timeSum += w * static_cast<float>(state->GetTime()) / length;
    }
    if (!(weightSum > 0.0001f))
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetLength();
        state->SetSyncedSpeed(speedSum / weightSum * length);
        state->SetTime(timeSum / weightSum * length);
    }
}

void Animation::Sample()
{
    bool any = false;
    for (AnimationState* state : m_AnimationStates)
    {
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        any = any || IsSampled(*state);
    }
    if (any)
        SampleInternal();
}

// ---- update and sampling ------------------------------------------------------------------------

void Animation::UpdateAnimation(double globalTime)
{
    // Event handlers may destroy this component, its game object or a clip: that waits for the walk's end.
    AnimationWalkScope walk;
    for (int layer : m_SyncLayers)
        SyncLayerTime(layer);

    bool needsSampling = false;
    std::vector<AnimationState*> justStopped;
    ++m_UpdateWalkDepth;
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (state->GetEnabled() && state->UpdateAnimationState(globalTime, *this) && !state->ShouldCleanup())
            justStopped.push_back(state);
        // A handler may have removed states: find this one again.
        if (i >= m_AnimationStates.size() || m_AnimationStates[i] != state)
        {
            auto at = std::find(m_AnimationStates.begin(), m_AnimationStates.end(), state);
            if (at == m_AnimationStates.end())
            {
                justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state),
                                  justStopped.end());
                continue;
            }
            i = static_cast<size_t>(at - m_AnimationStates.begin());
        }
        if (IsSampled(*state))
            needsSampling = true;
        m_DirtyMask |= state->GetDirtyMask();
        state->SetDirtyMask(0);
        if (state->ShouldCleanup())
        {
            justStopped.erase(std::remove(justStopped.begin(), justStopped.end(), state), justStopped.end());
            DiscardState(i);
            m_DirtyMask |= 2;
            continue;
        }
        ++i;
    }
    --m_UpdateWalkDepth;
    // A handler may have removed a state that stopped earlier in this walk: it is neither sampled nor
    // touched once it is freed.
    justStopped.erase(std::remove_if(justStopped.begin(), justStopped.end(),
                                     [this](AnimationState* state) {
                                         return std::find(m_DiscardedStates.begin(), m_DiscardedStates.end(),
                                                          state) != m_DiscardedStates.end();
                                     }),
                      justStopped.end());
    if (m_UpdateWalkDepth == 0)
        DestroyDiscardedStates();

    for (auto it = m_Queued.begin(); it != m_Queued.end();)
    {
        const bool due = it->mode == kPlayStopAll ? !IsPlaying() : !IsPlayingLayer(it->state->GetLayer());
        if (!due)
        {
            ++it;
            continue;
        }
        AnimationState* clone = it->state;
        const float fade = it->fadeTime;
        const PlayMode mode = it->mode;
        it = m_Queued.erase(it);
        CrossFade(*clone, fade, mode, false);
        needsSampling = true;
    }

    if (!justStopped.empty())
    {
        for (AnimationState* state : justStopped)
            state->SetupUnstoppedState();
        SampleInternal();
        for (AnimationState* state : justStopped)
            state->CleanupUnstoppedState();
    }
    else if (needsSampling)
        SampleInternal();
}

void Animation::SampleInternal()
{
    if ((m_DirtyMask & 1) != 0)
        RebuildStateForEverything();
    if ((m_DirtyMask & 2) != 0)
        SortAnimationStates();
    if (m_BoundCurves.empty())
        return;
    if (!RebuildBoundStateMask())
        BlendGeneric();
    else if (m_ActiveAnimationStatesSize > 0)
        BlendOptimized();
    BlendAdditive();
    SendTransformChangedToCachedTransform();
}

void Animation::SortAnimationStates()
{
    std::sort(m_AnimationStates.begin(), m_AnimationStates.end(), GreaterLayer);
    m_DirtyMask &= ~2;
    m_ActiveAnimationStatesSize = 0;
}

void Animation::RegisterDestroyObservers(bool add)
{
    NotificationManager* notifications = GetNotificationManagerPtr();
    if (notifications == nullptr)
        return;
    if (!add)
    {
        notifications->RemoveObserver(kDestroyedComponentNotification, this);
        m_ObservedTargets.clear();
        return;
    }
    for (const BoundCurve& bound : m_BoundCurves)
        if (bound.targetObject != nullptr && std::find(m_ObservedTargets.begin(), m_ObservedTargets.end(),
                                                       bound.targetObject) == m_ObservedTargets.end())
        {
            m_ObservedTargets.push_back(bound.targetObject);
            notifications->AddObserver(kDestroyedComponentNotification, &DidDestroyObjectNotification, this,
                                       bound.targetObject);
        }
}

void Animation::DidDestroyObjectNotification(Object*, void* userData)
{
    static_cast<Animation*>(userData)->CleanupBoundCurves();
}

namespace
{
CurveID MakeCurveID(const std::string& path, int classID, const std::string& attribute, MonoScript* script,
                    unsigned& cachedHash)
{
    if (cachedHash == 0)
        cachedHash = CalculateCurveHash(path, attribute, classID);
    CurveID id;
    id.path = path;
    id.classID = classID;
    id.attribute = attribute;
    id.script = script;
    id.hash = cachedHash;
    return id;
}

template <class Curves>
void InsertCurveIDs(CurveIDLookup& lookup, Curves& curves, int classID, const char* attribute)
{
    for (auto& c : curves)
        lookup.emplace(MakeCurveID(c.path, classID, attribute, nullptr, c.hash),
                       static_cast<int>(lookup.size()));
}
} // namespace

void Animation::RebuildStateForEverything()
{
    CurveIDLookup lookup;
    lookup.reserve(1024);
    Transform* transform = QueryComponent<Transform>();
    if (!m_BoundCurves.empty())
        RegisterDestroyObservers(false);
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_CachedTransforms.clear();
    m_CachedTransformMask = 0;
    if (transform != nullptr)
    {
        for (AnimationState* state : m_AnimationStates)
        {
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            InsertCurveIDs(lookup, clip->GetRotationCurves(), ClassID(Transform), "m_LocalRotation");
            InsertCurveIDs(lookup, clip->GetPositionCurves(), ClassID(Transform), "m_LocalPosition");
            InsertCurveIDs(lookup, clip->GetScaleCurves(), ClassID(Transform), "m_LocalScale");
            for (AnimationClip::FloatCurve& c : clip->GetFloatCurves())
                lookup.emplace(MakeCurveID(c.path, c.classID, c.attribute, c.script, c.hash),
                               static_cast<int>(lookup.size()));
        }
        GetAnimationBinder().BindCurves(lookup, *transform, m_BoundCurves, m_BoundMaterials,
                                        m_CachedTransforms, m_CachedTransformMask);
        RegisterDestroyObservers(true);
    }

    for (AnimationState* state : m_AnimationStates)
    {
        if (state->IsClone() && state->HasCurves())
            continue;
        state->AllocateCurves(m_BoundCurves.size());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr || transform == nullptr)
            continue;
        AnimationState::Curves& curves = state->GetCurves();
        auto assign = [&](const std::string& path, int classID, const char* attribute, MonoScript* script,
                          unsigned hash, const void* curve, int keyCount)
        {
            if (keyCount < 2)
                return;
            const CurveID id = MakeCurveID(path, classID, attribute, script, hash);
            auto found = lookup.find(id);
            if (found == lookup.end())
                return;
            const BoundCurve& bound = m_BoundCurves[static_cast<size_t>(found->second)];
            const unsigned type = BindTypeOf(bound.targetType);
            if ((type == kBindTransformRotation || type == kBindTransformPosition ||
                 type == kBindTransformScale) &&
                !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            curves[static_cast<size_t>(found->second)] = curve;
        };
        for (auto& c : clip->GetRotationCurves())
            assign(c.path, ClassID(Transform), "m_LocalRotation", nullptr, c.hash, &c.curve,
                   c.curve.GetKeyCount());
        for (auto& c : clip->GetPositionCurves())
            assign(c.path, ClassID(Transform), "m_LocalPosition", nullptr, c.hash, &c.curve,
                   c.curve.GetKeyCount());
        for (auto& c : clip->GetScaleCurves())
            assign(c.path, ClassID(Transform), "m_LocalScale", nullptr, c.hash, &c.curve,
                   c.curve.GetKeyCount());
        for (auto& c : clip->GetFloatCurves())
            assign(c.path, c.classID, c.attribute.c_str(), c.script, c.hash, &c.curve, c.curve.GetKeyCount());
    }
    // Clones share the array of the state they were cloned from, which was just rebuilt.
    for (AnimationState* state : m_AnimationStates)
        if (state->IsClone())
            for (AnimationState* source : m_AnimationStates)
                if (!source->IsClone() && source->GetName() == state->GetParentName())
                {
                    state->SetClonedCurves(*source);
                    break;
                }
    m_ActiveAnimationStatesSize = 0;
    m_DirtyMask &= ~1;
}

void Animation::CleanupBoundCurves()
{
    if (m_BoundCurves.empty())
        return;
    RegisterDestroyObservers(false);
    m_BoundCurves.clear();
    m_BoundMaterials.clear();
    m_DirtyMask |= 1;
}

void Animation::SendTransformChangedToCachedTransform()
{
    const int mask = m_CachedTransformMask | (m_AnimatePhysics ? 16 : 0);
    for (Transform* transform : m_CachedTransforms)
        transform->SendTransformChanged(mask);
}

// ---- blending -----------------------------------------------------------------------------------

namespace
{
// The weight of each of `count` states for one property (contributing states flagged), grouped by
// layer: higher layers take weight first, lower ones share what is left; normalised to sum 1.
// Work arrays on the stack up to the optimized blend's state count (every frame of that blend), on the
// heap beyond it.
void CalculateWeights(AnimationState* const* states, int count, const bool* contributes, float* out)
{
    const size_t slots = static_cast<size_t>(count) + 1;
    float localSums[kMaxOptimizedStates + 1], localFactors[kMaxOptimizedStates + 1];
    int localGroups[kMaxOptimizedStates + 1];
    std::vector<float> heapSums, heapFactors;
    std::vector<int> heapGroups;
    float* groupSums = localSums;
    float* factors = localFactors;
    int* groups = localGroups;
    if (count > kMaxOptimizedStates)
    {
        heapSums.resize(slots);
        heapFactors.resize(slots);
        heapGroups.resize(slots);
        groupSums = heapSums.data();
        factors = heapFactors.data();
        groups = heapGroups.data();
    }
    std::fill(groups, groups + count, 0);
    int group = 0;
    groupSums[0] = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        if (!contributes[i])
            continue;
        if (i > 0 && states[i]->GetLayer() != states[i - 1]->GetLayer())
        {
            ++group;
            groupSums[group] = 0.0f;
        }
        groups[i] = group;
        groupSums[group] += states[i]->GetWeight();
    }
    const int groupCount = group + 1;
    float remaining = 1.0f;
    for (int g = 0; g < groupCount; ++g)
    {
        factors[g] = remaining * InverseWeight(std::max(groupSums[g], 1.0f));
        remaining = std::max(remaining - remaining * groupSums[g], 0.0f);
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        out[i] = contributes[i] ? states[i]->GetWeight() * factors[groups[i]] : 0.0f;
        total += out[i];
    }
    const float inverse = InverseWeight(total);
    for (int i = 0; i < count; ++i)
        out[i] *= inverse;
}
} // namespace

bool Animation::RebuildBoundStateMask()
{
    int count = 0;
    bool changed = false;
    const size_t n = m_AnimationStates.size();
    for (size_t i = 0; i < n; ++i)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!IsSampled(*state) || state->GetBlendMode() != 0)
            continue;
        if (count == kMaxOptimizedStates)
            return false;
        if (m_ActiveAnimationStates[count] != state)
            changed = true;
        m_ActiveAnimationStates[count++] = state;
    }
    if (count == m_ActiveAnimationStatesSize && !changed)
        return true;
    m_ActiveAnimationStatesSize = count;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        unsigned mask = 0;
        for (int s = 0; s < count; ++s)
            if (m_ActiveAnimationStates[s]->GetCurves()[c] != nullptr)
                mask |= 1u << s;
        m_BoundCurves[c].stateMask = mask;
    }
    return true;
}

void Animation::WriteBlended(BoundCurve& bound, const float* weights, AnimationState* const* states,
                             int count, size_t curveIndex, Object*& lastWritten)
{
    const unsigned type = BindTypeOf(bound.targetType);
    if (type == kBindTransformRotation)
    {
#if defined(__SSE2__)
        // Scalars, each held in a register by an empty assembly statement: vectorized, the curve's value
        // (returned in two registers) was stored and read back as one vector, which stalled on every
        // curve. The same operations as the portable form below, in the same order.
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
        for (int s = 0; s < count; ++s)
        {
            if (weights[s] <= 0.0f)
                continue;
            const auto* curve = static_cast<const AnimationCurveQuat*>(states[s]->GetCurves()[curveIndex]);
            const Quaternionf q = curve->EvaluateClamp(states[s]->GetWrappedTime());
            float qx = q.x, qy = q.y, qz = q.z, qw = q.w;
            asm("" : "+x"(qx), "+x"(qy), "+x"(qz), "+x"(qw));
            const float weight = qx * x + qy * y + qz * z + qw * w < 0.0f ? -weights[s] : weights[s];
            x += weight * qx;
            y += weight * qy;
            z += weight * qz;
            w += weight * qw;
        }
#else
        float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
        for (int s = 0; s < count; ++s)
        {
            if (weights[s] <= 0.0f)
                continue;
            const auto* curve = static_cast<const AnimationCurveQuat*>(states[s]->GetCurves()[curveIndex]);
            const Quaternionf q = curve->EvaluateClamp(states[s]->GetWrappedTime());
            const float weight = q.x * x + q.y * y + q.z * z + q.w * w < 0.0f ? -weights[s] : weights[s];
            x += weight * q.x;
            y += weight * q.y;
            z += weight * q.z;
            w += weight * q.w;
        }
#endif
        *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(Quaternionf(x, y, z, w));
    }
    else if (type == kBindTransformPosition || type == kBindTransformScale)
    {
        Vector3f sum(0, 0, 0);
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0.0f)
                sum += weights[s] * static_cast<const AnimationCurveVec3*>(states[s]->GetCurves()[curveIndex])
                                        ->EvaluateClamp(states[s]->GetWrappedTime());
        *static_cast<Vector3f*>(bound.targetPtr) = sum;
        if (type == kBindTransformScale)
            static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
    }
    else if (type == kBindFloat || type == kBindFloatToBool)
    {
        float sum = 0.0f;
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0.0f)
                sum += weights[s] * static_cast<const AnimationCurve*>(states[s]->GetCurves()[curveIndex])
                                        ->EvaluateClamp(states[s]->GetWrappedTime());
        AwakeWritten(lastWritten, bound.targetObject);
        if (type == kBindFloat)
            *static_cast<float*>(bound.targetPtr) = sum;
        else
            *static_cast<UInt8*>(bound.targetPtr) = (sum > 0.001f || sum < -0.001f) ? 1 : 0;
    }
    else if (type >= kBindMaterialFloat && type <= kBindMaterialTextureScaleOffset)
    {
        float sum = 0.0f;
        for (int s = 0; s < count; ++s)
            if (weights[s] > 0.0f)
                sum += weights[s] * static_cast<const AnimationCurve*>(states[s]->GetCurves()[curveIndex])
                                        ->EvaluateClamp(states[s]->GetWrappedTime());
        const size_t material = static_cast<size_t>(reinterpret_cast<intptr_t>(bound.targetPtr));
        if (material < m_BoundMaterials.size())
            WriteMaterialProperty(m_BoundMaterials[material].renderer,
                                  m_BoundMaterials[material].materialIndex, bound.targetType, sum);
    }
}

void Animation::BlendOptimized()
{
    const int count = m_ActiveAnimationStatesSize;
    float weights[kMaxOptimizedStates] = {};
    bool contributes[kMaxOptimizedStates];
    unsigned previousMask = 0;
    bool haveWeights = false;
    Object* lastWritten = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        BoundCurve& bound = m_BoundCurves[c];
        const unsigned mask = bound.stateMask;
        if (mask == 0)
            continue;
        if (!haveWeights || mask != previousMask)
        {
            for (int s = 0; s < count; ++s)
                contributes[s] = (mask & (1u << s)) != 0;
            CalculateWeights(m_ActiveAnimationStates, count, contributes, weights);
            previousMask = mask;
            haveWeights = true;
        }
        WriteBlended(bound, weights, m_ActiveAnimationStates, count, c, lastWritten);
    }
    AwakeWritten(lastWritten, nullptr);
}

void Animation::BlendGeneric()
{
    const int count = static_cast<int>(m_AnimationStates.size());
    std::vector<float> weights(static_cast<size_t>(count), 0.0f);
    std::unique_ptr<bool[]> contributes(new bool[static_cast<size_t>(count)]);
    Object* lastWritten = nullptr;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        for (int s = 0; s < count; ++s)
        {
            AnimationState* state = m_AnimationStates[static_cast<size_t>(s)];
            contributes[s] =
                IsSampled(*state) && state->GetBlendMode() == 0 && state->GetCurves()[c] != nullptr;
        }
        CalculateWeights(m_AnimationStates.data(), count, contributes.get(), weights.data());
        bool any = false;
        for (int s = 0; s < count; ++s)
        {
            if (weights[static_cast<size_t>(s)] <= kWeightEpsilon)
                weights[static_cast<size_t>(s)] = 0.0f;
            any = any || weights[static_cast<size_t>(s)] > 0.0f;
        }
        if (any)
            WriteBlended(m_BoundCurves[c], weights.data(), m_AnimationStates.data(), count, c, lastWritten);
    }
    AwakeWritten(lastWritten, nullptr);
}

void Animation::BlendAdditive()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_AnimationStates)
        if (state->GetBlendMode() == 1 && IsSampled(*state))
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        BoundCurve& bound = m_BoundCurves[c];
        const unsigned type = BindTypeOf(bound.targetType);
        if (type == kBindTransformRotation)
        {
            Quaternionf result = *static_cast<Quaternionf*>(bound.targetPtr);
            bool wrote = false;
            for (AnimationState* state : additive)
            {
                const auto* curve = static_cast<const AnimationCurveQuat*>(state->GetCurves()[c]);
                if (curve == nullptr)
                    continue;
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                const Quaternionf delta =
                    Inverse(curve->GetKey(0).value) * curve->EvaluateClamp(state->GetWrappedTime());
                result = result * Lerp(Quaternionf::identity(), delta, w);
                wrote = true;
            }
            if (wrote)
                *static_cast<Quaternionf*>(bound.targetPtr) = NormalizeSafe(result);
        }
        else if (type == kBindTransformPosition || type == kBindTransformScale)
        {
            Vector3f result = *static_cast<Vector3f*>(bound.targetPtr);
            bool wrote = false;
            for (AnimationState* state : additive)
            {
                const auto* curve = static_cast<const AnimationCurveVec3*>(state->GetCurves()[c]);
                if (curve == nullptr)
                    continue;
                const float w = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                result += w * (curve->EvaluateClamp(state->GetWrappedTime()) - curve->GetKey(0).value);
                wrote = true;
            }
            if (wrote)
            {
                *static_cast<Vector3f*>(bound.targetPtr) = result;
                if (type == kBindTransformScale)
                    static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
            }
        }
    }
}

// ---- sampling a clip without a component --------------------------------------------------------

namespace
{
template <class Curves, class Write>
void SampleTransformCurves(Curves& curves, const char* attribute, Transform& root, Write write)
{
    for (auto& c : curves)
    {
        if (c.curve.GetKeyCount() <= 1)
            continue;
        BoundCurve bound;
        if (GetAnimationBinder().BindCurve(
                MakeCurveID(c.path, ClassID(Transform), attribute, nullptr, c.hash), bound, root))
        {
            write(bound, c.curve);
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
    }
}
} // namespace

void SampleAnimation(Quelt::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    Transform* root = gameObject.QueryComponent<Transform>();
    if (root == nullptr)
        return;
    const float t = WrapTime(time, clip.GetRange(), wrapMode);
    SampleTransformCurves(clip.GetRotationCurves(), "m_LocalRotation", *root,
                          [t](BoundCurve& bound, const AnimationCurveQuat& curve) {
                              *static_cast<Quaternionf*>(bound.targetPtr) =
                                  NormalizeSafe(curve.EvaluateClamp(t));
                          });
    SampleTransformCurves(clip.GetPositionCurves(), "m_LocalPosition", *root,
                          [t](BoundCurve& bound, const AnimationCurveVec3& curve)
                          { *static_cast<Vector3f*>(bound.targetPtr) = curve.EvaluateClamp(t); });
    SampleTransformCurves(clip.GetScaleCurves(), "m_LocalScale", *root,
                          [t](BoundCurve& bound, const AnimationCurveVec3& curve)
                          {
                              *static_cast<Vector3f*>(bound.targetPtr) = curve.EvaluateClamp(t);
                              static_cast<Transform*>(bound.targetObject)->RecalculateTransformType();
                          });
    for (AnimationClip::FloatCurve& c : clip.GetFloatCurves())
    {
        if (c.curve.GetKeyCount() <= 1)
            continue;
        BoundCurve bound;
        if (!GetAnimationBinder().BindCurve(MakeCurveID(c.path, c.classID, c.attribute, c.script, c.hash),
                                            bound, *root))
            continue;
        const float value = c.curve.EvaluateClamp(t);
        const unsigned type = BindTypeOf(bound.targetType);
        if (type == kBindFloat || type == kBindFloatToBool)
        {
            if (type == kBindFloat)
                *static_cast<float*>(bound.targetPtr) = value;
            else
                *static_cast<UInt8*>(bound.targetPtr) = (value > 0.001f || value < -0.001f) ? 1 : 0;
            bound.targetObject->AwakeFromLoad(kDefaultAwakeFromLoad);
        }
        else if (type >= kBindMaterialFloat && type <= kBindMaterialTextureScaleOffset)
            WriteMaterialProperty(bound.targetObject,
                                  static_cast<int>(reinterpret_cast<intptr_t>(bound.targetPtr)),
                                  bound.targetType, value);
    }
}
