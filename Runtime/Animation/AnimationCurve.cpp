// Runtime/Animation/AnimationCurve.cpp
#include "Runtime/Animation/AnimationCurve.h"

#include <algorithm>
#include <type_traits>

namespace
{
// Samples keyframed curves of floats, vectors or quaternions as piecewise cubics. Evaluate answers
// from m_Cache while the time lies in [time, timeEnd); otherwise it finds the segment, wraps times
// outside the keys by the pre or post code, and refills the cache. EvaluateClamp keeps a cache of
// its own and ignores those codes, while EvaluateWithoutCache interpolates directly and uses
// m_Cache only as a search hint. The const samplers write these caches, so one curve can't be
// sampled from two threads at once. Keys must be sorted by time, and key edits must invalidate the
// caches.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Segments shorter than this are computed as this long, so a cubic never divides by zero.
constexpr float kMinimumSegmentLength = 0.0001f;
// The constant region before the first key reaches this far back from the time that missed it.
constexpr float kPreRegionLength = 1000.0f;

template <class T> using Traits = CurveValueTraits<T>;

// A quaternion steps all four components together; the other types step per component.
template <class T> constexpr bool kStepsWhole = std::is_same_v<T, Quaternionf>;

// An infinite slope on either side of the segment is enough to mark a step. Only positive infinity
// counts.
template <class T> bool ComponentSteps(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, int i)
{
    return Traits<T>::Get(lhs.outSlope, i) == kInfinity || Traits<T>::Get(rhs.inSlope, i) == kInfinity;
}

// Number of keys whose time is <= t.
template <class T> int CountKeysAtOrBefore(const std::vector<KeyframeTpl<T>>& keys, float t)
{
    // Binary search in which the keys before `first` are known to be at or before t. For times 0,
    // 1, 2 and t = 1, the middle key passes, first becomes 2, key 2 fails, and the result is 2.
    int first = 0;
    int count = static_cast<int>(keys.size());
    while (count > 0)
    {
        const int half = count / 2;
        const int mid = first + half;
        if (t >= keys[static_cast<size_t>(mid)].time)
        {
            first = mid + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return first;
}

template <class T> int LowerBoundIndex(const std::vector<KeyframeTpl<T>>& keys, float t)
{
    // The comparator takes two keyframes, so the time is wrapped in one. On an exact hit this
    // gives the key itself: index 1 for times 0, 1, 2 and t = 1, where CountKeysAtOrBefore gives
    // 2.
    KeyframeTpl<T> probe;
    probe.time = t;
    return static_cast<int>(std::lower_bound(keys.begin(), keys.end(), probe, KeyframeCompare<T>()) -
                            keys.begin());
}

float RoundHalfUp(float x)
{
    // Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(x + 0.5f);
}

// Turns stepping components into the constant left value. It has to run after the cubic was
// computed, since infinite slopes leave infinities or NaN in the coefficients it overwrites.
template <class T> void SetupStepped(T* coeff, const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    const int n = Traits<T>::kComponents;
    // For a quaternion, one stepping component holds all four, so that old and interpolated
    // components are never mixed in one rotation.
    const bool whole = kStepsWhole<T> && IsSteppedSegment(lhs, rhs);
    for (int i = 0; i < n; ++i)
    {
        if (!whole && !ComponentSteps(lhs, rhs, i))
            continue;
        Traits<T>::Get(coeff[0], i) = 0.0f;
        Traits<T>::Get(coeff[1], i) = 0.0f;
        Traits<T>::Get(coeff[2], i) = 0.0f;
        Traits<T>::Get(coeff[3], i) = Traits<T>::Get(lhs.value, i);
    }
}
} // namespace

int ToInternalInfinity(AnimationWrapMode wrapMode)
{
    if (wrapMode == kWrapLoop)
        return kInternalRepeat;
    if (wrapMode == kWrapPingPong)
        return kInternalPingPong;
    // Every other mode clamps, so kWrapOnce is stored as a clamp and FromInternalInfinity reads it
    // back as kWrapClampForever.
    return kInternalClamp;
}

AnimationWrapMode FromInternalInfinity(int code)
{
    if (code == kInternalRepeat)
        return kWrapLoop;
    if (code == kInternalPingPong)
        return kWrapPingPong;
    return kWrapClampForever;
}

float Repeat(float t, float length)
{
    // An empty range wraps every time to its start.
    if (length == 0.0f)
        return 0.0f;
    // floor rather than truncation makes negative times wrap forward: for t = -0.5 and length 2,
    // floor(-0.25) is -1 and the result is 1.5.
    return t - std::floor(t / length) * length;
}

float PingPong(float t, float length)
{
    // Folds a repeat of twice the length around its middle. For t = 3 and length 2, Repeat(3, 4)
    // is 3, its distance from 2 is 1, and the result is 1, on the way back.
    return length - std::fabs(Repeat(t, 2.0f * length) - length);
}

// Cubic Hermite blend for s from 0 to 1. m0 and m1 must already be multiplied by the segment
// length. At s = 0 only h00 is 1 and at s = 1 only h01 is, so the end values are met; halfway the
// weights are 0.5 for both values and 0.125 and -0.125 for the tangents.
template <class T> T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1)
{
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = 3.0f * s2 - 2.0f * s3;
    const float h11 = s3 - s2;
    T result;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        Traits<T>::Get(result, i) = h10 * Traits<T>::Get(m0, i) + h00 * Traits<T>::Get(p0, i) +
                                    h11 * Traits<T>::Get(m1, i) + h01 * Traits<T>::Get(p1, i);
    return result;
}

template <class T> bool IsSteppedSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs)
{
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (ComponentSteps(lhs, rhs, i))
            return true;
    return false;
}

