// Runtime/Filters/Misc/TrailRenderer.h
// `TrailRenderer` (class 96): a fading ribbon behind its moving game object. Each renderer update drops
// the points older than `m_Time` seconds and, when the object moved farther than `m_MinVertexDistance`
// from the newest point, records its world position; each draw builds a camera-facing strip through
// the points (LineBuilder.h), head on the object, with a five-key gradient and widths from head to
// tail. With autodestruct armed, the game object is destroyed once the trail has shown more than two
// points and dropped back to two or fewer (only while the world plays). The renderer stays in the
// update list so that points age while the object rests. Main thread only.
#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <deque>

class TrailRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(TrailRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(TrailRenderer)
public:
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructArmed = 1,
        kAutodestructArmedAndShown = 2
    };

    TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass();
    static void CleanupClass() {}

    // 5 seconds, 0.1 apart, opaque white fading to transparent white, no points; the widths stay.
    void Reset() override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const Vorlex::ChannelAssigns& channels) override;
    // The transform-changed handler: the renderer's own handling, and the object counts as moved.
    void OnTransformChanged(int changeMask);
    // The stored box: grown by recorded points between draws, recomputed tightly (plus the larger
    // width) at each draw.
    void GetWorldAABB(AABB& box) override { box = m_AABB; }
    void GetLocalAABB(AABB& box) override;

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetStartWidth() const { return m_Parameters.startWidth; }
    void SetStartWidth(float width) { m_Parameters.startWidth = width; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    void SetEndWidth(float width) { m_Parameters.endWidth = width; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    const Gradient<5>& GetColors() const { return m_Colors; }
    void SetColors(const Gradient<5>& colors) { m_Colors = colors; }
    // True arms (an armed state stays as it is), false turns it off.
    void SetAutodestruct(bool autodestruct);
    bool GetAutodestruct() const { return m_AutodestructState != kAutodestructOff; }
    int GetAutodestructState() const { return m_AutodestructState; }
    // Newest first, with their recording times.
    const std::deque<Vector3f>& GetPoints() const { return m_Points; }
    const std::deque<float>& GetTimes() const { return m_Times; }

private:
    bool m_WasMoved = false;
    LineParameters m_Parameters;
    std::deque<Vector3f> m_Points;
    std::deque<float> m_Times;
    float m_Time = 5.0f;
    float m_MinVertexDistance = 0.1f;
    Gradient<5> m_Colors;
    AABB m_AABB{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    int m_AutodestructState = kAutodestructOff;
};

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", kSimpleFieldFlag);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", kSimpleFieldFlag);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", kSimpleFieldFlag);
    transfer.Transfer(m_Colors, "m_Colors", kSimpleFieldFlag);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    bool autodestruct = GetAutodestruct();
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if (TransferIsReading(transfer))
        SetAutodestruct(autodestruct);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}
