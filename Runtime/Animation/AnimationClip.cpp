// Runtime/Animation/AnimationClip.cpp
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/CurveUtility.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Edits the curve and event lists of a clip and keeps two things in step with them: the cached
// time range and the states playing the clip. SetCurve, ClearCurves, AddRuntimeEvent and loading
// lead to ClipWasModified, which marks the range dirty and hands the user list to the one global
// callback; GetRange recomputes the range on demand. Events added during a walk are parked until
// the outermost EndEventWalk, so that AddRuntimeEvent doesn't move the list under the walker.
// CompressCurves and DecompressCurves convert only the rotation curves, and ClipAnimation cuts all
// four curve lists without notifying anyone.
IMPLEMENT_CLASS(AnimationClip)
IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

namespace
{
// Shared by all clips: setting a new callback replaces the previous one. Null means that changes
// go unreported.
AnimationClip::DidModifyClipCallback* gDidModifyClipCallback = nullptr;

// Grows `range` to cover the curve's first and last key: (0, 2) widened by a curve from 1 to 3
// becomes (0, 3). A curve without keys leaves it alone.
template <class T> void Widen(std::pair<float, float>& range, const AnimationCurveTpl<T>& curve)
{
    if (curve.GetKeyCount() == 0)
        return;
    const std::pair<float, float> own = curve.GetRange();
    range.first = std::min(range.first, own.first);
    range.second = std::max(range.second, own.second);
}

// The component a transform property's last character names: 0 x, 1 y, 2 z, 3 w (w only when
// allowed); -1 for anything else.
int TransformComponent(const std::string& property, bool allowW)
{
    // Only the last character counts, so "m_LocalPosition.y" gives 1, while the bare
    // "m_LocalPosition" ends in 'n' and gives -1.
    const char last = property.empty() ? '\0' : property.back();
    switch (last)
    {
    case 'x':
        return 0;
    case 'y':
        return 1;
    case 'z':
        return 2;
    case 'w':
        return allowW ? 3 : -1;
    default:
        return -1;
    }
}

// Sets, merges or removes one transform channel's curve of `list`; true when the clip changed.
template <class Curves>
bool SetTransformCurve(Curves& list, const std::string& path, const std::string& property,
                       const AnimationCurve* curve, const char* wholeName, const char* shortName,
                       const char* removalMessage, bool allowW)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.path == path; });
    if (curve != nullptr)
    {
        if (found == list.end())
        {
            list.emplace_back();
            list.back().path = path;
            // Taken again because the append may reallocate the vector, which would leave the old
            // iterator dangling.
            found = list.end() - 1;
        }
        const int component = TransformComponent(property, allowW);
        if (component < 0)
        {
            ErrorString(
                Format("Can't assign curve because %s is not a valid Transform property.", property.c_str()));
            return true;
        }
        // Writes only the named component's keys into the combined curve, so x, y and z can arrive
        // in separate calls and meet in one entry per path.
        CombineCurve(*curve, component, found->curve);
        return true;
    }
    // The components share one keyed curve, so removal works only under the whole name.
    // "localScale.x" with a null curve is logged and refused, even when the path has no curve at
    // all.
    if (property != wholeName && property != shortName)
    {
        ErrorString(Format(removalMessage, property.c_str()));
        return false;
    }
    if (found == list.end())
        return false;
    list.erase(found);
    return true;
}
} // namespace

AnimationClip::AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
}

AnimationClip::~AnimationClip()
{
    // The null clip tells the callback that the clip is going away. It must run before the list is
    // cleared, or there would be no users left to reach.
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(nullptr, m_ClipUsers);
    m_ClipUsers.clear();
}

void AnimationClip::SetDidModifyClipCallback(DidModifyClipCallback* callback)
{
    gDidModifyClipCallback = callback;
}

void AnimationClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ClipWasModified();
}

void AnimationClip::ClipWasModified()
{
    // The inverted infinite pair is the dirty mark that GetRange looks for. No range with a real
    // start or end can equal it.
    m_CachedRange = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(this, m_ClipUsers);
}