// Repairs a value already interpolated across a step, where the infinite slopes have spoiled the
// arithmetic. Quaternions are replaced whole, other types only in the components that step.
template <class T> void HandleSteppedCurve(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value)
{
    if (kStepsWhole<T>)
    {
        if (IsSteppedSegment(lhs, rhs))
            value = lhs.value;
        return;
    }
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (ComponentSteps(lhs, rhs, i))
            Traits<T>::Get(value, i) = Traits<T>::Get(lhs.value, i);
}

// Marks stepping components with an infinite slope, the same sign ComponentSteps reads. Unlike the
// value version it works per component for quaternions too.
template <class T> void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& slope)
{
    for (int i = 0; i < Traits<T>::kComponents; ++i)
        if (ComponentSteps(lhs, rhs, i))
            Traits<T>::Get(slope, i) = kInfinity;
}

template <class T> T EvaluateCache(const typename AnimationCurveTpl<T>::Cache& cache, float time)
{
    // The cubic is expressed relative to the segment's start, so at x = 0 the result is exactly
    // the left key's value d.
    const float x = time - cache.time;
    T result;
    for (int i = 0; i < Traits<T>::kComponents; ++i)
    {
        const float a = Traits<T>::Get(cache.coeff[0], i);
        const float b = Traits<T>::Get(cache.coeff[1], i);
        const float c = Traits<T>::Get(cache.coeff[2], i);
        const float d = Traits<T>::Get(cache.coeff[3], i);
        Traits<T>::Get(result, i) = ((a * x + b) * x + c) * x + d;
    }
    return result;
}

// ---- AnimationCurveTpl ----------------------------------------------------------------------

template <class T> void AnimationCurveTpl<T>::SetPreInfinity(AnimationWrapMode wrapMode)
{
    m_PreInfinity = ToInternalInfinity(wrapMode);
    // The cache may hold a clamped or repeated stretch made under the old rule.
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::SetPostInfinity(AnimationWrapMode wrapMode)
{
    m_PostInfinity = ToInternalInfinity(wrapMode);
    InvalidateCache();
}

template <class T> std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // The inverted range drops out of a caller's min and max, and makes FindIndex reject every
    // time.
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve.front().time, m_Curve.back().time};
}

// Inserts in time order and returns the new index. A key at an occupied time is refused with -1
// and the existing one stays unchanged.
template <class T> int AnimationCurveTpl<T>::AddKey(const Keyframe& key)
{
    InvalidateCache();
    auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), key, KeyframeCompare<T>());
    if (it != m_Curve.end() && it->time == key.time)
        return -1;
    it = m_Curve.insert(it, key);
    return static_cast<int>(it - m_Curve.begin());
}

template <class T> void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    InvalidateCache();
    const int n = GetKeyCount();
    // The range is half open and clamped: on three keys, (-2, 100) becomes (0, 3) and removes them
    // all, while an empty or reversed range removes nothing.
    first = std::clamp(first, 0, n);
    last = std::clamp(last, 0, n);
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
}

template <class T> void AnimationCurveTpl<T>::Swap(KeyframeContainer& keys)
{
    // The caller receives the old keys. The new ones are neither checked nor sorted here, so
    // unsorted keys need a call to Sort before sampling.
    m_Curve.swap(keys);
    InvalidateCache();
}

