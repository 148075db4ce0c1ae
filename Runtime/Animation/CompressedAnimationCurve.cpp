// Runtime/Animation/CompressedAnimationCurve.cpp
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include <algorithm>

// Packs a rotation curve into integer, quaternion and slope arrays and rebuilds it. Times become
// differences between truncated hundredths, measured from zero or from the earliest key if that is
// negative, because the packed integers are unsigned: keys at -0.5 and 0.25 store 0 and 75.
// Decoding first checks that the arrays agree on the key count, then sizes the keys from the
// times, and only then fills in values and slopes.
void CompressedAnimationCurve::CompressTimeKeys(const AnimationCurveQuat& curve)
{
    const int n = curve.GetKeyCount();
    float origin = 0.0f;
    for (int i = 0; i < n; ++i)
        origin = std::min(origin, curve.GetKey(i).time);
    std::vector<uint32_t> deltas(static_cast<size_t>(n));
    uint32_t previous = 0;
    for (int i = 0; i < n; ++i)
    {
        const uint32_t hundredths = static_cast<uint32_t>((curve.GetKey(i).time - origin) * 100.0f);
        // The difference is taken between truncated totals, so truncation errors do not add up.
        // Keys must be in time order, or the unsigned subtraction wraps.
        deltas[static_cast<size_t>(i)] = hundredths - previous;
        previous = hundredths;
    }
    m_Times.PackInts(deltas.data(), n);
}

void CompressedAnimationCurve::CompressQuatCurve(const std::string& path, const AnimationCurveQuat& curve)
{
    CompressTimeKeys(curve);
    const int n = curve.GetKeyCount();
    std::vector<Quaternionf> values(static_cast<size_t>(n));
    std::vector<float> slopes(static_cast<size_t>(n) * 8);
    bool sameSlopes = true;
    for (int i = 0; i < n; ++i)
    {
        const AnimationCurveQuat::Keyframe& key = curve.GetKey(i);
        values[static_cast<size_t>(i)] = key.value;
        for (int c = 0; c < 4; ++c)
        {
            slopes[static_cast<size_t>(i * 4 + c)] = key.inSlope[c];
            // Out-slopes follow the whole block of in-slopes: with two keys, component 2 of key 1
            // goes to 6 and 14.
            slopes[static_cast<size_t>(n * 4 + i * 4 + c)] = key.outSlope[c];
            sameSlopes = sameSlopes && key.inSlope[c] == key.outSlope[c];
        }
    }
    m_Values.PackQuats(values.data(), n);
    // If the in-slopes equal the out-slopes throughout, only the first half is packed; the item
    // count alone tells the decoder which layout it has.
    m_Slopes.PackFloats(slopes.data(), sameSlopes ? n * 4 : n * 8, 6, false);
    m_PreInfinity = curve.GetPreInfinityInternal();
    m_PostInfinity = curve.GetPostInfinityInternal();
    m_Path = path;
}

bool CompressedAnimationCurve::DecompressTimeKeys(AnimationCurveQuat& curve) const
{
    AnimationCurveQuat::KeyframeContainer keys;
    const bool wellFormed = m_Times.IsWellFormed();
    // A malformed record counts as zero keys, so the swap below also clears what the curve held
    // before.
    const uint32_t n = wellFormed ? m_Times.m_NumItems : 0;
    std::vector<uint32_t> deltas(n);
    if (n > 0)
        m_Times.UnpackInts(deltas.data());
    keys.resize(n);
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        // Whole hundredths are summed and scaled once per key, so the rounding of 0.01 does not
        // accumulate.
        sum += deltas[i];
        keys[i].time = static_cast<float>(sum * 0.01);
    }
    curve.Swap(keys);
    return wellFormed;
}

void CompressedAnimationCurve::DecompressQuatCurve(std::string& path, AnimationCurveQuat& curve) const
{
    // Every part must describe the same keys; a record whose parts disagree decodes to none. The check
    // comes before anything is sized: 0-bit times name up to 2^24 keys without a byte of data, while
    // the rotations hold 4 bytes a key.
    const uint32_t n = m_Times.m_NumItems;
    const bool partsAgree = m_Times.IsWellFormed() && m_Values.IsWellFormed() && m_Values.m_NumItems == n &&
                            m_Slopes.IsWellFormed() &&
                            (m_Slopes.m_NumItems == 4 * n || m_Slopes.m_NumItems == 8 * n);
    if (!partsAgree)
    {
        AnimationCurveQuat::KeyframeContainer none;
        curve.Swap(none);
    }
    else if (DecompressTimeKeys(curve) && n > 0)
    {
        AnimationCurveQuat::KeyframeContainer& keys = curve.GetKeys();
        std::vector<Quaternionf> values(n);
        m_Values.UnpackQuats(values.data());
        std::vector<float> slopes(m_Slopes.m_NumItems);
        m_Slopes.UnpackFloats(slopes.data(), 0);
        const bool separateOut = m_Slopes.m_NumItems == 8 * n;
        for (uint32_t i = 0; i < n; ++i)
        {
            keys[i].value = values[i];
            for (int c = 0; c < 4; ++c)
            {
                keys[i].inSlope[c] = slopes[i * 4 + c];
                keys[i].outSlope[c] = separateOut ? slopes[n * 4 + i * 4 + c] : slopes[i * 4 + c];
            }
        }
    }
    // Infinity modes and path are restored even when the keys were rejected.
    curve.SetPreInfinity(FromInternalInfinity(m_PreInfinity));
    curve.SetPostInfinity(FromInternalInfinity(m_PostInfinity));
    path = m_Path;
}
