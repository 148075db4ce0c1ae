// Runtime/Animation/AnimationState.cpp
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/AnimationEventFiring.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <limits>

namespace
{

// floor of a float quotient, as the ping-pong cycle count takes it.
int Cycle(double numerator, float span)
{
    const float q = static_cast<float>(numerator / span);
    // The cast cuts towards zero, so a negative quotient is first moved down by almost 1: -0.5
    // gives cycle -1 while 0.5 gives 0. Otherwise both sides of the start would be cycle 0 and a
    // bounce there would go unnoticed.
    return static_cast<int>(q < 0.0f ? q - 0.99999994f : q);
}
} // namespace

// A time inside the range is returned as it is in each mode, but the end itself is outside. For a
// range of 0 to 2, time 5 loops to 1, 3 ping-pongs to 1, and 2 gives 0 when looping but stays 2
// when clamped. The default mode lets the time run past the range.
float WrapTime(float t, const std::pair<float, float>& range, AnimationWrapMode wrapMode)
{
    const float start = range.first;
    const float end = range.second;
    if (start <= t && t < end)
        return t;
    switch (wrapMode)
    {
    case kWrapLoop:
        return start + Repeat(t - start, end - start);
    case kWrapOnce:
    case kWrapClampForever:
        return t >= end ? end : start;
    case kWrapPingPong:
        return start + PingPong(t - start, end - start);
    default:
        return t;
    }
}

double RepeatD(double t, double length)
{
    // An empty range wraps every time to its start.
    if (length == 0.0)
        return 0.0;
    // Rounding down keeps negative times inside the length: -0.5 with length 2 gives 1.5.
    return t - std::floor(t / length) * length;
}

double RepeatD(double t, double start, double end)
{
    return RepeatD(t - start, end - start) + start;
}

// The node carries a pointer back to this state, through which a changed clip finds its users.
AnimationState::AnimationState() : m_ClipUserNode(this) {}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    CleanupCurves();
    // Leaves the clip's user list, so that a later change of the clip does not reach a freed
    // state.
    m_ClipUserNode.RemoveFromList();
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime,
                          AnimationWrapMode wrapMode, bool isClone)
{
    m_IsClone = isClone;
    m_Clip = clip;
    bool hasEvents = false;
    // A state can be initialised again with another clip, so it leaves the old clip's user list
    // before it joins the new one.
    m_ClipUserNode.RemoveFromList();
    if (clip != nullptr)
    {
        m_ClipRange = clip->GetRange();
        clip->GetClipUsers().push_back(m_ClipUserNode);
        m_Name = name;
        hasEvents = !clip->GetEvents().empty();
    }
    m_AnimationEventIndex = kEventIndexUnknown;
    m_Time = 0.0;
    m_BlendMode = kBlendModeBlend;
    m_LastGlobalTime = globalTime;
    m_Speed = m_SyncedSpeed = 1.0f;
    // Resets all flags but the ownership of the curve array, which survives until the next
    // rebuild; without that flag the array would not be freed.
    m_Flags &= kOwnsCurves;
    if (hasEvents)
        m_Flags |= kHasAnimationEvent;
    m_Layer = 0;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    // Comes after the range and speed are set, because the stop time is computed from them.
    SetWrapMode(static_cast<AnimationWrapMode>(wrapMode));
    SetTime(0.0);
    // Both bits: the component must bind the curves again and sort its states.
    m_DirtyMask = 3;
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(static_cast<float>(t), m_ClipRange, m_WrapMode);
    // The next event walk looks up its position from the new time, so events that the jump passed
    // over do not fire.
    m_AnimationEventIndex = kEventIndexUnknown;
}

void AnimationState::SetWrapMode(AnimationWrapMode mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(static_cast<float>(m_Time), m_ClipRange, m_WrapMode);
    SetupStopTime();
}

void AnimationState::SetSpeed(float speed)
{
    // The index names the next event in the direction of play, so it is useless once the direction
    // turns. A speed of 0 counts as not forward.
    if ((speed > 0.0f) != (m_Speed > 0.0f))
        m_AnimationEventIndex = kEventIndexUnknown;
    m_Speed = m_SyncedSpeed = speed;
    SetupStopTime();
}

