// Runtime/Animation/AnimationState.h
// `AnimationState`: the playback record of one clip inside one Animation component: unwrapped and
// wrapped time, speed, weight with an optional fade, layer, wrap and blend modes, the transforms it
// may animate, and a cursor over the clip's events. A plain record (no instance ID), owned by its
// component. Each update advances it (UpdateAnimationState: time, events, fading); the component
// samples its curves (`m_Curves`, one per bound property) at the wrapped time.
//
// A clip that is destroyed leaves its states without clip; they are skipped, not removed.
// Main thread only.
#pragma once
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class Animation;
class Transform;

// How a state mixes into the others of its layer. Int-based: a script may set any number (kept; only
// these two are sampled).
enum AnimationBlendMode : int
{
    kBlendModeBlend = 0,
    kBlendModeAdditive = 1
};

// Event cursor values besides an index.
constexpr int kEventIndexUnknown = -10;
constexpr int kEventIndexNone = -20;

// A time wrapped into a clip range by a wrap mode (any other mode leaves it unchanged).
float WrapTime(float t, const std::pair<float, float>& range, AnimationWrapMode wrapMode);
double RepeatD(double t, double length);
double RepeatD(double t, double start, double end);

// Scripts hold a state as a tracked reference (the base): destroying the state clears it.
class AnimationState : public TrackedReferenceBase
{
public:
    // One curve per bound property (null where this state's clip has none): a rotation, position,
    // scale or float curve of the clip, as the bound property's type says.
    typedef std::vector<const void*> Curves;
    typedef std::map<PPtr<Transform>, bool> MixingTransforms;

    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, double globalTime, AnimationWrapMode wrapMode,
              bool isClone);

    void SetTime(double t);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(AnimationWrapMode mode);
    AnimationWrapMode GetWrapMode() const { return m_WrapMode; }
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    // Scripts' normalizedSpeed: both speeds, without touching the event cursor or the stop time.
    void SetNormalizedSpeed(float speed) { m_Speed = m_SyncedSpeed = speed * GetLength(); }
    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void SetWeightTarget(float target, float time, bool stopWhenFadedOut);
    void SetWeightTargetImmediate(float weight, bool stopWhenFadedOut);
    void SetupFadeout(float length) { m_FadeOutLength = length; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    void Stop();

    // Advances time to `globalTime`, fires the events passed, fades; true when the fade-out stopped it.
    bool UpdateAnimationState(double globalTime, Animation& component);
    bool UpdateFading(float dt);
    void SetupUnstoppedState();
    void CleanupUnstoppedState();

    void AddMixingTransform(Transform& transform, bool recursive);
    bool ShouldMixTransform(Transform& transform) const;

    void AllocateCurves(size_t count);
    void CleanupCurves();
    void SetClonedCurves(AnimationState& source);
    Curves& GetCurves() { return *m_Curves; }
    bool HasCurves() const { return m_Curves != nullptr; }

    float GetLength() const { return m_ClipRange.second; }
    // 0 for a clip of no length.
    float GetNormalizedTime() const
    {
        return GetLength() == 0.0f ? 0.0f : static_cast<float>(m_Time / GetLength());
    }
    float GetNormalizedSpeed() const { return m_Speed / GetLength(); }
    const std::pair<float, float>& GetRange() const { return m_ClipRange; }

    int GetLayer() const { return m_Layer; }
    // Also asks the component to re-sort its states.
    void SetLayer(int layer)
    {
        m_Layer = layer;
        m_DirtyMask |= 2;
    }
    AnimationBlendMode GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(AnimationBlendMode mode) { m_BlendMode = mode; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    bool IsClone() const { return m_IsClone; }
    int GetDirtyMask() const { return m_DirtyMask; }
    void SetDirtyMask(int mask) { m_DirtyMask = mask; }
    int GetAnimationEventIndex() const { return m_AnimationEventIndex; }
    void SetAnimationEventIndex(int index) { m_AnimationEventIndex = index; }

    bool GetAutoCleanup() const { return (m_Flags & kAutoCleanup) != 0; }
    void SetAutoCleanup() { m_Flags |= kAutoCleanup; }
    bool ShouldCleanup() const { return (m_Flags & kShouldCleanup) != 0; }
    void SetShouldCleanup() { m_Flags |= kShouldCleanup; }
    // Set when the component removed the state while an event method may still run for it.
    void MarkDiscarded() { m_Discarded = true; }
    bool IsDiscarded() const { return m_Discarded; }
    bool IsFading() const { return (m_Flags & kFading) != 0; }
    bool GetStopWhenFadedOut() const { return (m_Flags & kStopWhenFadedOut) != 0; }
    float GetFadeSpeed() const { return m_FadeSpeed; }

    // Installed as the clips' modification callback at class initialisation.
    static void InitializeClass();
    static void DidModifyAnimationClip(AnimationClip* clip, AnimationClipUsers& users);

private:
    enum Flags
    {
        kFading = 1,
        kEnabled = 2,
        kStopWhenFadedOut = 4,
        kAutoCleanup = 8,
        kOwnsCurves = 16,
        kAutoFadeOutStarted = 32,
        kShouldCleanup = 64,
        kHasAnimationEvent = 128
    };
    void SetupStopTime();
    // Walks the event cursor towards `limit`; false when a handler moved the state.
    bool FireEvents(float limit, bool forward, Animation& component, float rangeStart, double offset,
                    bool reverse);

    Curves* m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_WeightTarget = 0.0f;
    float m_FadeSpeed = 0.0f;
    AnimationWrapMode m_WrapMode = kWrapDefault;
    int m_AnimationEventIndex = kEventIndexUnknown;
    int m_DirtyMask = 0;
    AnimationBlendMode m_BlendMode = kBlendModeBlend;
    float m_SavedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    std::pair<float, float> m_ClipRange{0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    AnimationStateNode m_ClipUserNode;
    std::string m_Name;
    std::string m_ParentName;
    MixingTransforms m_MixingTransforms;
    unsigned m_Flags = kOwnsCurves;
    bool m_IsClone = false;
    bool m_Discarded = false;
};
