// Runtime/Animation/CurveUtility.cpp
#include "Runtime/Animation/CurveUtility.h"

#include <algorithm>
#include <cmath>

namespace
{
// Edits keyframe curves: derives slopes from neighbouring keys, inserts and moves keys, cuts a
// curve to a frame range and merges scalar curves into vector or quaternion ones. The arithmetic
// goes component by component through the value traits, so one template body serves the different
// value types. Cutting and merging both rely on the in-between key, which evaluates a Hermite
// segment and its derivative. Code that writes keys through GetKeys must invalidate the curve's
// cache afterwards, as the functions here do.
template <class T> using Traits = CurveValueTraits<T>;

// Slopes divide by time differences only above this.
constexpr float kSlopeGuard = 0.00001f;
// Two key times closer than this are one key when curves are combined.
constexpr float kCombineTolerance = 0.000002f;
// A moved key landing this close to a neighbour stays where it was.
constexpr float kMoveTolerance = 0.00001f;
// Below this segment length an in-between key takes the substitute slope.
constexpr float kTinySegment = 1.7453293e-7f;
constexpr float kTinySegmentSlope = 5729578.0f;

template <class T> T Difference(const T& a, const T& b)
{
    T result;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        Traits<T>::Get(result, i) = Traits<T>::Get(a, i) - Traits<T>::Get(b, i);
    return result;
}

template <class T> T Scaled(const T& v, float s)
{
    T result;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        Traits<T>::Get(result, i) = Traits<T>::Get(v, i) * s;
    return result;
}

template <class T> T Sum(const T& a, const T& b)
{
    T result;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        Traits<T>::Get(result, i) = Traits<T>::Get(a, i) + Traits<T>::Get(b, i);
    return result;
}

template <class T> void SetBothSlopes(KeyframeTpl<T>& key, const T& slope)
{
    key.inSlope = slope;
    key.outSlope = slope;
}

// Halves go towards positive infinity, unlike std::round: 2.5 gives 3, but -2.5 gives -2.
float RoundHalfUp(float x)
{
    return std::floor(x + 0.5f);
}

float Dot4(const Quaternionf& a, const Quaternionf& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// Seeds a local cache with the last index found and stores the new one back, so a caller stepping
// through ascending times can carry its position along.
template <class T> int FindIndexFromHint(const AnimationCurveTpl<T>& curve, int& hint, float time)
{
    typename AnimationCurveTpl<T>::Cache cache;
    cache.index = hint;
    hint = curve.FindIndex(cache, time);
    return hint;
}
} // namespace

// Gives a zero slope when the two times practically coincide, where a division would produce a
// huge or infinite one.
template <class T> T SafeDeltaDivide(const T& y, float x)
{
    if (std::fabs(x) > kSlopeGuard)
        return Scaled(y, 1.0f / x);
    return Zero<T>();
}

// Derivative of the Hermite cubic by s, not by time: callers divide by the segment length. The
// tangents must already be scaled by that length. At s = 0 the result is m0 and at s = 1 it is m1.
template <class T> T HermiteInterpolateDerived(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    const float dp0 = 6.0f * s2 - 6.0f * s;
    const float dm0 = 3.0f * s2 - 4.0f * s + 1.0f;
    const float dm1 = 3.0f * s2 - 2.0f * s;
    const float dp1 = 6.0f * s - 6.0f * s2;
    T result;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        Traits<T>::Get(result, i) = dp0 * Traits<T>::Get(p0, i) + dm0 * Traits<T>::Get(m0, i) +
                                    dm1 * Traits<T>::Get(m1, i) + dp1 * Traits<T>::Get(p1, i);
    return result;
}

// An end key takes the slope of its single segment and ignores the bias. An inner key blends both
// sides: bias 0 averages them, 1 uses only the segment before, -1 only the one after. Values 0, 1,
// 4 at times 0, 1, 2 have segment slopes 1 and 3, so the middle key gets 2 at bias 0.
template <class T> void RecalculateSplineSlopeT(AnimationCurveTpl<T>& curve, int index, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    auto& keys = curve.GetKeys();
    T slope;
    if (index == 0)
        slope = Scaled(Difference(keys[1].value, keys[0].value), 1.0f / (keys[1].time - keys[0].time));
    else if (index == n - 1)
        slope = Scaled(Difference(keys[index].value, keys[index - 1].value),
                       1.0f / (keys[index].time - keys[index - 1].time));
    else
    {
        const T s1 = SafeDeltaDivide(Difference(keys[index].value, keys[index - 1].value),
                                     keys[index].time - keys[index - 1].time);
        const T s2 = SafeDeltaDivide(Difference(keys[index + 1].value, keys[index].value),
                                     keys[index + 1].time - keys[index].time);
        slope = Sum(Scaled(s1, (bias + 1.0f) * 0.5f), Scaled(s2, (1.0f - bias) * 0.5f));
    }
    SetBothSlopes(keys[index], slope);
    curve.InvalidateCache();
}

void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias)
{
    RecalculateSplineSlopeT(curve, index, bias);
}