template <class T> void AnimationCurveTpl<T>::Sort()
{
    // Stable, so keys with equal times keep their relative order.
    std::stable_sort(m_Curve.begin(), m_Curve.end(), KeyframeCompare<T>());
    InvalidateCache();
}

template <class T> int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const std::pair<float, float> range = GetRange();
    // Only times strictly between the first and last key have a segment here. NaN is tested
    // separately because it fails both comparisons. Passing this check also implies at least two
    // keys, which the clamp below needs.
    if (std::isnan(time) || time <= range.first || time >= range.second)
        return -1;
    const int n = GetKeyCount();
    return std::clamp(LowerBoundIndex(m_Curve, time) - 1, 0, n - 2);
}

template <class T> int AnimationCurveTpl<T>::FindIndex(const Cache& cache, float time) const
{
    const int n = GetKeyCount();
    const int h = cache.index;
    time = SaneTime(time);
    // The cached index is only a hint. It is checked against the current key count, and the
    // nearest three segments on the proper side are tried before the full search.
    if (h >= 0 && h < n)
    {
        if (time > m_Curve[h].time && h + 3 < n)
        {
            for (int i = 0; i < 3; ++i)
                if (time < m_Curve[h + i + 1].time)
                    return h + i;
        }
        else if (time <= m_Curve[h].time && h >= 3)
        {
            for (int j = 1; j <= 3; ++j)
                if (time > m_Curve[h - j].time)
                    return h - j;
        }
    }
    // Unlike the overload without a cache, times outside the keys go to the first or last segment
    // instead of giving -1. A single key gives 0.
    return std::max(0, std::min(LowerBoundIndex(m_Curve, time) - 1, n - 2));
}

// Finds the last key at or before t and the key after it. For times 0, 1, 2: t = 1 gives the pair
// (1, 2), and t = 2 gives (2, 2), as nothing follows the last key. Playback mostly moves a little
// at a time, so up to three segments around the cached one are tried first.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = GetKeyCount();
    const int h = cache.index;
    t = SaneTime(t);
    if (h >= 0 && h < n)
    {
        if (m_Curve[h].time < t)
        {
            for (int i = 0; i < 3; ++i)
            {
                const int k = h + i;
                if (k + 1 >= n)
                    continue;
                if (t < m_Curve[k + 1].time)
                {
                    lhs = k;
                    rhs = k + 1;
                    return;
                }
            }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
            {
                const int k = h - i;
                if (k < 0)
                    continue;
                if (t >= m_Curve[k].time)
                {
                    lhs = k;
                    rhs = std::min(k + 1, n - 1);
                    return;
                }
            }
        }
    }
    // For t = 1 in times 0, 1, 2, u is 2, which gives lhs 1 and rhs 2.
    const int u = CountKeysAtOrBefore(m_Curve, t);
    // A time before the first key (only a caller's own time can be) samples the first key.
    lhs = std::max(u - 1, 0);
    rhs = std::max(std::min(u, n - 1), 0);
}

// Converts a Hermite segment into cubic coefficients. Keys (0, 0) and (2, 4) with flat slopes have
// dx 2, dy 4 and inv 0.25, giving a = -1, b = 3, c = 0, d = 0; at x = 2 this is -8 + 12 = 4.
// timeOffset moves the cached window without changing the shape.
template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhsIndex, int rhsIndex,
                                              float timeOffset) const
{
    const Keyframe& lhs = m_Curve[lhsIndex];
    const Keyframe& rhs = m_Curve[rhsIndex];
    cache.index = lhsIndex;
    cache.time = lhs.time + timeOffset;
    // When both indices name the same key the window is empty, so the cache can't serve later
    // times and the next call searches again.
    cache.timeEnd = rhs.time + timeOffset;
    const float dx = std::max(rhs.time - lhs.time, kMinimumSegmentLength);
    const float inv = 1.0f / (dx * dx);
    for (int i = 0; i < Traits<T>::kComponents; ++i)
    {
        const float dy = Traits<T>::Get(rhs.value, i) - Traits<T>::Get(lhs.value, i);
        const float outSlope = Traits<T>::Get(lhs.outSlope, i);
        const float m1 = dx * outSlope;
        const float m2 = dx * Traits<T>::Get(rhs.inSlope, i);
        Traits<T>::Get(cache.coeff[0], i) = ((m1 + m2 - dy - dy) * inv) / dx;
        Traits<T>::Get(cache.coeff[1], i) = (dy + dy + dy - m1 - m1 - m2) * inv;
        Traits<T>::Get(cache.coeff[2], i) = outSlope;
        Traits<T>::Get(cache.coeff[3], i) = Traits<T>::Get(lhs.value, i);
    }
    SetupStepped(cache.coeff, lhs, rhs);
}

