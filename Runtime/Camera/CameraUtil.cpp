/*
 * Turns float rectangles and points into pixel, clip and world coordinates and loads viewports and
 * matrices into a GfxDevice. SetGLViewport rounds first and flips second, while the pixel-matrix
 * path builds an orthographic matrix and shifts it before the device receives it. No results are
 * cached here: screen size, orientation and the render-texture state are asked for on each call,
 * so the right target must be active beforehand. CameraProject and CameraUnProject work from
 * matrices the caller supplies and share one guarded perspective divide. DeviceMVPMatricesState
 * brackets code that overwrites the device's matrices.
 */
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ScreenManager.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include <cmath>
#include <utility>

namespace
{
int RoundSize(float size)
{
    // The cast truncates, so adding a half first rounds to nearest: 99.5 gives 100 and 99.4 gives
    // 99. A size of -3 becomes -2.5 and returns 0, as does NaN, because it fails the comparison.
    const float rounded = size + 0.5f;
    return rounded > 0.0f ? static_cast<int>(rounded) : 0;
}

int GetScreenHeight()
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        return screen->GetHeight();
    if (RenderManager* manager = GetRenderManager())
        return static_cast<int>(manager->GetWindowRect().height);
    return 0;
}
} // namespace

void RectfToViewport(const Rectf& rect, int out[4])
{
    // The origin may be negative, where a plain cast would round towards zero: -1.2 must give -1,
    // not 0. Position and size are rounded separately, so x 0.5 with width 0.5 becomes 1 and 1,
    // putting the right edge at 2.
    out[0] = static_cast<int>(std::floor(rect.x + 0.5f));
    out[1] = static_cast<int>(std::floor(rect.y + 0.5f));
    out[2] = RoundSize(rect.width);
    out[3] = RoundSize(rect.height);
}

int GetSurfaceScreenOrientation()
{
    ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetSurfaceOrientation() : kPortrait;
}

bool IsRenderTextureActive()
{
    return GfxDeviceServices::IsRenderTextureActive();
}

void FlipScreenRectIfNeeded(const GfxDevice& device, int rect[4])
{
    if (IsRenderTextureActive())
        return;
    if (!device.UsesOpenGLTextureCoords() || device.GetInvertProjectionMatrix())
    {
        if (rect[3] < 0)
            rect[3] = -rect[3];
        // Measures y from the opposite screen edge: with a screen height of 600, y 100 and height
        // 200 become y 300. This must precede the swap below, while rect[1] and rect[3] are still
        // the vertical pair.
        rect[1] = GetScreenHeight() - (rect[1] + rect[3]);
    }
    const int orientation = GetSurfaceScreenOrientation();
    if (orientation == kLandscapeLeft || orientation == kLandscapeRight)
    {
        std::swap(rect[0], rect[1]);
        std::swap(rect[2], rect[3]);
    }
}

void SetGLViewport(GfxDevice& device, const Rectf& rect)
{
    int viewport[4];
    RectfToViewport(rect, viewport);
    FlipScreenRectIfNeeded(device, viewport);
    device.SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

Rectf GetParentViewSize()
{
    RenderManager* manager = GetRenderManager();
    return manager != nullptr ? manager->GetWindowRect() : Rectf();
}

Matrix4x4f MakeScale(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(x, y, z));
    return matrix;
}

void CalcPixelMatrix(const Rectf& rect, Matrix4x4f& matrix)
{
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
}

void GetHalfTexelOffsets(const GfxDevice& device, float& x, float& y)
{
    // Both outputs are written before the early return, so callers may pass uninitialised floats.
    x = 0.0f;
    y = 0.0f;
    if (!device.UsesHalfTexelOffset())
        return;
    x = 0.5f;
    y = IsRenderTextureActive() ? 0.5f : -0.5f;
}

void ApplyTexelOffsetsToPixelMatrix(const GfxDevice& device, bool invertY, Matrix4x4f& matrix)
{
    float x, y;
    GetHalfTexelOffsets(device, x, y);
    // Entries (0, 0) and (1, 1) convert pixels to clip units, so a half-pixel offset becomes a
    // clip-space shift: at width 800 the scale is 0.0025 and x moves by 0.00125. Only the diagonal
    // is read, so the matrix must have no rotation.
    matrix.Get(0, 3) -= matrix.Get(0, 0) * x;
    matrix.Get(1, 3) -= matrix.Get(1, 1) * (invertY ? -y : y);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool invertY)
{
    Matrix4x4f matrix;
    CalcPixelMatrix(rect, matrix);
    ApplyTexelOffsetsToPixelMatrix(device, invertY, matrix);
    device.SetProjectionMatrix(matrix, true);
    if (setViewIdentity)
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane, bool noTexelOffset)
{
    Rectf square(0.0f, 0.0f, 1.0f, 1.0f);
    if (device.UsesHalfTexelOffset() && !noTexelOffset)
    {
        int viewport[4];
        // The shift is derived from the viewport currently set on the device, so that must be set
        // before this function is called.
        device.GetViewport(viewport);
        // Guards the divisions below; a viewport without area leaves the square unshifted.
        if (viewport[2] > 0 && viewport[3] > 0)
        {
            // The unit square spans the whole viewport, so half a pixel is 0.5 / width, or 0.0005
            // at 1000 pixels. Raising the left edge moves the drawing left, the same direction as
            // the subtraction in ApplyTexelOffsetsToPixelMatrix.
            square.x += 0.5f / static_cast<float>(viewport[2]);
            const float y = 0.5f / static_cast<float>(viewport[3]);
            square.y += IsRenderTextureActive() ? y : -y;
        }
    }
    Matrix4x4f matrix;
    matrix.SetOrtho(square.x, square.x + square.width, square.y, square.y + square.height, nearPlane,
                    farPlane);
    device.SetProjectionMatrix(matrix, true);
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void SetupPixelCorrectCoordinates(GfxDevice& device)
{
    const Rectf window = GetParentViewSize();
    SetGLViewport(device, window);
    LoadPixelMatrix(window, device, true, false);
}

namespace
{
// M x (p, 1) divided by w; false when |w| is at most 1e-7.
bool MultiplyPointWithDivide(const Matrix4x4f& m, const Vector3f& p, Vector3f& out)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    // Only the magnitude is tested, so a negative w, as for points behind a perspective camera,
    // still succeeds.
    if (std::fabs(w) <= 1.0e-7f)
    {
        out = Vector3f::zero;
        return false;
    }
    out = m.MultiplyPoint3(p) / w;
    return true;
}
} // namespace

bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const int viewport[4], Vector3f& out)
{
    Vector3f clip;
    if (!MultiplyPointWithDivide(worldToClip, point, clip))
    {
        out = Vector3f::zero;
        return false;
    }
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f axisZ = cameraToWorld.GetAxisZ();
    // Maps clip -1..1 onto the viewport: with x 100 and width 400, clip 0.5 gives 100 + 1.5 * 400
    // * 0.5 = 400. Points outside the view are not clamped.
    out.x = static_cast<float>(viewport[0]) + (clip.x + 1.0f) * static_cast<float>(viewport[2]) * 0.5f;
    out.y = static_cast<float>(viewport[1]) + (clip.y + 1.0f) * static_cast<float>(viewport[3]) * 0.5f;
    // Depth is a distance along the view axis, not the clip z. The camera looks down its negative
    // z axis, hence the minus; a result below zero tells the caller that the point is behind the
    // camera, although the function returns true.
    out.z = -Dot(axisZ, point - cameraPosition);
    return true;
}

bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const int viewport[4], Vector3f& out)
{
    // Inverts the mapping in CameraProject: pixel 400 in a viewport with x 100 and width 400 gives
    // 0.5 again. Width and height must not be zero. The fixed depth only picks a sample point on
    // the pixel's line; point.z sets the final distance below.
    const Vector3f normalized(
        (point.x - static_cast<float>(viewport[0])) * 2.0f / static_cast<float>(viewport[2]) - 1.0f,
        (point.y - static_cast<float>(viewport[1])) * 2.0f / static_cast<float>(viewport[3]) - 1.0f, 0.95f);
    Vector3f world;
    if (!MultiplyPointWithDivide(clipToWorld, normalized, world))
    {
        out = Vector3f::zero;
        return false;
    }
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f axisZ = cameraToWorld.GetAxisZ();
    const float distance = -Dot(axisZ, world - cameraPosition);
    // The perspective branch divides by this distance.
    if (std::fabs(distance) < 1.0e-6f)
    {
        out = Vector3f::zero;
        return false;
    }
    // An affine inverse has the bottom row 0, 0, 0, 1, which marks an orthographic camera; any
    // other row means perspective.
    const bool perspective = clipToWorld.Get(3, 0) != 0.0f || clipToWorld.Get(3, 1) != 0.0f ||
                             clipToWorld.Get(3, 2) != 0.0f || clipToWorld.Get(3, 3) != 1.0f;
    // Perspective lines meet at the camera, so the offset is scaled: a sample 20 away with point.z
    // 5 moves to a quarter of its offset. Orthographic lines are parallel, so the sample instead
    // slides 15 back along axisZ, keeping its sideways position.
    if (perspective)
        out = cameraPosition + (world - cameraPosition) * (point.z / distance);
    else
        out = world + axisZ * (distance - point.z);
    return true;
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6])
{
    float rows[4][4];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            rows[row][column] = matrix.Get(row, column);
    for (int i = 0; i < 3; ++i)
    {
        const float* r = rows[i];
        const float* w = rows[3];
        // A point is inside when -w <= x <= w, which splits into w + x >= 0 and w - x >= 0. Adding
        // or subtracting a row and the w row gives those inequalities as plane coefficients; rows
        // 1 and 2 do the same for y and z.
        planes[i * 2].SetABCD(w[0] + r[0], w[1] + r[1], w[2] + r[2], w[3] + r[3]);
        planes[i * 2 + 1].SetABCD(w[0] - r[0], w[1] - r[1], w[2] - r[2], w[3] - r[3]);
    }
    for (int i = 0; i < 6; ++i)
        planes[i].Normalize();
}

// The members hold copies, so later changes on the device do not alter the saved matrices. Nested
// instances unwind correctly as locals, the inner one restoring first.
DeviceMVPMatricesState::DeviceMVPMatricesState()
{
    if (device == nullptr)
        return;
    m_World = device->GetWorldMatrix();
    m_View = device->GetViewMatrix();
    m_Projection = device->GetProjectionMatrix();
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    if (device == nullptr)
        return;
    device->SetViewMatrix(m_View.GetPtr());
    device->SetWorldMatrix(m_World.GetPtr());
    device->SetProjectionMatrix(m_Projection, false);
}
