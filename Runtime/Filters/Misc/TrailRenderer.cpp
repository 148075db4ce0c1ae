/*
 * Records where a moving object has been and draws a ribbon through those points. A transform
 * change sets m_WasMoved; UpdateRenderer then ages the points, may add one, and settles visibility
 * and autodestruct. Render draws a copy of the points and replaces the stored world box with a
 * fresh one. m_Points and m_Times run in parallel, newest first, and must be pushed and popped
 * together.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"

#include <algorithm>
#include <vector>

IMPLEMENT_CLASS_HAS_INIT(TrailRenderer)
IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace
{
// Shared by every trail renderer and reused from draw to draw.
std::vector<Vector3f>& ScratchPoints()
{
    static std::vector<Vector3f>* s_Points = new std::vector<Vector3f>;
    return *s_Points;
}
} // namespace

TrailRenderer::TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererTrail, allocator, mode)
{
    m_Parameters.gradient = &m_Colors;
    SetVisible(false);
}

void TrailRenderer::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(TrailRenderer), kTransformChanged,
        &MessageCallbackWithData<TrailRenderer, int, &TrailRenderer::OnTransformChanged>, kMessagePlainValue);
}

void TrailRenderer::Reset()
{
    Super::Reset();
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Keys[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Keys[4] = ColorRGBA32(255, 255, 255, 0);
    m_WasMoved = true;
    m_Points.clear();
    m_Times.clear();
}

void TrailRenderer::OnTransformChanged(int changeMask)
{
    Renderer::TransformChanged(changeMask);
    m_WasMoved = true;
}

void TrailRenderer::SetAutodestruct(bool autodestruct)
{
    if (!autodestruct)
        m_AutodestructState = kAutodestructOff;
    else if (m_AutodestructState == kAutodestructOff)
        m_AutodestructState = kAutodestructArmed;
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    const float now = static_cast<float>(GetTimeOrZero());
    // The oldest point is at the back, so the loop can stop at the first one young enough. With
    // m_Time 5, a point recorded at 10 stays at 15 and goes just after.
    while (!m_Times.empty() && now > m_Times.back() + m_Time)
    {
        m_Times.pop_back();
        m_Points.pop_back();
    }
    if (m_WasMoved)
    {
        const Vector3f position = GetTransform().GetPosition();
        // Squared lengths avoid a square root: 0.1 is compared as 0.01. The distance runs from the
        // last recorded point, so slow movement adds up: steps of 0.04 along a line record a point
        // on the third, at 0.12.
        if (m_Points.empty() ||
            SqrMagnitude(position - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(position);
            m_Times.push_front(now);
        }
        // A front point exists here, since an empty trail has just received one.
        m_AABB.Encapsulate(m_Points.front());
    }
    BoundsChanged();

    if (m_Points.size() > 2)
    {
        SetVisible(true);
        if (m_AutodestructState == kAutodestructArmed)
            m_AutodestructState = kAutodestructArmedAndShown;
    }
    else
    {
        // Requiring the shown state keeps a new trail, which also starts with too few points, from
        // destroying its object.
        if (m_AutodestructState == kAutodestructArmedAndShown && IsWorldPlaying())
            DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
        SetVisible(false);
    }
    UpdateManagerState(true);
    m_WasMoved = false;
}

void TrailRenderer::Render(int, const Vorlex::ChannelAssigns& channels)
{
    if (m_Points.size() < 2)
        return;
    std::vector<Vector3f>& points = ScratchPoints();
    points.assign(m_Points.begin(), m_Points.end());
    // Only the copy's head moves to the object, closing the gap since the last recorded point;
    // m_Points stays as recorded.
    points[0] = GetTransform().GetPosition();
    MinMaxAABB bounds;
    m_Parameters.bounds = &bounds;
    m_Parameters.gradient = &m_Colors;
    const bool drawn =
        DrawCameraFacingLine(m_Parameters, points.data(), static_cast<int>(points.size()), channels);
    // Cleared before the early return too, because the box is local to this call.
    m_Parameters.bounds = nullptr;
    m_Parameters.outVertices = nullptr;
    if (!drawn)
        return;
    const float width = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    // The width is added to the half size on every axis: x from 0 to 4 with width 0.5 gives centre
    // 2 and half size 2.5.
    m_AABB = AABB((bounds.m_Min + bounds.m_Max) * 0.5f,
                  (bounds.m_Max - bounds.m_Min) * 0.5f + Vector3f(width, width, width));
}

void TrailRenderer::GetLocalAABB(AABB& box)
{
    Transform& transform = GetTransform();
    // The stored box is in world space, so it is taken back through the transform's rotation and
    // position.
    InverseTransformAABB(m_AABB, transform.GetRotation(), transform.GetPosition(), box);
}