void AnimationState::SetupStopTime()
{
    // Relies on the order of the enum: modes above kWrapOnce have no end, so their stop time lies
    // at infinity. For a range of 0 to 2 the other modes stop at 2 forwards and at 0 backwards.
    if (m_WrapMode > kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? std::numeric_limits<float>::infinity()
                                     : -std::numeric_limits<float>::infinity();
    else
        m_StopTime = m_Speed >= 0.0f ? m_ClipRange.second : m_ClipRange.first;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Time spent disabled is not played.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = GetTimeOrZero();
    if (enabled)
        m_Flags |= kEnabled;
    else
        m_Flags &= ~kEnabled;
}

void AnimationState::SetWeightTarget(float target, float time, bool stopWhenFadedOut)
{
    const float speed = time > 0.001f ? (target - m_Weight) / time : (target - m_Weight) * 1000.0f;
    // Repeating a request must not slow down a fade to the same target. A fade from 1 to 0 over
    // one second runs at -1; asked again at weight 0.5 it would drop to -0.5, so the faster speed
    // stays.
    const bool keepFaster = IsFading() && std::fabs(m_WeightTarget - target) < 0.0001f &&
                            std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keepFaster)
        m_FadeSpeed = speed;
    m_WeightTarget = target;
    m_Flags |= kFading;
    if (stopWhenFadedOut)
        m_Flags |= kStopWhenFadedOut;
    else
        m_Flags &= ~kStopWhenFadedOut;
    m_Flags &= ~kAutoFadeOutStarted;
    // A weight already at its target would give speed 0. The high speed lets the next UpdateFading
    // pass the target at once and finish, including a requested stop.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 1000.0f;
}

void AnimationState::SetWeightTargetImmediate(float weight, bool stopWhenFadedOut)
{
    m_Weight = weight;
    if (stopWhenFadedOut)
        m_Flags |= kStopWhenFadedOut;
    else
        m_Flags &= ~kStopWhenFadedOut;
    m_Flags &= ~(kFading | kAutoFadeOutStarted);
}

void AnimationState::Stop()
{
    // Tested before the enabled flag is cleared. UpdateAnimation then discards the marked state
    // during its walk.
    if (GetEnabled() && GetAutoCleanup())
        m_Flags |= kShouldCleanup;
    m_Flags &= ~kEnabled;
    SetTime(0.0);
    m_Flags &= ~(kFading | kStopWhenFadedOut);
}

