// Runtime/Camera/CameraUtil.h
// Pixel rectangles for the device: rounding a float rectangle to integer pixels, flipping a pixel
// rectangle into the device's framebuffer orientation, and setting the device viewport from a
// rectangle. Pixel-exact orthographic matrices for GUI and image effects, projection of world points
// to pixels and back, and the frustum planes of a matrix. The screen orientation and height come from the
// screen manager (portrait and the render manager's window height while none exists); whether a render
// texture is active comes from the device hooks. Main thread only.
#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

class GfxDevice;

// x and y rounded to the nearest integer (halves up: floor(v + 0.5)); width and height as the
// integer part of v + 0.5, negative sizes giving 0. out = {x, y, width, height}.
void RectfToViewport(const Rectf& rect, int out[4]);

// While the screen is the target: on a device without OpenGL texture coordinates or with an inverted
// projection, y becomes screen height - (y + height); then in the landscape orientations (3, 4) x and
// y, and width and height, are swapped. Nothing while a render texture is active.
void FlipScreenRectIfNeeded(const GfxDevice& device, int rect[4]);

// RectfToViewport, FlipScreenRectIfNeeded, then the device viewport.
void SetGLViewport(GfxDevice& device, const Rectf& rect);

// The turn of the physical surface the screen is drawn on, as an orientation (1 portrait, no turn,
// while no screen manager exists).
int GetSurfaceScreenOrientation();
// Whether a render texture is the active target (the device hooks).
bool IsRenderTextureActive();

// The render manager's window rectangle (empty while none exists).
Rectf GetParentViewSize();

// The matrix that scales by x, y and z (a camera flips one axis with it).
Matrix4x4f MakeScale(float x, float y, float z);

// An orthographic matrix mapping the rectangle's pixels to clip space, depth -1 to 100.
void CalcPixelMatrix(const Rectf& rect, Matrix4x4f& matrix);
// The half-texel shift of a device that needs one (x 0.5; y 0.5 into a render texture, -0.5 on the
// screen); zero on a device that does not, which is every GLES device.
void GetHalfTexelOffsets(const GfxDevice& device, float& x, float& y);
// Moves the matrix's translation by the half-texel offsets, scaled by its x and y scale; the y offset
// is negated when invertY.
void ApplyTexelOffsetsToPixelMatrix(const GfxDevice& device, bool invertY, Matrix4x4f& matrix);
// The pixel matrix of the rectangle, with texel offsets, becomes the device's orthographic projection;
// with setViewIdentity the view matrix becomes identity.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool invertY);
// An orthographic projection of the unit square (0..1 in x and y) with the depth range, shifted by
// half a viewport pixel on devices that need half-texel offsets unless noTexelOffset; the view matrix
// becomes identity.
void LoadFullScreenOrthoMatrix(GfxDevice& device, float nearPlane, float farPlane, bool noTexelOffset);
// The viewport becomes the window rectangle (rounded and flipped) and the projection its pixel
// matrix, with an identity view: drawing coordinates are window pixels.
void SetupPixelCorrectCoordinates(GfxDevice& device);

// World point to screen pixels of `viewport` {x, y, width, height}: x, y from the clip-space point,
// z the distance in front of the camera. False (and zero) when the perspective divisor is at most
// 1e-7 in magnitude.
bool CameraProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                   const int viewport[4], Vector3f& out);
// Screen pixel with z as the distance in front of the camera, back to the world. False (and zero) when
// the divisor fails as above or the unprojected point lies in the camera's plane.
bool CameraUnProject(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                     const int viewport[4], Vector3f& out);

// The six frustum planes of a world-to-clip matrix (left, right, bottom, top, near, far), normals
// pointing inwards and of unit length.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);

// Saves the device's world, view and projection matrices; puts them back when destroyed (the
// projection as a perspective one). Nothing without a device.
class DeviceMVPMatricesState
{
public:
    DeviceMVPMatricesState();
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

private:
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
