// Runtime/Animation/Animation.h
// `Animation` (class 111, a Behaviour): plays clips on its game object and the transforms below it.
// It owns one AnimationState per clip (built lazily on the first lookup), joins the animation
// manager's per-frame or fixed-step list while it has states, and in each update advances its states,
// starts queued cross-fades, and samples: binds the clips' curves to their targets (rebuilt only when
// dirty), weighs the states by layer and weight per property, mixes the curve values and writes them,
// then adds the additive states and tells the animated transforms they changed.
//
// Contents: serialized fields · clips and states · playback (Play, CrossFade, Blend, queueing, Stop,
// Rewind, SyncLayer, Sample) · update and sampling · blending. Animation.cpp holds the life cycle, the
// clips and states and playback; AnimationSampling.cpp the update, sampling, blending and
// SampleAnimation.
//
// Event handlers may add or remove clips: states removed during the component's update walk vanish
// from lookups at once and are destroyed when the walk ends.
//
// Serialized (version 2) after the Behaviour fields: m_Animation, m_Animations, m_WrapMode,
// m_PlayAutomatically, m_AnimatePhysics, m_AnimateOnlyIfVisible, aligned. Main thread only.
#pragma once
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

#include <list>
#include <set>
#include <string>
#include <vector>

class Animation;
class Renderer;
typedef ListNode<Animation> AnimationManagerNode;

// Play modes: only the stop-all bit is tested (the play operations also read 1 as "queue"). Int-based:
// a script may pass any number, which is kept as given.
enum PlayMode : int
{
    kPlayStopLayer = 0,
    kPlayQueue = 1,
    kPlayStopAll = 4
};
// Queue modes: wait for the layer (or everything) to stop, or start at once (any value but 0).
enum QueueMode : int
{
    kQueueAfterOthers = 0,
    kQueueAtOnce = 2
};

class Animation : public Behaviour
{
    REGISTER_DERIVED_CLASS(Animation, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Animation)
public:
    typedef std::vector<AnimationState*> AnimationStates;
    typedef std::vector<PPtr<AnimationClip>> Animations;
    struct QueuedAnimation
    {
        PlayMode mode = kPlayStopLayer;
        float fadeTime = 0.0f;
        AnimationState* state = nullptr;
    };

    Animation(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass() {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(Quelt::DeactivateOperation operation) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // ---- clips and states ----
    void SetClip(AnimationClip* clip) { m_Animation = clip; }
    AnimationClip* GetClip() const { return m_Animation; }
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }
    Animations& GetClips() { return m_Animations; }
    void AddClip(AnimationClip& clip, const std::string& newName, int firstFrame, int lastFrame,
                 bool addLoopFrame);
    void AddClip(AnimationClip& clip)
    {
        AddClip(clip, clip.GetName(), kWholeClipFirst, kWholeClipLast, false);
    }
    void RemoveClip(AnimationClip& clip);
    void RemoveClip(const std::string& name);
    void BuildAnimationStates();
    AnimationState* GetState(const std::string& name);
    AnimationState* GetState(AnimationClip* clip);
    AnimationState* GetState(AnimationState* state);
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);