// Moves the weight and returns true just when a finished fade-out stopped the state, which
// UpdateAnimation uses to give it a last sample.
bool AnimationState::UpdateFading(float dt)
{
    if ((m_Flags & kAutoFadeOutStarted) == 0 && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // With an end at 2 and a fade-out length of 0.5, the fade starts once the time is past
        // 1.5. Played backwards towards 0, it starts below 0.5.
        const bool due =
            m_Speed >= 0.0f ? m_Time > m_StopTime - m_FadeOutLength : m_Time < m_StopTime + m_FadeOutLength;
        if (due)
        {
            SetWeightTarget(0.0f, m_FadeOutLength, true);
            // Set after SetWeightTarget, which clears it; otherwise the fade would be started
            // again on each update.
            m_Flags |= kAutoFadeOutStarted;
        }
    }
    if (!IsFading())
        return false;
    m_Weight += dt * m_FadeSpeed;
    const bool passed = m_FadeSpeed > 0.0f ? m_Weight >= m_WeightTarget : m_Weight <= m_WeightTarget;
    if (!passed)
        return false;
    m_Weight = m_WeightTarget;
    m_Flags &= ~(kFading | kAutoFadeOutStarted);
    if (GetStopWhenFadedOut())
    {
        // Stop puts the time back to 0, so the pose time is saved first for SetupUnstoppedState.
        m_SavedWrappedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

// Brings back the time of the stop and gives just enough weight to be sampled. It sets the flag
// directly, since SetEnabled would also move m_LastGlobalTime. CleanupUnstoppedState must follow
// to swap the times back.
void AnimationState::SetupUnstoppedState()
{
    std::swap(m_SavedWrappedTime, m_WrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
    m_Flags |= kEnabled;
}

void AnimationState::CleanupUnstoppedState()
{
    std::swap(m_SavedWrappedTime, m_WrappedTime);
    m_Weight = m_SavedWeight;
    m_Flags &= ~kEnabled;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    m_MixingTransforms.insert({PPtr<Transform>(&transform), recursive});
    m_DirtyMask = 1;
}

bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    // An empty list means no restriction. Entries whose transform is gone match nothing but still
    // count, so a list holding nothing else shuts out all transforms.
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        Transform* mixing = entry.first;
        if (mixing == nullptr)
            continue;
        if (mixing == &transform)
            return true;
        if (entry.second && IsChildOrSameTransform(transform, *mixing))
            return true;
    }
    return false;
}

void AnimationState::AllocateCurves(size_t count)
{
    CleanupCurves();
    m_Curves = new Curves(count, nullptr);
    m_Flags |= kOwnsCurves;
}

void AnimationState::CleanupCurves()
{
    // A clone's array belongs to its source and is merely forgotten here; deleting it would free
    // it twice.
    if ((m_Flags & kOwnsCurves) != 0)
        delete m_Curves;
    m_Curves = nullptr;
}

void AnimationState::SetClonedCurves(AnimationState& source)
{
    CleanupCurves();
    m_Curves = source.m_Curves;
    m_Flags &= ~kOwnsCurves;
}

void AnimationState::InitializeClass()
{
    AnimationClip::SetDidModifyClipCallback(&DidModifyAnimationClip);
}

void AnimationState::DidModifyAnimationClip(AnimationClip* clip, AnimationClipUsers& users)
{
    // A null clip means that the clip is going away, so each user forgets it. In both cases bit 1
    // asks for a rebuild, because the curve arrays point into the clip. The list is emptied after
    // the loop, since clearing it earlier would break the walk.
    for (AnimationStateNode& node : users)
    {
        AnimationState& state = *node.GetData();
        if (clip != nullptr)
        {
            state.m_ClipRange = clip->GetRange();
            if (!clip->GetEvents().empty())
                state.m_Flags |= kHasAnimationEvent;
            else
                state.m_Flags &= ~kHasAnimationEvent;
        }
        else
        {
            state.m_Clip = nullptr;
            state.m_Flags &= ~kHasAnimationEvent;
        }
        state.m_DirtyMask |= 1;
    }
    if (clip == nullptr)
        users.clear();
}

// ---- time advance and events ------------------------------------------------------------------

bool AnimationState::FireEvents(float limit, bool forward, Animation& component, float rangeStart,
                                double offset, bool reverse)
{
    AnimationClip* clip = m_Clip;
    if (clip == nullptr)
        return true;
    AnimationClip::Events& events = clip->GetEvents();
    const int count = static_cast<int>(events.size());
    // Finds the first event at or after the current time, or the last one at or before it when
    // moving down. With events at 0.5, 1 and 1.5 and the time at 1, both directions start with the
    // one at 1. This needs the events sorted by time.
    if (m_AnimationEventIndex == kEventIndexUnknown)
    {
        const float t = m_WrappedTime;
        m_AnimationEventIndex = kEventIndexNone;
        if (forward)
        {
            for (int i = 0; i < count; ++i)
                if (t <= events[i].time)
                {
                    m_AnimationEventIndex = i;
                    break;
                }
        }
        else
        {
            for (int i = count - 1; i >= 0; --i)
                if (events[i].time <= t)
                {
                    m_AnimationEventIndex = i;
                    break;
                }
        }
    }
    const bool speedWasPositive = m_SyncedSpeed > 0.0f;
    const float wrappedOnEntry = m_WrappedTime;
    int fired = -1;
    float firedTime = 0.0f;
    bool movedByHandler = false;
    while (m_AnimationEventIndex >= 0 && m_AnimationEventIndex < count)
    {
        // The method receives the clip's own record: event edits it makes wait for the end of the
        // clip's event walk, and its destruction for the end of the animation walk, so the record
        // stays in place during the call (it is not touched after EndEventWalk, which may add events).
        AnimationEvent& event = events[static_cast<size_t>(m_AnimationEventIndex)];
        // An event exactly at the limit still fires. The index stays on the first event not
        // reached, and the next update goes on from there.
        if (forward ? limit < event.time : event.time < limit)
            return true;
        fired = m_AnimationEventIndex;
        firedTime = event.time;
        // A destroyed clip or a state the component removed ends the walk.
        PPtr<AnimationClip> clipReference(clip);
        clip->BeginEventWalk();
        FireEvent(event, *this, component);
        // The clip is gone and with it the event list, so nothing of either may be touched,
        // EndEventWalk included.
        if (static_cast<AnimationClip*>(clipReference) == nullptr)
            return false;
        clip->EndEventWalk();
        if (m_Clip != clip || m_Discarded)
            return false;
        // The handler set the time or turned the speed, which reset the index. Advancing it would
        // hide that from the next search.
        if (m_AnimationEventIndex < 0)
        {
            movedByHandler = true;
            break;
        }
        m_AnimationEventIndex += forward ? 1 : -1;
    }
    if (fired >= 0 && (m_SyncedSpeed > 0.0f) != speedWasPositive && m_WrappedTime == wrappedOnEntry)
    {
        // A handler reversed the speed: the state is put at the event.
        m_WrappedTime = firedTime;
        const double along = firedTime - rangeStart;
        // Turns the event's place in the clip back into unwrapped time. On the third pass of a
        // range from 0 to 2 the offset is 4, so an event at 0.5 gives 4.5.
        m_Time = offset + (reverse ? -along : along);
        // Goes on with the neighbour in the new direction, so the event that caused the reversal
        // does not fire again.
        if (m_SyncedSpeed != 0.0f)
            m_AnimationEventIndex = forward ? fired - 1 : fired + 1;
        return false;
    }
    return !movedByHandler;
}

bool AnimationState::UpdateAnimationState(double globalTime, Animation& component)
{
    const float dt = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float delta = dt * m_SyncedSpeed;
    // At speed 0 no time passes and no event fires, but the fade below still moves, since it uses
    // the unscaled time step.
    if (delta != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += delta;
        const float newWrapped = m_WrappedTime + delta;
        const bool forward = m_SyncedSpeed >= 0.0f;
        const float start = m_ClipRange.first;
        const float end = m_ClipRange.second;
        const float span = end - start;
        const float oldWrapped = m_WrappedTime;
        const bool events = (m_Flags & kHasAnimationEvent) != 0 && m_Clip != nullptr;
        const int eventCount = events ? static_cast<int>(m_Clip->GetEvents().size()) : 0;
        float wrapped;
        if (m_WrapMode == kWrapLoop)
        {
            wrapped = static_cast<float>(RepeatD(m_Time, start, end));
            if (newWrapped >= end)
            {
                // The unwrapped time at which the finished pass began. Going from 1.5 to 2.5 in a
                // range of 0 to 2 gives wrapped 0.5 and offset 0. Events up to 2 fire first, then
                // the walk restarts at event 0 up to 0.5 with offset 2. A false result cancels
                // that second part.
                const double offset = m_Time - (wrapped - start) - span;
                if (events && FireEvents(end, forward, component, start, offset, false))
                {
                    m_AnimationEventIndex = 0;
                    FireEvents(wrapped, forward, component, start, offset + span, false);
                }
            }
            else if (newWrapped < start)
            {
                const double offset = (end - wrapped) + m_Time;
                if (events && FireEvents(start, forward, component, start, offset, false))
                {
                    m_AnimationEventIndex = eventCount - 1;
                    FireEvents(wrapped, forward, component, start, offset - span, false);
                }
            }
            else
            {
                // Taken from the step and not from m_Time, so rounding cannot cause a wrap whose
                // events were not fired.
                wrapped = newWrapped;
                if (events)
                    FireEvents(wrapped, forward, component, start, m_Time - (wrapped - start), false);
            }
        }
        else if (m_WrapMode == kWrapOnce || m_WrapMode == kWrapClampForever)
        {
            wrapped = m_Time < start ? start : (m_Time > end ? end : static_cast<float>(m_Time));
            // The limit is the unclamped time, and the index stays past the last event afterwards,
            // so an event at the end does not repeat while the time runs on.
            if (events)
                FireEvents(static_cast<float>(m_Time), forward, component, start, start, false);
        }
        else if (m_WrapMode == kWrapDefault)
        {
            wrapped = newWrapped;
            if (events)
                FireEvents(wrapped, forward, component, start, start, false);
        }
        else
        {
            wrapped = start + PingPong(static_cast<float>(m_Time) - start, span);
            if (events && span > 0.0f)
            {
                const int oldCycle = Cycle(oldTime - start, span);
                const int newCycle = Cycle(m_Time - start, span);
                // Even cycles run up and odd ones down, and playing backwards swaps them. In a
                // range of 0 to 2, time 3 lies in cycle 1 and moves down when played forwards.
                bool rising = forward;
                if (newCycle % 2 != 0)
                    rising = !rising;
                if (oldCycle == newCycle)
                    FireEvents(wrapped, rising, component, start, m_Time - (wrapped - start), false);
                else if (rising)
                {
                    // Bounced off the start.
                    const double offset = forward ? m_Time - (wrapped - start) : m_Time + (wrapped - start);
                    if (FireEvents(start, !rising, component, start, offset, forward))
                    {
                        AnimationClip::Events& list = m_Clip->GetEvents();
                        // An event exactly at the start already fired on the way down, so the way
                        // up begins with the next one.
                        m_AnimationEventIndex = !list.empty() && list.front().time == start ? 1 : 0;
                        FireEvents(wrapped, rising, component, end, offset, !forward);
                    }
                }
                else
                {
                    // Bounced off the end.
                    const double offset = forward ? m_Time - (end - wrapped) : m_Time + (end - wrapped);
                    if (FireEvents(end, !rising, component, end, offset, !forward))
                    {
                        AnimationClip::Events& list = m_Clip->GetEvents();
                        // Likewise skips an event exactly at the end, which fired on the way up.
                        m_AnimationEventIndex =
                            !list.empty() && list.back().time == end ? eventCount - 2 : eventCount - 1;
                        FireEvents(wrapped, rising, component, start, offset, forward);
                    }
                }
            }
        }
        // A handler that set the time keeps it.
        if (m_WrappedTime == oldWrapped)
            m_WrappedTime = wrapped;
    }
    // Runs after the time has moved, because the automatic fade-out compares the new time with the
    // stop time.
    return UpdateFading(dt);
}
