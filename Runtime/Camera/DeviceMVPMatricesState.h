// Runtime/Camera/DeviceMVPMatricesState.h
// A scope that keeps the device's view, world and projection matrices: constructing it copies them,
// destroying it loads them back (view first, since loading a view resets the world matrix; the
// projection as a perspective one, never pre-rotated for a render texture by this scope).
// Main thread only; the device must outlive the scope.
#pragma once
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;

class DeviceMVPMatricesState
{
public:
    // Saves the matrices of the run's device (`device`).
    DeviceMVPMatricesState();
    explicit DeviceMVPMatricesState(GfxDevice& device);
    ~DeviceMVPMatricesState();
    DeviceMVPMatricesState(const DeviceMVPMatricesState&) = delete;
    DeviceMVPMatricesState& operator=(const DeviceMVPMatricesState&) = delete;

    const Matrix4x4f& GetView() const { return m_View; }
    const Matrix4x4f& GetWorld() const { return m_World; }
    const Matrix4x4f& GetProjection() const { return m_Projection; }

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_World;
    Matrix4x4f m_Projection;
};