    void SetWrapMode(AnimationWrapMode mode);
    AnimationWrapMode GetWrapMode() const { return m_WrapMode; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    bool GetAnimateOnlyIfVisible() const { return m_AnimateOnlyIfVisible; }
    void SetAnimateOnlyIfVisible(bool onlyIfVisible);
    void SetVisibleInternal(bool visible);
    // ---- visibility culling: the renderers of the hierarchy whose visibility this component follows ----
    // Gathers the renderers below the game object (none when culling is off); a renderer another
    // component already culls by turns this component's culling off, with a log line.
    void RecomputeContainedRenderers();
    // Visible while any contained renderer is visible in the scene.
    void CheckRendererVisibleState();
    // A contained renderer is being destroyed (the list's order is not kept).
    void RemoveContainedRenderer(Renderer& renderer);
    const std::vector<Renderer*>& GetContainedRenderers() const { return m_ContainedRenderers; }

    // ---- playback ----
    bool Play(PlayMode mode);
    bool Play(const std::string& name, PlayMode mode);
    void Play(AnimationState& state, PlayMode mode);
    void CrossFade(const std::string& name, float fadeLength, PlayMode mode);
    void CrossFade(AnimationState& state, float fadeLength, PlayMode mode, bool stopQueued);
    void Blend(const std::string& name, float targetWeight, float fadeLength);
    void Blend(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueCrossFade(const std::string& name, float fadeLength, QueueMode queueMode,
                                   PlayMode playMode);
    AnimationState* QueueCrossFade(AnimationState& state, float fadeLength, QueueMode queueMode,
                                   PlayMode playMode);
    AnimationState* CloneAnimation(AnimationState* state);
    void Stop();
    void Stop(const std::string& name);
    void Rewind();
    void Rewind(const std::string& name);
    bool IsPlaying();
    bool IsPlaying(const std::string& name);
    bool IsPlayingLayer(int layer);
    void SyncLayer(int layer) { m_SyncLayers.insert(layer); }
    void Sample();

    // ---- update and sampling ----
    void UpdateAnimation(double globalTime);
    void SampleInternal();
    void RebuildStateForEverything();
    void CleanupBoundCurves();
    void SortAnimationStates();
    void SendTransformChangedToCachedTransform();

    // The node the animation manager links.
    AnimationManagerNode& GetManagerNode() { return m_AnimationManagerNode; }
    const AnimationBinder::BoundCurves& GetBoundCurves() const { return m_BoundCurves; }
    const AnimationBinder::AffectedRoots& GetCachedTransforms() const { return m_CachedTransforms; }
    int GetCachedTransformMask() const { return m_CachedTransformMask; }
    const std::list<QueuedAnimation>& GetQueued() const { return m_Queued; }
    // True while this component's update walks its states (event handlers run inside it).
    bool IsInUpdateWalk() const { return m_UpdateWalkDepth > 0; }

    static constexpr int kWholeClipFirst = -2147483647 - 1;
    static constexpr int kWholeClipLast = 2147483647;

private:
    void ReleaseAnimationStates();
    void ClearContainedRenderers();
    // Destroys or, during the update walk, marks a state for destruction at the walk's end.
    void DiscardState(size_t index);
    void DestroyDiscardedStates();
    void SyncLayerTime(int layer);
    void StopQueued(AnimationState& target, PlayMode mode);
    AnimationState* NewState(AnimationClip& clip, const std::string& name);
    bool RebuildBoundStateMask();
    void BlendOptimized();
    void BlendGeneric();
    void BlendAdditive();
    void WriteBlended(BoundCurve& bound, const float* weights, AnimationState* const* states, int count,
                      size_t curveIndex, Object*& lastWritten);
    static void DidDestroyObjectNotification(Object* object, void* userData);
    void RegisterDestroyObservers(bool add);

    PPtr<AnimationClip> m_Animation;
    Animations m_Animations;
    AnimationWrapMode m_WrapMode = kWrapDefault;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    bool m_AnimateOnlyIfVisible = false;
    bool m_Visible = false;

    AnimationStates m_AnimationStates;
    AnimationBinder::BoundCurves m_BoundCurves;
    AnimationBinder::BoundMaterials m_BoundMaterials;
    AnimationBinder::AffectedRoots m_CachedTransforms;
    int m_CachedTransformMask = 0;
    AnimationState* m_ActiveAnimationStates[32] = {};
    int m_ActiveAnimationStatesSize = 0;
    int m_DirtyMask = 0;
    AnimationManagerNode m_AnimationManagerNode;
    std::set<int> m_SyncLayers;
    std::list<QueuedAnimation> m_Queued;
    std::vector<Object*> m_ObservedTargets;
    int m_UpdateWalkDepth = 0;
    std::vector<AnimationState*> m_DiscardedStates;
    std::vector<Renderer*> m_ContainedRenderers;
};

int RegisterClass_Animation();

// A material curve's value (bind types 6-9 of `bindWord`) written into the renderer's own copy of the
// material in `slot`; nothing when `target` is no renderer or has no such slot.
void WriteMaterialProperty(Object* target, int slot, unsigned bindWord, float value);

// Writes the clip's values at `time` (wrapped by `wrapMode` over the clip's range) straight onto the
// game object's hierarchy: no component, no blending; curves of one key are left out.
void SampleAnimation(Quelt::GameObject& gameObject, AnimationClip& clip, float time,
                     AnimationWrapMode wrapMode);

template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_Animation, "m_Animation", kSimpleFieldFlag);
    transfer.Transfer(m_Animations, "m_Animations", kSimpleFieldFlag);
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kSimpleFieldFlag);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    transfer.Transfer(m_AnimateOnlyIfVisible, "m_AnimateOnlyIfVisible");
    transfer.Align();
}
