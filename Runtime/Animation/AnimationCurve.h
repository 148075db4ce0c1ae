// Runtime/Animation/AnimationCurve.h
// Keyframed curves: a time in seconds maps to a value by cubic Hermite interpolation between keys
// sorted by time, with a wrap rule before the first key and after the last. One template for float
// (`AnimationCurve`: clip properties, script curves, audio rolloff and filter curves), `Vector3f`
// (position and scale) and `Quaternionf` (rotation; its four components are interpolated one by one
// and the result is not normalised).
//
// Contents: key record · wrap codes · segment cache · the curve · free helpers.
//
// Slopes: +inf (exactly) on lhs.outSlope or rhs.inSlope makes the segment stepped: it holds the left
// key's value and jumps at the right key. For a quaternion any stepped component steps all four.
//
// Caches: each curve keeps one cubic per evaluation path (`Evaluate`, `EvaluateClamp`). They are
// mutable members: evaluation writes them, so one curve is never evaluated from two threads at once.
// Every key edit invalidates them.
//
// A NaN time evaluates as the first key's time (never an index below 0).
//
// Serialized as "AnimationCurve" (version 2): "m_Curve" (vector of "Keyframe": time, value, inSlope,
// outSlope), "m_PreInfinity" and "m_PostInfinity" (SInt32 internal wrap codes), all three with meta
// flag 1. The key vector may come from the file's resource image. Reading invalidates the caches.
#pragma once
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// ---- Per-type component access ---------------------------------------------------------------

template <class T> struct CurveValueTraits;
template <> struct CurveValueTraits<float>
{
    static constexpr int kComponents = 1;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
    static const char* TypeName() { return "float"; }
};
template <> struct CurveValueTraits<Vector3f>
{
    static constexpr int kComponents = 3;
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
    static const char* TypeName() { return "Vector3f"; }
};
template <> struct CurveValueTraits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
    static const char* TypeName() { return "Quaternionf"; }
};

// All components zero (for a quaternion the zero quaternion, not the identity).
template <class T> inline T Zero()
{
    T value;
    for (int i = 0; i < CurveValueTraits<T>::kComponents; ++i)
        CurveValueTraits<T>::Get(value, i) = 0.0f;
    return value;
}

// ---- Key ------------------------------------------------------------------------------------

template <class T> struct KeyframeTpl
{
    float time = 0.0f;
    T value = Zero<T>();
    // Derivatives per second arriving at and leaving the key.
    T inSlope = Zero<T>();
    T outSlope = Zero<T>();

    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue) : time(inTime), value(inValue) {}

    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

template <class T> struct KeyframeCompare
{
    bool operator()(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs) const
    {
        return lhs.time < rhs.time;
    }
};

// ---- Wrap codes -------------------------------------------------------------------------------
// Wrap codes of states, clips and curves (public numbers). Int-based: a script may set any number, which is
// kept as given.
enum AnimationWrapMode : int
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8
};

// Callers speak the public wrap modes (0 default, 1 once, 2 loop, 4 ping-pong, 8 clamp forever); a
// curve stores internal codes (0 ping-pong, 1 repeat, 2 clamp).
enum InternalWrapCode
{
    kInternalPingPong = 0,
    kInternalRepeat = 1,
    kInternalClamp = 2
};
int ToInternalInfinity(AnimationWrapMode wrapMode);
AnimationWrapMode FromInternalInfinity(int code);

// ---- Free helpers ------------------------------------------------------------------------------

float Repeat(float t, float length);
float PingPong(float t, float length);
inline float FrameToTime(int frame, float sampleRate)
{
    return static_cast<float>(frame) / sampleRate;
}

template <class T> T HermiteInterpolate(float s, const T& p0, const T& m0, const T& m1, const T& p1);
// True when lhs.outSlope or rhs.inSlope holds +inf (for a quaternion: in any component).
template <class T> bool IsSteppedSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs);
// Replaces an interpolated value by lhs.value where the segment steps.
template <class T> void HandleSteppedCurve(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& value);
// Replaces a computed slope by +inf where the segment steps (per component for every type).
template <class T> void HandleSteppedTangent(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, T& slope);

