// Runtime/Animation/AnimationClip.h
// `AnimationClip` (class 74, a NamedObject): one animation: rotation, position and scale curves of
// transforms addressed by a path below the animated object, float curves of any other animatable
// property, events sorted by time, a sample rate and a default wrap mode. The clip does no sampling;
// the Animation component binds and evaluates its curves.
//
// Users: the animation states playing a clip sit in its user list; every change (load, SetCurve,
// ClearCurves, AddRuntimeEvent, EnsureQuaternionContinuity, destruction with a null clip) is reported
// to them through the one global callback (SetDidModifyClipCallback).
//
// Serialized (version 3) after m_Name: m_Compressed (byte, aligned), m_RotationCurves,
// m_CompressedRotationCurves (exactly one of the two lists holds the rotation curves, as the flag
// says), m_PositionCurves, m_ScaleCurves, m_FloatCurves, m_SampleRate, m_WrapMode, m_Events.
// Main thread only (reading on the loading thread like every object).
#pragma once
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/LinkedList.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class AnimationState;

typedef ListNode<AnimationState> AnimationStateNode;
typedef List<AnimationStateNode> AnimationClipUsers;

class AnimationClip : public NamedObject
{
    REGISTER_DERIVED_CLASS(AnimationClip, NamedObject)
    DECLARE_OBJECT_SERIALIZE(AnimationClip)
public:
    struct QuaternionCurve
    {
        std::string path;
        AnimationCurveQuat curve;
        unsigned hash = 0; // run-time lookup hash, 0 until computed

        static const char* GetTypeString() { return "QuaternionCurve"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(path, "path");
        }
    };
    struct Vector3Curve
    {
        std::string path;
        AnimationCurveVec3 curve;
        unsigned hash = 0;

        static const char* GetTypeString() { return "Vector3Curve"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(path, "path");
        }
    };
    struct FloatCurve
    {
        std::string path;
        std::string attribute;
        SInt32 classID = 0;
        PPtr<MonoScript> script;
        AnimationCurve curve;
        unsigned hash = 0;

        static const char* GetTypeString() { return "FloatCurve"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(curve, "curve");
            transfer.Transfer(attribute, "attribute");
            transfer.Transfer(path, "path");
            transfer.Transfer(classID, "classID");
            transfer.Transfer(script, "script");
        }
    };
    typedef std::vector<QuaternionCurve> QuaternionCurves;
    typedef std::vector<Vector3Curve> Vector3Curves;
    typedef std::vector<FloatCurve> FloatCurves;
    typedef std::vector<AnimationEvent> Events;
    typedef void DidModifyClipCallback(AnimationClip* clip, AnimationClipUsers& users);

    AnimationClip(BaseAllocator* allocator, ObjectCreationMode mode);
    // Tells the users that the clip is gone, then empties and unlinks the user list.
    ~AnimationClip() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    static void SetDidModifyClipCallback(DidModifyClipCallback* callback);
    // Marks the range for recomputation and tells the users.
    void ClipWasModified();

    // (start, end), computed from the curves and events when dirty; (0, 1) for an empty clip.
    std::pair<float, float> GetRange();

    // Adds, replaces or removes (null curve) one curve; errors are logged and change nothing else.
    void SetCurve(const std::string& path, int classID, PPtr<MonoScript> script, const std::string& property,
                  const AnimationCurve* curve);
    void ClearCurves();
    // A copy goes before the events of the same time. While a state walks the events (an event
    // method is running) the event waits until the walk ends.
    void AddRuntimeEvent(const AnimationEvent& event);
    // Brackets a walk over the events: edits meanwhile wait for the outermost end.
    void BeginEventWalk() { ++m_EventWalkDepth; }
    void EndEventWalk();
    void EnsureQuaternionContinuity();

    QuaternionCurves& GetRotationCurves() { return m_RotationCurves; }
    Vector3Curves& GetPositionCurves() { return m_PositionCurves; }
    Vector3Curves& GetScaleCurves() { return m_ScaleCurves; }
    FloatCurves& GetFloatCurves() { return m_FloatCurves; }
    Events& GetEvents() { return m_Events; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    AnimationWrapMode GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(AnimationWrapMode mode) { m_WrapMode = mode; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    AnimationClipUsers& GetClipUsers() { return m_ClipUsers; }

    // The stored form of the rotation curves when compressed (writer), and back (reader).
    void CompressCurves(std::vector<CompressedAnimationCurve>& compressed);
    void DecompressCurves(std::vector<CompressedAnimationCurve>& compressed);

private:
    AnimationClipUsers m_ClipUsers;
    float m_SampleRate = 60.0f;
    bool m_Compressed = false;
    AnimationWrapMode m_WrapMode = kWrapDefault;
    QuaternionCurves m_RotationCurves;
    Vector3Curves m_PositionCurves;
    Vector3Curves m_ScaleCurves;
    FloatCurves m_FloatCurves;
    Events m_Events;
    std::pair<float, float> m_CachedRange{0.0f, 0.0f};
    int m_EventWalkDepth = 0;
    Events m_PendingEvents;
};

// Cuts every curve of the clip to the frames [first, last] (swapped when reversed), erasing curves
// that keep no keys; with addLoopFrame each curve is closed one frame after the last. The caller
// tells the users.
void ClipAnimation(AnimationClip& clip, int firstFrame, int lastFrame, bool addLoopFrame);

int RegisterClass_AnimationClip();

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_Compressed, "m_Compressed", kHintBit4);
    transfer.Align();

    // Both rotation lists are always in the stream; the flag says which one holds the curves. The
    // data builder's description reader (it reports errors) takes authored rotation curves as they
    // are: the compressed form is made when the clip is written. Rotation curves hold no references,
    // so the remap pass skips them.
    std::vector<CompressedAnimationCurve> compressed;
    constexpr bool kRemapping = std::is_same_v<TransferFunction, RemapPPtrTransfer>;
    constexpr bool kAuthoring = requires
    {
        transfer.ReportError(std::string());
    };
    if constexpr (kRemapping)
    {
    }
    else if (TransferIsReading(transfer))
    {
        QuaternionCurves plain;
        transfer.Transfer(plain, "m_RotationCurves", kHintBit0);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHintBit0);
        if (m_Compressed && !kAuthoring)
            DecompressCurves(compressed);
        else
            m_RotationCurves.swap(plain);
    }
    else if (m_Compressed)
    {
        QuaternionCurves none;
        CompressCurves(compressed);
        transfer.Transfer(none, "m_RotationCurves", kHintBit0);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHintBit0);
    }
    else
    {
        transfer.Transfer(m_RotationCurves, "m_RotationCurves", kHintBit0);
        transfer.Transfer(compressed, "m_CompressedRotationCurves", kHintBit0);
    }
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kHintBit0);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kHintBit0);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kHintBit0);
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_Events, "m_Events", kHintBit0);
}
