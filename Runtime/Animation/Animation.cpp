// Runtime/Animation/Animation.cpp
// The animation component's life cycle, its clips and states, and playback (Animation.h); its update
// and sampling are in AnimationSampling.cpp.
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <cmath>

// Keeps a component's clips and the playable states made from them, and turns play, blend and
// queue requests into changes of state weight, time and enabled flag. Clips live in m_Animations;
// the states are built from them at the first lookup and owned through m_AnimationStates. Play
// requests end in CrossFade, directly or through a cloned state that can wait in m_Queued. Adding
// or removing states sets bits in m_DirtyMask. A state dropped while m_UpdateWalkDepth is above
// zero is parked and deleted later, and membership of the manager's list follows activity,
// visibility and whether states exist.
IMPLEMENT_CLASS_HAS_INIT(Animation)
IMPLEMENT_OBJECT_SERIALIZE(Animation)

namespace
{
// Fades of this length or shorter, in CrossFade, switch at once instead of ramping the weights.
constexpr float kFadeThreshold = 0.001f;
} // namespace

Animation::Animation(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_AnimationManagerNode(this)
{
}

Animation::~Animation()
{
    // With the depth at zero, ReleaseAnimationStates deletes the states at once, along with those
    // parked earlier. Left above zero, it would only park them again, and nobody would remain to
    // delete them.
    m_UpdateWalkDepth = 0;
    ClearContainedRenderers();
    ReleaseAnimationStates();
    CleanupBoundCurves();
    // The queue does not own its clones; they were deleted with the other states above, so the
    // entries are just dropped.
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
    // States are built lazily, so a component without any has nothing to cull yet;
    // BuildAnimationStates gathers the renderers itself.
    if (!m_AnimationStates.empty())
        RecomputeContainedRenderers();
    // Other kinds of awake do not restart the default clip.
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

// Works out afresh whether the component belongs in the manager's list. It unlinks first, so a
// call made when the conditions no longer hold acts as a removal, and repeated calls never list it
// twice. While the world plays, the component must be enabled, active, have states and, if it
// culls by visibility, be visible. Otherwise being active is enough, and the physics flag is
// passed as false.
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
    // Only a listed component has to be moved; an unlisted one hands over the new flag when
    // AddToManager next lists it.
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
    // This may switch the flag just set back off, if another component already culls by one of the
    // renderers. AddToManager then works from the final value.
    if (!m_AnimationStates.empty())
        RecomputeContainedRenderers();
    AddToManager();
}

void Animation::SetVisibleInternal(bool visible)
{
    m_Visible = visible;
    if (!IsWorldPlaying())
        return;
    // Becoming visible can put the component back in the list. It is then updated at the current
    // time straight away, so it need not wait for the manager's next update to leave the pose it
    // had while hidden.
    const bool wasListed = m_AnimationManagerNode.IsInList();
    AddToManager();
    if (!wasListed && m_AnimationManagerNode.IsInList())
        UpdateAnimation(GetTimeOrZero());
}

// Cuts the link on both sides: the renderers' pointers back to this component, then the list
// itself.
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
        // Stops in this branch without taking the renderer. Those gathered before it stay linked
        // to the component, so the caller has to clear them after a false answer.
        if (renderer->GetAnimation() != nullptr && renderer->GetAnimation() != &animation)
            return false;
        renderers.push_back(renderer);
        renderer->SetAnimation(&animation);
    }
    bool alone = true;
    // The recursive call stands left of the "&&", so the remaining siblings are still walked after
    // a conflict was found.
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        alone = GatherContainedRenderers(transform.GetChild(i), animation, renderers) && alone;
    return alone;
}
} // namespace

// Rebuilds the links to the renderers that decide visibility. If one of them already belongs to
// another animation component, culling is switched off for this one, the partly built links are
// cleared, a message is logged and the component is listed without regard to visibility. Without a
// transform the list stays empty and culling stays on.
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

// One visible renderer is enough; an empty list counts as not visible. The result is passed on
// even when unchanged, so the manager listing is worked out again each time.
void Animation::CheckRendererVisibleState()
{
    bool visible = false;
    for (Renderer* renderer : m_ContainedRenderers)
        visible = visible || renderer->IsVisibleInScene();
    SetVisibleInternal(visible);
}