std::pair<float, float> AnimationClip::GetRange()
{
    // Either end differing from the dirty mark means the range has already been computed, so the
    // lists are walked only once after each change.
    if (m_CachedRange.first != std::numeric_limits<float>::infinity())
        return m_CachedRange;
    if (m_CachedRange.second != -std::numeric_limits<float>::infinity())
        return m_CachedRange;
    // Starting inverted lets the first curve or event set both ends through min and max, without a
    // special case.
    std::pair<float, float> range{std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity()};
    for (const QuaternionCurve& c : m_RotationCurves)
        Widen(range, c.curve);
    for (const Vector3Curve& c : m_PositionCurves)
        Widen(range, c.curve);
    for (const Vector3Curve& c : m_ScaleCurves)
        Widen(range, c.curve);
    for (const FloatCurve& c : m_FloatCurves)
        Widen(range, c.curve);
    if (!m_Events.empty())
    {
        // Relies on the events being sorted by time: the first and last are then the extremes. A
        // clip with a single event at 0.5 and no curves gets (0.5, 0.5).
        range.first = std::min(range.first, m_Events.front().time);
        range.second = std::max(range.second, m_Events.back().time);
    }
    // Nothing contributed, so a unit range is stored. This also replaces the dirty mark, which
    // would otherwise force a new walk on each call.
    if (range.first == std::numeric_limits<float>::infinity() &&
        range.second == -std::numeric_limits<float>::infinity())
        range = {0.0f, 1.0f};
    m_CachedRange = range;
    return range;
}

void AnimationClip::SetCurve(const std::string& path, int classID, PPtr<MonoScript> script,
                             const std::string& property, const AnimationCurve* curve)
{
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }
    bool changed = false;
    // The prefix picks the list and the last character later picks the component. Transform
    // properties matching none of the three prefixes fall through to the float curves.
    if (classID == ClassID(Transform) &&
        (BeginsWith(property, "m_LocalRotation") || BeginsWith(property, "localRotation")))
        changed = SetTransformCurve(
            m_RotationCurves, path, property, curve, "m_LocalRotation", "localRotation",
            "Can't remove individual animation rotation curve %s you must remove the entire "
            "animation curve with m_LocalRotation.",
            true);
    else if (classID == ClassID(Transform) &&
             (BeginsWith(property, "m_LocalPosition") || BeginsWith(property, "localPosition")))
        changed = SetTransformCurve(
            m_PositionCurves, path, property, curve, "m_LocalPosition", "localPosition",
            "Can't remove individual position animation curve %s you must remove the entire "
            "animation curve with m_LocalPosition.",
            false);
    else if (classID == ClassID(Transform) &&
             (BeginsWith(property, "m_LocalScale") || BeginsWith(property, "localScale")))
        changed =
            SetTransformCurve(m_ScaleCurves, path, property, curve, "m_LocalScale", "localScale",
                              "Can't remove individual scale animation curve %s you must remove the entire "
                              "animation curve with m_LocalScale.",
                              false);
    else
    {
        // A float curve is identified by class, path, attribute and script together, so two
        // scripts on one path can animate fields of the same name.
        auto found = std::find_if(m_FloatCurves.begin(), m_FloatCurves.end(),
                                  [&](const FloatCurve& c) {
                                      return c.classID == classID && c.path == path &&
                                             c.attribute == property && c.script == script;
                                  });
        if (curve != nullptr)
        {
            if (found == m_FloatCurves.end())
            {
                m_FloatCurves.emplace_back();
                found = m_FloatCurves.end() - 1;
                found->path = path;
                found->attribute = property;
                found->classID = classID;
                found->script = script;
            }
            // Replaces the whole curve, unlike the transform channels, where only one component is
            // merged in.
            found->curve = *curve;
            changed = true;
        }
        else if (found != m_FloatCurves.end())
        {
            m_FloatCurves.erase(found);
            changed = true;
        }
    }
    // Removing a float curve that doesn't exist leaves `changed` false, so the users aren't made
    // to react for nothing.
    if (changed)
        ClipWasModified();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    ClipWasModified();
}

