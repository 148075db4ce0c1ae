// Runtime/Filters/Misc/LineRenderer.h
// `LineRenderer` (class 120): draws a camera-facing ribbon through its positions, the width and colour
// running from a start value at the first position to an end value at the last. The ribbon is rebuilt
// at every draw straight into the device's dynamic buffer (LineBuilder.h), in camera space, and drawn
// as one triangle strip. Positions are world coordinates or local to the transform. The renderer is
// visible only with at least two positions. Changes of positions, widths or space mark the bounds,
// which the next renderer update announces once. Main thread only.
#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <vector>

// Builds the ribbon through `count` (at least 2) world positions into a chunk of the device's dynamic
// buffer and draws it as one strip with the view matrix set to the identity (the vertices are in the
// current camera's space), restoring the view matrix afterwards. The bounds pointer of `parameters`
// must be set; the output cursor and camera matrix are set here. False (nothing drawn, bounds untouched)
// without a device, a dynamic buffer, a chunk or a current camera.
bool DrawCameraFacingLine(LineParameters& parameters, const Vector3f* positions, int count,
                          const Vorlex::ChannelAssigns& channels);

// The most positions a line renderer takes from SetVertexCount (a script's int.MaxValue would ask for
// 25 GB of positions, and twice as many vertices at every draw).
constexpr int kMaximumLineVertexCount = 1 << 20;

class LineRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(LineRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(LineRenderer)
public:
    LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode);
    static void InitializeClass() {}
    static void CleanupClass() {}

    // World space, a unit line along z, opaque white, visible; the widths stay.
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const Vorlex::ChannelAssigns& channels) override;
    // The box of the positions (the width is not added); a line without positions is a zero box at
    // the transform's position.
    void GetWorldAABB(AABB& box) override;
    void GetLocalAABB(AABB& box) override;

    // A negative count is taken as 0; one above kMaximumLineVertexCount is refused with a logged error
    // (the count stays). Visible exactly when the count is above 1.
    void SetVertexCount(int count);
    int GetVertexCount() const { return static_cast<int>(m_Positions.size()); }
    // An index outside the positions logs "LineRenderer.SetPosition index out of bounds!" and stores
    // nothing.
    void SetPosition(int index, const Vector3f& position);
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetWidth(float startWidth, float endWidth);
    float GetStartWidth() const { return m_Parameters.startWidth; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    // Only stored: the next draw uses them.
    void SetColors(const ColorRGBA32& start, const ColorRGBA32& end);
    const ColorRGBA32& GetStartColor() const { return m_Parameters.m_StartColor; }
    const ColorRGBA32& GetEndColor() const { return m_Parameters.m_EndColor; }
    bool AreBoundsDirty() const { return m_BoundsDirty; }

private:
    void PositionsChanged();
    // The positions in world space, into the shared scratch vector.
    const std::vector<Vector3f>& WorldPositions();

    bool m_BoundsDirty = true;
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};

template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", kSimpleFieldFlag);
    transfer.Transfer(m_Parameters, "m_Parameters", kSimpleFieldFlag);
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}
