// Runtime/Animation/CompressedAnimationCurve.h
// The stored form of one rotation curve of a compressed clip: key times as whole hundredths of a
// second (deltas), rotations as 32-bit packed quaternions, slopes as 6-bit packed floats (in-slopes,
// then out-slopes only when some differ). Lossy: times before 0 come back measured from the earliest
// key. Serialized as "CompressedAnimationCurve": m_Path, m_Times, m_Values, m_Slopes, m_PreInfinity,
// m_PostInfinity. A record read from a file whose parts disagree decodes to no keys.
#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Filters/Mesh/PackedVectors.h"

#include <string>

class CompressedAnimationCurve
{
public:
    // Fills the record from a curve and its path / rebuilds them from it.
    void CompressQuatCurve(const std::string& path, const AnimationCurveQuat& curve);
    void DecompressQuatCurve(std::string& path, AnimationCurveQuat& curve) const;
    void CompressTimeKeys(const AnimationCurveQuat& curve);
    // Sizes the key array and sets every key's time; false (no keys) for a malformed record.
    bool DecompressTimeKeys(AnimationCurveQuat& curve) const;

    std::string m_Path;
    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    SInt32 m_PreInfinity = kInternalClamp;
    SInt32 m_PostInfinity = kInternalClamp;

    static const char* GetTypeString() { return "CompressedAnimationCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
};