void AnimationClip::AddRuntimeEvent(const AnimationEvent& event)
{
    // Inserting now could reallocate m_Events or shift its elements while a caller is stepping
    // through them.
    if (m_EventWalkDepth > 0)
    {
        m_PendingEvents.push_back(event);
        m_PendingEvents.back().stateSender = nullptr;
        return;
    }
    // Finds the first event not earlier than the new one, which keeps the list sorted as GetRange
    // needs. With events at 1, 2 and 2, another at 2 goes to index 1, ahead of its equals.
    auto position = std::find_if(m_Events.begin(), m_Events.end(),
                                 [&](const AnimationEvent& e) { return !(e.time < event.time); });
    AnimationEvent copy = event;
    copy.stateSender = nullptr;
    m_Events.insert(position, copy);
    ClipWasModified();
}

void AnimationClip::EndEventWalk()
{
    // Nested walks only count down; the merge waits for depth 0. An unmatched call at depth 0 does
    // nothing.
    if (m_EventWalkDepth > 0 && --m_EventWalkDepth == 0 && !m_PendingEvents.empty())
    {
        // The parked events are moved to a local list first, because each AddRuntimeEvent runs the
        // callback, and a walk started there could append to m_PendingEvents during this loop.
        Events pending;
        pending.swap(m_PendingEvents);
        for (const AnimationEvent& event : pending)
            AddRuntimeEvent(event);
    }
}

void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& c : m_RotationCurves)
        EnsureQuaternionContinuityAndRecalculateSlope(c.curve);
    // Calls the callback directly instead of ClipWasModified, so the cached range is kept.
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(this, m_ClipUsers);
}

void AnimationClip::CompressCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& c = m_RotationCurves[i];
        // Looks at the first key alone, which is the earliest in a sorted curve, and warns at most
        // once per call however many curves are affected. The small margin lets rounding noise
        // around zero pass.
        if (!warned && c.curve.GetKeyCount() > 0 && c.curve.GetKey(0).time < -0.00001f)
        {
            warned = true;
            LogStringObject(
                Format("Animation Clip %s contains negative time keys. This may cause your animation to "
                       "look wrong, as negative time keys are not supported in compressed animation "
                       "clips!",
                       GetName()),
                GetInstanceID());
        }
        compressed[i].CompressQuatCurve(c.path, c.curve);
    }
}

void AnimationClip::DecompressCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    // Clearing before resizing yields fresh elements, so no old keys remain and each run-time hash
    // is back at 0, meaning not yet computed.
    m_RotationCurves.clear();
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
        compressed[i].DecompressQuatCurve(m_RotationCurves[i].path, m_RotationCurves[i].curve);
}

namespace
{
template <class Curves>
void ClipCurves(Curves& list, int first, int last, float rate, bool addLoopFrame, bool rotation)
{
    // Runs backwards so that erasing an entry shifts only those already handled.
    for (size_t i = list.size(); i-- > 0;)
    {
        auto& curve = list[i].curve;
        if (!ClipAnimationCurve(curve, first, last, rate))
        {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            // `curve` refers to the erased slot, so it must not be touched after this point.
            continue;
        }
        curve.SetPreInfinity(kWrapOnce);
        curve.SetPostInfinity(kWrapOnce);
        if (addLoopFrame)
        {
            // For frames 10 to 20 the closing frame is 20 - 10 + 1 = 11, counted from the start of
            // the cut.
            AddLoopingFrame(curve, last - first + 1, rate);
            // The continuity fix accepts only quaternion curves, so the call must not be compiled
            // for the other lists. decay_t strips the reference from `curve` before the
            // comparison.
            if constexpr (std::is_same_v<std::decay_t<decltype(curve)>, AnimationCurveQuat>)
                if (rotation)
                    EnsureQuaternionContinuityLoopFrame(curve);
        }
    }
}
} // namespace

void ClipAnimation(AnimationClip& clip, int firstFrame, int lastFrame, bool addLoopFrame)
{
    // Ordering the two frames lets a caller pass them reversed: (20, 10) cuts the same piece as
    // (10, 20).
    const int first = std::min(firstFrame, lastFrame);
    const int last = std::max(firstFrame, lastFrame);
    const float rate = clip.GetSampleRate();
    ClipCurves(clip.GetRotationCurves(), first, last, rate, addLoopFrame, true);
    ClipCurves(clip.GetPositionCurves(), first, last, rate, addLoopFrame, false);
    ClipCurves(clip.GetScaleCurves(), first, last, rate, addLoopFrame, false);
    ClipCurves(clip.GetFloatCurves(), first, last, rate, addLoopFrame, false);
}