// Fills the cache with a flat stretch, so that repeated samples outside the keys take the same
// fast path as those inside.
template <class T>
void AnimationCurveTpl<T>::SetConstant(Cache& cache, int index, float time, float timeEnd, const T& value)
{
    cache.index = index;
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.coeff[0] = Zero<T>();
    cache.coeff[1] = Zero<T>();
    cache.coeff[2] = Zero<T>();
    cache.coeff[3] = value;
}

template <class T> T AnimationCurveTpl<T>::EvaluateClamp(float time) const
{
    time = SaneTime(time);
    // A separate cache is needed because outside the keys the same time may have another value
    // under the wrap codes that Evaluate follows.
    Cache& cache = m_ClampCache;
    if (cache.time <= time && time < cache.timeEnd)
        return EvaluateCache<T>(cache, time);
    const int n = GetKeyCount();
    if (n == 0)
        return Zero<T>();
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    // Exactly at the last key the segment branch runs, with both indices on that key and x = 0,
    // which yields its value.
    if (time > last)
        SetConstant(cache, n - 1, last, kInfinity, m_Curve[n - 1].value);
    else if (time < first)
        SetConstant(cache, 0, time - kPreRegionLength, first, m_Curve[0].value);
    else
    {
        int lhs = 0;
        int rhs = 0;
        FindIndexForSampling(cache, time, lhs, rhs);
        CalculateCacheData(cache, lhs, rhs, 0.0f);
    }
    return EvaluateCache<T>(cache, time);
}