void Animation::RemoveContainedRenderer(Renderer& renderer)
{
    // The order of the list carries no meaning, so the last entry fills the hole instead of
    // shifting the rest. The renderer's own pointer and the visible state are left as they are.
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
    // A clip's own wrap mode wins; the component's is used only where the clip leaves it at
    // default.
    const AnimationWrapMode wrapMode = clip.GetWrapMode() != kWrapDefault ? clip.GetWrapMode() : m_WrapMode;
    state->Init(name, &clip, GetTimeOrZero(), wrapMode, false);
    return state;
}

// Does nothing once states exist, so lookups can call it freely. Empty clip entries are skipped:
// three entries with one of them null give two states, so indices into the two lists need not
// agree.
void Animation::BuildAnimationStates()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    // The state list is empty here; what this call adds is deleting parked states, provided no
    // update walk is running.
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
    // Has to follow the building, because AddToManager refuses a component without states while
    // the world plays.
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
    // The count described the list just emptied, so it must not outlive it.
    m_ActiveAnimationStatesSize = 0;
}

// Takes one state out of the list and the queue, then deletes or parks it. Later states move down
// one index, so a caller that goes on looping must walk backwards or stop.
void Animation::DiscardState(size_t index)
{
    AnimationState* state = m_AnimationStates[index];
    m_AnimationStates.erase(m_AnimationStates.begin() + static_cast<std::ptrdiff_t>(index));
    // Queue entries hold plain pointers to states; one left behind would point at freed memory.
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

// Call this only when no update walk is running, since an event method of a parked state may still
// be on the stack.
void Animation::DestroyDiscardedStates()
{
    for (AnimationState* state : m_DiscardedStates)
        delete state;
    m_DiscardedStates.clear();
}

// Adds a clip under a name, replacing the first clip that already has it. The source itself is
// stored when the whole clip is wanted under its own name; a frame range, a loop frame or a new
// name makes a copy. Adding "walk" whole as "walk" shares the source, while frames 0 to 10 as
// "step" store a separate clip, leaving the source unchanged.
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
    // Nothing is built yet, so the first lookup will make a state for this clip with the others.
    if (m_AnimationStates.empty())
        return;
    m_DirtyMask |= 1;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
        if (m_AnimationStates[i]->GetName() == newName)
        {
            DiscardState(i);
            // The discard has shifted the indices, so the loop must not carry on.
            break;
        }
    // A replacement is a fresh state at the end of the list; the time and weight of the old one
    // are not carried over.
    m_AnimationStates.push_back(NewState(*clip, newName));
}

void Animation::RemoveClip(AnimationClip& clip)
{
    bool erased = false;
    // Backwards, so that erasing an entry does not make the loop skip its neighbour.
    for (size_t i = m_Animations.size(); i-- > 0;)
        if (static_cast<AnimationClip*>(m_Animations[i]) == &clip)
        {
            m_Animations.erase(m_Animations.begin() + static_cast<std::ptrdiff_t>(i));
            erased = true;
        }
    if (!erased)
        return;
    // Compares clips, so queued clones, which share their source's clip, are discarded too.
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
        if (m_AnimationStates[i]->GetClip() == &clip)
            DiscardState(i);
    m_DirtyMask |= 1;
}

void Animation::RemoveClip(const std::string& name)
{
    bool erased = false;
    // Removes each clip of that name, whereas AddClip replaces just the first.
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
    // Compares state names; a clone carries a longer name and is not matched here.
    for (size_t i = m_AnimationStates.size(); i-- > 0;)
        if (m_AnimationStates[i]->GetName() == name)
            DiscardState(i);
    m_DirtyMask |= 1;
}

AnimationState* Animation::GetState(const std::string& name)
{
    BuildAnimationStates();
    // With two states of one name, the earlier in the list is found.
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

// Tests membership by comparing addresses: it answers the same pointer if the state belongs to
// this component, otherwise null.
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

// The index must lie from 0 to GetStateCount() - 1; it is not checked. Adding or removing clips
// and queueing can change which state an index names.
AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    return m_AnimationStates[static_cast<size_t>(index)];
}

void Animation::SetWrapMode(AnimationWrapMode mode)
{
    m_WrapMode = mode;
    // Overrides states whose clip brought its own wrap mode as well; states made later follow the
    // rule in NewState again.
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(mode);
}

// ---- playback -----------------------------------------------------------------------------------

bool Animation::Play(PlayMode mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    // The default clip must also be in the clip list, because states are built from that list
    // alone.
    AnimationState* state = GetState(clip);
    if (state == nullptr)
    {
        LogStringObject("Default clip could not be found in attached animations list.", GetInstanceID());
        return false;
    }
    Play(*state, mode);
    return true;
}