// ---- The curve --------------------------------------------------------------------------------

template <class T> class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef std::vector<Keyframe> KeyframeContainer;

    // One segment's cubic: value = ((a·x + b)·x + c)·x + d with x = t − time, valid in [time, timeEnd).
    struct Cache
    {
        int index = 0;
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = 0.0f;
        T coeff[4] = {Zero<T>(), Zero<T>(), Zero<T>(), Zero<T>()};

        void Invalidate()
        {
            index = 0;
            time = std::numeric_limits<float>::infinity();
        }
    };

    AnimationCurveTpl() = default;

    static const char* GetTypeString() { return "AnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    void SetPreInfinity(AnimationWrapMode wrapMode);
    void SetPostInfinity(AnimationWrapMode wrapMode);
    AnimationWrapMode GetPreInfinity() const { return FromInternalInfinity(m_PreInfinity); }
    AnimationWrapMode GetPostInfinity() const { return FromInternalInfinity(m_PostInfinity); }
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }

    // (first key time, last key time); (+inf, −inf) without keys.
    std::pair<float, float> GetRange() const;

    // Inserts in time order and returns the index; −1 (keys unchanged) when that exact time exists.
    int AddKey(const Keyframe& key);
    // Erases keys [first, last).
    void RemoveKeys(int first, int last);
    void Swap(KeyframeContainer& keys);
    // Stable sort of the keys by time (for keys handed in by scripts).
    void Sort();

    // Segment index for a time strictly inside the key range, −1 otherwise.
    int FindIndex(float time) const;
    // Segment index near the hint (`cache.index`), clamped to the valid segments.
    int FindIndex(const Cache& cache, float time) const;
    // The keys that bracket a time, searching from the cache's index.
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    // Held at the first and last key values outside the key range. Needs at least one key.
    T EvaluateClamp(float time) const;
    // With the wrap codes applied outside the key range; 0 without keys.
    T Evaluate(float time) const;
    // The uncached path (ping-pong).
    T EvaluateWithoutCache(float time) const;
    float WrapTime(float time) const;

    // Key indices for whole frames, −1 when none fits.
    int FindFirstFrame(int frame, float sampleRate) const;
    int FindLastFrame(int frame, float sampleRate) const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    Keyframe& GetKey(int index) { return m_Curve[static_cast<size_t>(index)]; }
    const Keyframe& GetKey(int index) const { return m_Curve[static_cast<size_t>(index)]; }
    // Editing the array directly leaves the caches to the caller (InvalidateCache).
    KeyframeContainer& GetKeys() { return m_Curve; }
    const KeyframeContainer& GetKeys() const { return m_Curve; }

    // True when every key's time is a number above the one before (what evaluation relies on; data
    // from outside is checked with it).
    bool HasStrictlyIncreasingKeys() const
    {
        for (size_t i = 0; i < m_Curve.size(); ++i)
            if (std::isnan(m_Curve[i].time) || (i > 0 && !(m_Curve[i - 1].time < m_Curve[i].time)))
                return false;
        return true;
    }

    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    // The time NaN is read as (the first key's time; 0 without keys).
    float SaneTime(float time) const
    {
        if (std::isnan(time))
            return m_Curve.empty() ? 0.0f : m_Curve[0].time;
        return time;
    }
    static void SetConstant(Cache& cache, int index, float time, float timeEnd, const T& value);
    T EvaluateWrapped(float time, int code, float first, float last) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    KeyframeContainer m_Curve;
    int m_PreInfinity = kInternalClamp;
    int m_PostInfinity = kInternalClamp;
};

template <class T> T EvaluateCache(const typename AnimationCurveTpl<T>::Cache& cache, float time);

template <class T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer)
{
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_Curve, "m_Curve", kHintBit0);
    transfer.Transfer(m_PreInfinity, "m_PreInfinity", kHintBit0);
    transfer.Transfer(m_PostInfinity, "m_PostInfinity", kHintBit0);
    if (TransferIsReading(transfer))
        InvalidateCache();
}

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;