template <class T> T AnimationCurveTpl<T>::Evaluate(float time) const
{
    time = SaneTime(time);
    if (m_Cache.time <= time && time < m_Cache.timeEnd)
        return EvaluateCache<T>(m_Cache, time);
    const int n = GetKeyCount();
    // A curve with fewer than two keys has no segment to cache: one key is constant everywhere and
    // none gives zero.
    if (n < 2)
        return n == 1 ? m_Curve[0].value : Zero<T>();
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    // The last key's own time already belongs to the region after the curve. On a repeating curve
    // from 0 to 2, time 2 wraps to 0 and gives the first key's value.
    if (time >= last)
        return EvaluateWrapped(time, m_PostInfinity, first, last);
    if (time < first)
        return EvaluateWrapped(time, m_PreInfinity, first, last);
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_Cache, time, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
    return EvaluateCache<T>(m_Cache, time);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWrapped(float time, int code, float first, float last) const
{
    if (code == kInternalRepeat)
    {
        // For keys at 0 and 2 and time 5, wrapped is 1 and the offset 4, so the cached window is
        // [4, 6) and x is 5 - 4 = 1.
        const float wrapped = first + Repeat(time - first, last - first);
        int lhs = 0;
        int rhs = 0;
        FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
        // The offset lets the cache serve the unwrapped times of the same pass.
        CalculateCacheData(m_Cache, lhs, rhs, time - wrapped);
        return EvaluateCache<T>(m_Cache, time);
    }
    // Every second pass runs backwards, which a forward cubic shifted by an offset can't
    // represent, so nothing is cached.
    if (code == kInternalPingPong)
        return EvaluateWithoutCache(time);
    // Clamp, and any code a file may carry that names no wrap rule.
    const int n = GetKeyCount();
    if (time >= last)
        SetConstant(m_Cache, n - 1, last, kInfinity, m_Curve[n - 1].value);
    else
        SetConstant(m_Cache, 0, time - kPreRegionLength, first, m_Curve[0].value);
    return EvaluateCache<T>(m_Cache, time);
}

template <class T> float AnimationCurveTpl<T>::WrapTime(float time) const
{
    time = SaneTime(time);
    const std::pair<float, float> range = GetRange();
    const float first = range.first;
    const float last = range.second;
    int code;
    float bound;
    // Both comparisons are strict, so the first and last key times are returned as they are under
    // every code. The curve must have keys, since the range of an empty one is inverted and
    // infinite.
    if (time < first)
    {
        code = m_PreInfinity;
        bound = first;
    }
    else if (time > last)
    {
        code = m_PostInfinity;
        bound = last;
    }
    else
        return time;
    if (code == kInternalRepeat)
        return first + Repeat(time - first, last - first);
    if (code == kInternalPingPong)
        return first + PingPong(time - first, last - first);
    return bound;
}

template <class T> T AnimationCurveTpl<T>::EvaluateWithoutCache(float time) const
{
    const int n = GetKeyCount();
    if (n < 2)
        return n == 1 ? m_Curve[0].value : Zero<T>();
    const float wrapped = WrapTime(time);
    int lhsIndex = 0;
    int rhsIndex = 0;
    // Reads m_Cache.index as a starting point but writes nothing to the cache.
    FindIndexForSampling(m_Cache, wrapped, lhsIndex, rhsIndex);
    const Keyframe& lhs = m_Curve[lhsIndex];
    const Keyframe& rhs = m_Curve[rhsIndex];
    const float dx = rhs.time - lhs.time;
    float s = 0.0f;
    T m0 = Zero<T>();
    T m1 = Zero<T>();
    // Both indices name the same key at the end of the curve. Leaving s and the tangents at zero
    // then gives that key's value without dividing by zero.
    if (dx != 0.0f)
    {
        s = (wrapped - lhs.time) / dx;
        for (int i = 0; i < Traits<T>::kComponents; ++i)
        {
            Traits<T>::Get(m0, i) = dx * Traits<T>::Get(lhs.outSlope, i);
            Traits<T>::Get(m1, i) = dx * Traits<T>::Get(rhs.inSlope, i);
        }
    }
    T value = HermiteInterpolate(s, lhs.value, m0, m1, rhs.value);
    // Has to follow the interpolation: infinite slopes make the tangents infinite, and the blend
    // of them is no usable number.
    HandleSteppedCurve(lhs, rhs, value);
    return value;
}

template <class T> int AnimationCurveTpl<T>::FindFirstFrame(int frame, float sampleRate) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return -1;
    const float frameF = static_cast<float>(frame);
    const int i = LowerBoundIndex(m_Curve, FrameToTime(frame, sampleRate));
    // All keys lie before the frame's time, yet the last may still round to it: a key at 0.499 s
    // and 60 frames per second is 29.94, which counts as frame 30.
    if (i >= n)
        return RoundHalfUp(m_Curve[n - 1].time * sampleRate) >= frameF ? n - 1 : -1;
    if (RoundHalfUp(m_Curve[i].time * sampleRate) >= frameF)
        return i;
    const int before = std::max(i - 1, 0);
    return RoundHalfUp(m_Curve[before].time * sampleRate) >= frameF ? before : -1;
}

// Finds the last key at or before a frame, comparing rounded frame numbers, or -1 if there is
// none. With keys at 0 s and 1 s, 60 frames per second and frame 30, the search lands on the
// second key; its frame 60 is too late, so index 0 is returned.
template <class T> int AnimationCurveTpl<T>::FindLastFrame(int frame, float sampleRate) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return -1;
    const float frameF = static_cast<float>(frame);
    const int i = LowerBoundIndex(m_Curve, FrameToTime(frame, sampleRate));
    if (i >= n)
        return RoundHalfUp(m_Curve[n - 1].time * sampleRate) <= frameF ? n - 1 : -1;
    if (RoundHalfUp(m_Curve[i].time * sampleRate) <= frameF)
        return i;
    const int before = std::max(i - 1, 0);
    return RoundHalfUp(m_Curve[before].time * sampleRate) <= frameF ? before : -1;
}

// The templates are defined in this source file, so other units can link only against the types
// instantiated here. A new value type needs its own line below as well as its traits.
#define QUELT_INSTANTIATE_CURVE(T)                                                                           \
    template class AnimationCurveTpl<T>;                                                                     \
    template T HermiteInterpolate<T>(float, const T&, const T&, const T&, const T&);                         \
    template bool IsSteppedSegment<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&);                         \
    template void HandleSteppedCurve<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T&);                   \
    template void HandleSteppedTangent<T>(const KeyframeTpl<T>&, const KeyframeTpl<T>&, T&);                 \
    template T EvaluateCache<T>(const AnimationCurveTpl<T>::Cache&, float);

QUELT_INSTANTIATE_CURVE(float)
QUELT_INSTANTIATE_CURVE(Vector3f)
QUELT_INSTANTIATE_CURVE(Quaternionf)
#undef QUELT_INSTANTIATE_CURVE