// A name that is not found shows only as a logged error; the answer is true either way.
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
    // Queueing at zero fade waits behind the others and, once its turn comes, uses the stop-layer
    // mode.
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

// Empties the queue for the target's layer, or entirely with kPlayStopAll. The clones are stopped
// and flagged for cleanup but stay in m_AnimationStates, which still owns them.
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

// Brings the target up and the other affected states down. With fadeLength 0.3 the target's weight
// heads for 1 and the others' for 0 over that time; with 0 the target gets weight 1 at once and
// the others are stopped at weight 0. The affected states are those of the target's layer, or the
// whole list with kPlayStopAll.
void Animation::CrossFade(AnimationState& target, float fadeLength, PlayMode mode, bool stopQueued)
{
    BuildAnimationStates();
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        // The target always passes this test, as its layer equals its own; so "found" stays false
        // only when it is not in the list.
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
    // A clone that QueueCrossFade starts at once was never put in the queue, so this does not stop
    // it.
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

// Changes only the target; unlike CrossFade it leaves the other states' weights and the queue
// alone, so several blended states can run together.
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

// Makes a second state over the same clip, so a queued playback has its own time and weight.
// Cloning "walk" gives a state named "walk - Queued Clone" with parent name "walk"; Stop and
// IsPlaying use the parent name to find it. Null is returned for a source that is not in this
// component.
AnimationState* Animation::CloneAnimation(AnimationState* source)
{
    if (source == nullptr || GetState(source) == nullptr)
        return nullptr;
    AnimationState* clone = new AnimationState();
    clone->Init(source->GetName() + " - Queued Clone", source->GetClip(), GetTimeOrZero(),
                source->GetWrapMode(), true);
    clone->SetParentName(source->GetName());
    clone->SetLayer(source->GetLayer());
    // Curves the source already has are handed to the clone, whose own dirty mask is then cleared.
    // The component is marked with bit 2 here, not bit 1 as when clips change.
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

// Plays a clone, never the state passed in, so a state can be queued behind itself. The clone is
// already in m_AnimationStates when CrossFade runs, which that method needs to find its target.
// The component owns the returned clone; callers must not delete it.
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
    // Without this, waiting entries would remain to be started after the stop. Their clones stay
    // in the state list.
    m_Queued.clear();
}

void Animation::Stop(const std::string& name)
{
    for (AnimationState* state : m_AnimationStates)
        if (state->GetName() == name || (state->IsClone() && state->GetParentName() == name))
            state->Stop();
    // Stopping a clone is not enough: its queue entry has to go too, or it would still be waiting
    // for its turn.
    m_Queued.remove_if([&](const QueuedAnimation& q) { return q.state->GetParentName() == name; });
}

void Animation::Rewind()
{
    for (AnimationState* state : m_AnimationStates)
        state->SetTime(0.0);
}

void Animation::Rewind(const std::string& name)
{
    // Avoids building the states just to rewind one, which GetState would do.
    if (m_AnimationStates.empty())
        return;
    if (AnimationState* state = GetState(name))
        state->SetTime(0.0);
}

// Looks only at enabled flags, without building states or consulting the queue.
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

// Brings the enabled states of a layer into step by averaging their speed and time as fractions of
// their length, weighted by weight. Take weights 0.75 and 0.25, lengths 1 and 2, both at speed 1
// and time 0.5: the averages are 0.875 and 0.4375. The first state gets speed 0.875 and time
// 0.4375, the second 1.75 and 0.875, so both stand at the same fraction and finish together.
void Animation::SyncLayerTime(int layer)
{
    float weightSum = 0.0f;
    float speedSum = 0.0f;
    float timeSum = 0.0f;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        // A negative weight would pull the average the wrong way, so it counts as 0.
        const float w = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetLength();
        weightSum += w;
        speedSum += w * state->GetSpeed() / length;
        timeSum += w * static_cast<float>(state->GetTime()) / length;
    }
    // Too little weight gives no meaningful average, so times and speeds stay untouched. Written
    // as a negated test, it also returns when the sum is not a number.
    if (!(weightSum > 0.0001f))
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetLength();
        // States of zero weight are moved as well, so they are already in step if they fade in
        // later.
        state->SetSyncedSpeed(speedSum / weightSum * length);
        state->SetTime(timeSum / weightSum * length);
    }
}
