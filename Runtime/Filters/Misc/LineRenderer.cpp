/*
 * Draws a ribbon through stored positions and keeps the renderer's visibility and bounds in step
 * with them. Changes to the positions mark the bounds, UpdateRenderer announces them, and Render
 * brings the positions into world space and hands them to DrawCameraFacingLine, which the trail
 * renderer calls too. That function has the vertices built inside a chunk of the device's dynamic
 * buffer and draws them. WorldPositions fills one scratch vector common to the line renderers, so
 * its result must be used up before the next call.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>

IMPLEMENT_CLASS(LineRenderer)
IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

namespace
{
// Shared by every line renderer and reused from draw to draw.
std::vector<Vector3f>& ScratchPositions()
{
    // Allocated once and never deleted, so no destructor runs at exit; the capacity is kept
    // between draws.
    static std::vector<Vector3f>* s_Positions = new std::vector<Vector3f>;
    return *s_Positions;
}

AABB BoxOf(const MinMaxAABB& box)
{
    // AABB takes a centre and a half size: corners at 0 and 4 on an axis give centre 2 and half
    // size 2.
    return AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}
} // namespace

bool DrawCameraFacingLine(LineParameters& parameters, const Vector3f* positions, int count,
                          const Vorlex::ChannelAssigns& channels)
{
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    if (camera == nullptr || vbo == nullptr || count < 2)
        return false;
    // Two vertices per position, one for each edge of the ribbon.
    const UInt32 vertexCount = static_cast<UInt32>(count) * 2;
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo->GetChunk(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR | VERTEX_FORMAT_TEXCOORD0, vertexCount, 0,
                       DynamicVBO::kDrawTriangleStrip, &vertices, &indices))
        return false;
    parameters.outVertices = vertices;
    parameters.cameraMatrix = camera->GetWorldToCameraMatrix();
    // Writes through outVertices, so it must run between GetChunk and ReleaseChunk.
    Build3DLine(parameters, positions, count);
    vbo->ReleaseChunk(vertexCount, 0);

    // Copied before the identity goes in, otherwise there would be nothing to restore for the
    // draws that follow.
    const Matrix4x4f view = device->GetViewMatrix();
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    // A strip of n vertices makes n - 2 triangles: 3 positions give 6 vertices and 4 triangles.
    vbo->DrawChunk(channels, vertexCount - 2);
    device->SetViewMatrix(view.GetPtr());
    return true;
}

LineRenderer::LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererLine, allocator, mode)
{
    SetVisible(false);
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Hiding sends "OnBecameInvisible": a script destroying this renderer there waits for the end.
    DestroyHold hold(*this);
    Super::AwakeFromLoad(mode);
    // Loading writes m_Positions directly, past SetVertexCount, so visibility is derived from the
    // count again here.
    SetVisible(m_Positions.size() > 1);
    if ((mode & 1) == 0)
        m_BoundsDirty = true;
}

void LineRenderer::PositionsChanged()
{
    // Only a mark: a script that moves 100 positions between two updates causes one BoundsChanged
    // call, not 100.
    m_BoundsDirty = true;
    UpdateManagerState(true);
}

void LineRenderer::SetVertexCount(int count)
{
    if (count > kMaximumLineVertexCount)
    {
        ErrorStringObject(
            Format("LineRenderer.SetVertexCount: %d positions is more than the %d a line can take. "
                   "Keeping %d.",
                   count, kMaximumLineVertexCount, GetVertexCount()),
            GetInstanceID());
        return;
    }
    PositionsChanged();
    // The clamp comes before the cast, because -1 as size_t would be a huge size. Growing appends
    // positions at the origin and keeps the old ones; shrinking drops them from the end.
    m_Positions.resize(static_cast<size_t>(std::max(count, 0)), Vector3f(0.0f, 0.0f, 0.0f));
    SetVisible(m_Positions.size() > 1);
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    PositionsChanged();
    if (index < 0 || index >= GetVertexCount())
    {
        QUELT_LOG("LineRenderer.SetPosition index out of bounds!", __FILE__, kLogModeError, GetInstanceID());
        return;
    }
    m_Positions[static_cast<size_t>(index)] = position;
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    // The stored numbers are not converted, only read differently: with an unrotated, unscaled
    // transform at x = 10, a position at x = 1 moves from world x = 1 to 11 when this turns false.
    m_UseWorldSpace = useWorldSpace;
    PositionsChanged();
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    m_BoundsDirty = true;
}

void LineRenderer::SetColors(const ColorRGBA32& start, const ColorRGBA32& end)
{
    m_Parameters.m_StartColor = start;
    m_Parameters.m_EndColor = end;
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (m_BoundsDirty)
    {
        BoundsChanged();
        m_BoundsDirty = false;
    }
}

const std::vector<Vector3f>& LineRenderer::WorldPositions()
{
    std::vector<Vector3f>& world = ScratchPositions();
    if (m_UseWorldSpace)
        world.assign(m_Positions.begin(), m_Positions.end());
    else
    {
        Transform& transform = GetTransform();
        world.resize(m_Positions.size());
        for (size_t i = 0; i < m_Positions.size(); ++i)
            world[i] = transform.TransformPoint(m_Positions[i]);
    }
    return world;
}

void LineRenderer::Render(int, const Vorlex::ChannelAssigns& channels)
{
    if (m_Positions.size() < 2)
        return;
    const std::vector<Vector3f>& world = WorldPositions();
    MinMaxAABB bounds;
    // DrawCameraFacingLine requires a bounds pointer, though the result is dropped here:
    // GetWorldAABB computes the box from the positions.
    m_Parameters.bounds = &bounds;
    m_Parameters.gradient = nullptr;
    DrawCameraFacingLine(m_Parameters, world.data(), static_cast<int>(world.size()), channels);
    // The box lives on this stack frame and the vertex chunk has been released, so neither pointer
    // may outlive the draw.
    m_Parameters.bounds = nullptr;
    m_Parameters.outVertices = nullptr;
}

void LineRenderer::GetWorldAABB(AABB& box)
{
    // Without positions nothing would be encapsulated, and the min/max box would have no
    // meaningful centre.
    if (m_Positions.empty())
    {
        box = AABB(GetTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    MinMaxAABB bounds;
    for (const Vector3f& position : WorldPositions())
        bounds.Encapsulate(position);
    box = BoxOf(bounds);
}

void LineRenderer::GetLocalAABB(AABB& box)
{
    if (m_Positions.empty())
    {
        box = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    MinMaxAABB bounds;
    if (m_UseWorldSpace)
    {
        // World positions are brought into local space one by one before they are enclosed, which
        // gives a tighter box under rotation than converting a finished world box.
        const Matrix4x4f toLocal = GetWorldToLocalMatrix();
        for (const Vector3f& position : m_Positions)
            bounds.Encapsulate(toLocal.MultiplyPoint3(position));
    }
    else
    {
        for (const Vector3f& position : m_Positions)
            bounds.Encapsulate(position);
    }
    box = BoxOf(bounds);
}