template <class T> void RecalculateSplineSlopeLoop(AnimationCurveTpl<T>& curve, int index, float bias)
{
    const int n = curve.GetKeyCount();
    if (n < 2 || index < 0 || index >= n)
        return;
    auto& keys = curve.GetKeys();
    // The first and last key stand for the same point of the loop, so an end key's missing
    // neighbour is the one beyond its twin: with five keys, key 0 looks back to key 3 and key 4
    // looks ahead to key 1.
    const int previous = index == 0 ? n - 2 : index - 1;
    const int next = index == n - 1 ? 1 : index + 1;
    const T s1 = SafeDeltaDivide(Difference(keys[index].value, keys[previous].value),
                                 keys[index].time - keys[previous].time);
    const T s2 =
        SafeDeltaDivide(Difference(keys[next].value, keys[index].value), keys[next].time - keys[index].time);
    SetBothSlopes(keys[index], Sum(Scaled(s1, (bias + 1.0f) * 0.5f), Scaled(s2, (1.0f - bias) * 0.5f)));
    curve.InvalidateCache();
}

int AddKeySmoothTangents(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(AnimationCurve::Keyframe(time, value));
    if (index == -1)
        return -1;
    // The new key also changes a segment of each neighbour, so their slopes are redone as well;
    // keys further away do not depend on it.
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (index + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}

// Removes the key and adds it again, so the returned index can differ from the one passed in.
// Removal comes first, or the key could be found too close to itself.
int MoveCurveKey(AnimationCurve& curve, int index, AnimationCurve::Keyframe key)
{
    if (index < 0 || index >= curve.GetKeyCount())
        return -1;
    const float oldTime = curve.GetKey(index).time;
    curve.RemoveKeys(index, index + 1);
    const int n = curve.GetKeyCount();
    if (n > 0)
    {
        const int found = curve.FindIndex(key.time);
        auto near = [&](int i)
        { return std::fabs(key.time - curve.GetKey(std::clamp(i, 0, n - 1)).time) < kMoveTolerance; };
        // The search may return -1 for a time outside the keys, so indices are clamped and the
        // last key is tested separately. With other keys at 0 and 2, moving a key from 1 to
        // 2.000001 leaves it at 1, but its new value and slopes are kept.
        if (near(found - 1) || near(found) || near(found + 1) || near(n - 1))
            key.time = oldTime;
    }
    return curve.AddKey(key);
}

template <class T> void AddLoopingFrame(AnimationCurveTpl<T>& curve, int frame, float sampleRate)
{
    if (curve.GetKeyCount() < 2)
        return;
    KeyframeTpl<T> key = curve.GetKey(0);
    // The frame should lie after the existing keys: the last line below expects this copy of the
    // first key to be the final one.
    key.time = FrameToTime(frame, sampleRate);
    key.inSlope = key.outSlope;
    curve.AddKey(key);
    RecalculateSplineSlopeLoop(curve, 0, 0.0f);
    RecalculateSplineSlopeLoop(curve, curve.GetKeyCount() - 1, 0.0f);
}

template <class T>
KeyframeTpl<T> CalculateInbetweenKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t)
{
    const float dx = rhs.time - lhs.time;
    const float s = (t - lhs.time) / dx;
    KeyframeTpl<T> result;
    // The small tolerance lets a time that misses an end key only by rounding still be
    // interpolated. Further out, the nearer key's value is held with zero slopes.
    if (s < -0.00001f || s > 1.00001f)
    {
        result = s < 0.0f ? lhs : rhs;
        result.time = t;
        result.inSlope = Zero<T>();
        result.outSlope = Zero<T>();
        return result;
    }
    T m0;
    T m1;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
    {
        // Key slopes are per second; multiplying by the segment length turns them into the
        // tangents per unit of s that the Hermite functions take.
        Traits<T>::Get(m0, i) = dx * Traits<T>::Get(lhs.outSlope, i);
        Traits<T>::Get(m1, i) = dx * Traits<T>::Get(rhs.inSlope, i);
    }
    T slope;
    if (dx > kTinySegment)
        slope = Scaled(HermiteInterpolateDerived(s, lhs.value, m0, m1, rhs.value), 1.0f / dx);
    else
        for (int i = 0; i < Traits<T>::kComponents; ++i)
            Traits<T>::Get(slope, i) = kTinySegmentSlope;
    // Runs before the slope is stored, so a change made for a stepped segment reaches both slopes
    // of the new key.
    HandleSteppedTangent(lhs, rhs, slope);
    result.time = t;
    SetBothSlopes(result, slope);
    result.value = HermiteInterpolate(s, lhs.value, m0, m1, rhs.value);
    HandleSteppedCurve(lhs, rhs, result.value);
    return result;
}

template <class T> KeyframeTpl<T> CalculateInbetweenKey(const AnimationCurveTpl<T>& curve, float t)
{
    const int i = curve.FindIndex(t);
    if (i < 0)
    {
        // Only a time inside the key range has a segment; elsewhere the nearer end key stands.
        KeyframeTpl<T> key =
            curve.GetKeyCount() == 0
                ? KeyframeTpl<T>()
                : (t <= curve.GetRange().first ? curve.GetKey(0) : curve.GetKey(curve.GetKeyCount() - 1));
        // Unlike the two-key overload outside its segment, this keeps the end key's own slopes.
        key.time = t;
        return key;
    }
    return CalculateInbetweenKey(curve.GetKey(i), curve.GetKey(i + 1), t);
}

// Keeps the part between two frames and moves it so that firstFrame becomes time 0. When it
// returns false the curve has been emptied, also if it held a single key.
template <class T>
bool ClipAnimationCurve(AnimationCurveTpl<T>& curve, int firstFrame, int lastFrame, float sampleRate)
{
    typename AnimationCurveTpl<T>::KeyframeContainer clipped;
    const int n = curve.GetKeyCount();
    if (n < 2)
    {
        curve.Swap(clipped);
        return false;
    }
    const float rf = RoundHalfUp(curve.GetKey(0).time * sampleRate);
    const float rl = RoundHalfUp(curve.GetKey(n - 1).time * sampleRate);
    const float firstF = static_cast<float>(firstFrame);
    const float lastF = static_cast<float>(lastFrame);
    // Both bounds are clamped to the frames the keys cover: with keys on frames 0 to 30, a request
    // for 10 to 50 gives 10 to 30. A request wholly on one side collapses to a single frame and is
    // rejected below.
    const float begin = rf > firstF ? rf : std::min(rl, firstF);
    const float end = rf > lastF ? rf : std::min(rl, lastF);
    if (begin == end)
    {
        curve.Swap(clipped);
        return false;
    }
    const int beginFrame = static_cast<int>(begin);
    const int endFrame = static_cast<int>(end);
    const int a = curve.FindFirstFrame(beginFrame, sampleRate);
    const int b = curve.FindLastFrame(endFrame, sampleRate);
    // Keys stay strictly increasing in time: a key that would not follow the one before is dropped.
    auto append = [&](const KeyframeTpl<T>& key)
    {
        // This also drops the second copy when both cuts yield a key at the same time.
        if (clipped.empty() || clipped.back().time < key.time)
            clipped.push_back(key);
    };
    auto atFrame = [&](int index, int frame, bool mayReplace)
    {
        const KeyframeTpl<T>& key = curve.GetKey(index);
        // A key already on the cut frame is kept with its separate in and out slopes. Otherwise a
        // key is interpolated there, provided a segment exists at that time.
        if (mayReplace && RoundHalfUp(key.time * sampleRate) != static_cast<float>(frame) &&
            curve.FindIndex(FrameToTime(frame, sampleRate)) != -1)
            return CalculateInbetweenKey(curve, FrameToTime(frame, sampleRate));
        return key;
    };
    if (a != -1)
        append(atFrame(a, beginFrame, a > 0));
    if (a != -1 && b != -1 && a < b)
        for (int i = a + 1; i < b; ++i)
            append(curve.GetKey(i));
    if (b != -1)
        append(atFrame(b, endFrame, true));
    // Shifts by the requested frame, not the clamped one, so a curve that starts late keeps its
    // delay: cutting from frame 10 leaves a first key on frame 20 at frame 10.
    const float shift = FrameToTime(firstFrame, sampleRate);
    for (KeyframeTpl<T>& key : clipped)
        key.time -= shift;
    curve.Swap(clipped);
    return true;
}

template <class T> void CombineCurve(const AnimationCurve& source, int component, AnimationCurveTpl<T>& curve)
{
    if (component < 0 || component >= Traits<T>::kComponents)
        return;
    // Component 0 alone decides the infinity modes of the combined curve.
    if (component == 0)
    {
        curve.SetPreInfinity(source.GetPreInfinity());
        curve.SetPostInfinity(source.GetPostInfinity());
    }
    auto& keys = curve.GetKeys();
    if (keys.empty())
    {
        for (const AnimationCurve::Keyframe& s : source.GetKeys())
        {
            KeyframeTpl<T> key;
            key.time = s.time;
            Traits<T>::Get(key.value, component) = s.value;
            Traits<T>::Get(key.inSlope, component) = s.inSlope;
            Traits<T>::Get(key.outSlope, component) = s.outSlope;
            keys.push_back(key);
        }
        curve.InvalidateCache();
        return;
    }

    // A key at every source key time first.
    int hint = 0;
    // Inserted keys are interpolated from the target, so the components already there keep their
    // values at those times while the source gains a key to write into.
    for (const AnimationCurve::Keyframe& s : source.GetKeys())
    {
        const float t = s.time;
        if (curve.GetKeyCount() == 1)
        {
            // A single key spans no segment to interpolate, so its value is repeated at the new
            // time.
            KeyframeTpl<T> copy = curve.GetKey(0);
            copy.time = t;
            curve.AddKey(copy);
            continue;
        }
        const int i = FindIndexFromHint(curve, hint, t);
        if (std::fabs(t - curve.GetKey(i).time) <= kCombineTolerance ||
            std::fabs(t - curve.GetKey(i + 1).time) <= kCombineTolerance)
            continue;
        curve.AddKey(CalculateInbetweenKey(curve.GetKey(i), curve.GetKey(i + 1), t));
        // An insertion shifts later indices, so the old position is dropped.
        hint = 0;
    }

    // Then the source's value and slopes at every key.
    int sourceHint = 0;
    const int sourceCount = source.GetKeyCount();
    for (KeyframeTpl<T>& key : curve.GetKeys())
    {
        AnimationCurve::Keyframe from;
        // A source with one key is a constant with flat slopes; an empty one writes zeros.
        if (sourceCount < 2)
        {
            from.value = sourceCount == 1 ? source.GetKey(0).value : 0.0f;
            from.inSlope = from.outSlope = 0.0f;
        }
        else
        {
            const int i = FindIndexFromHint(source, sourceHint, key.time);
            // Matching keys are copied rather than interpolated, since an interpolated key has one
            // slope for both sides and would lose a corner.
            if (std::fabs(key.time - source.GetKey(i).time) <= kCombineTolerance)
                from = source.GetKey(i);
            else if (std::fabs(key.time - source.GetKey(i + 1).time) <= kCombineTolerance)
                from = source.GetKey(i + 1);
            else
                from = CalculateInbetweenKey(source.GetKey(i), source.GetKey(i + 1), key.time);
        }
        Traits<T>::Get(key.value, component) = from.value;
        Traits<T>::Get(key.inSlope, component) = from.inSlope;
        Traits<T>::Get(key.outSlope, component) = from.outSlope;
    }
    curve.InvalidateCache();
}

void EnsureQuaternionContinuityAndRecalculateSlope(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    auto& keys = curve.GetKeys();
    // A quaternion and its negative are the same rotation, but interpolating between opposite
    // signs takes a detour. Starting from the last key also lines the first key up with the end: w
    // values 1 and -1 both become -1.
    Quaternionf previous = keys[n - 1].value;
    for (int i = 0; i < n; ++i)
    {
        if (Dot4(keys[i].value, previous) < 0.0f)
            keys[i].value = Scaled(keys[i].value, -1.0f);
        previous = keys[i].value;
    }
    // A separate pass, because a slope reads both neighbours and their signs must be settled
    // first.
    for (int i = 0; i < n; ++i)
        RecalculateSplineSlopeT(curve, i, 0.0f);
    curve.InvalidateCache();
}

void EnsureQuaternionContinuityLoopFrame(AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    if (n < 2)
        return;
    auto& keys = curve.GetKeys();
    // Only the last key may flip; its slopes still carry the old sign until they are recalculated
    // below.
    if (Dot4(keys[n - 1].value, keys[n - 2].value) < 0.0f)
        keys[n - 1].value = Scaled(keys[n - 1].value, -1.0f);
    RecalculateSplineSlopeLoop(curve, n - 1, 0.0f);
}

// The template bodies are defined in this source file, so a further value type needs an
// instantiation here before other files can link against it.
#define QUELT_INSTANTIATE_CURVE_UTILITY(T)                                                                   \
    template T SafeDeltaDivide<T>(const T&, float);                                                          \
    template T HermiteInterpolateDerived<T>(float, const T&, const T&, const T&, const T&);                  \
    template void RecalculateSplineSlopeLoop<T>(AnimationCurveTpl<T>&, int, float);                          \
    template void AddLoopingFrame<T>(AnimationCurveTpl<T>&, int, float);                                     \
    template bool ClipAnimationCurve<T>(AnimationCurveTpl<T>&, int, int, float);                             \
    template KeyframeTpl<T> CalculateInbetweenKey<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, float);   \
    template KeyframeTpl<T> CalculateInbetweenKey<T>(const AnimationCurveTpl<T>&, float);

QUELT_INSTANTIATE_CURVE_UTILITY(float)
QUELT_INSTANTIATE_CURVE_UTILITY(Vector3f)
QUELT_INSTANTIATE_CURVE_UTILITY(Quaternionf)
template void RecalculateSplineSlopeT<float>(AnimationCurve&, int, float);
template void RecalculateSplineSlopeT<Quaternionf>(AnimationCurveQuat&, int, float);
// Combining is instantiated only for the two multi-component types.
template void CombineCurve<Vector3f>(const AnimationCurve&, int, AnimationCurveVec3&);
template void CombineCurve<Quaternionf>(const AnimationCurve&, int, AnimationCurveQuat&);
#undef QUELT_INSTANTIATE_CURVE_UTILITY
