/*
 * Copies the device's view, world and projection matrices on construction and writes them back on
 * destruction, so changes made inside the scope end with it, early returns included.
 */
#include "Runtime/Camera/DeviceMVPMatricesState.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

DeviceMVPMatricesState::DeviceMVPMatricesState() : DeviceMVPMatricesState(*device) {}

DeviceMVPMatricesState::DeviceMVPMatricesState(GfxDevice& gfxDevice)
    : m_Device(gfxDevice), m_View(gfxDevice.GetViewMatrix()), m_World(gfxDevice.GetWorldMatrix()),
      m_Projection(gfxDevice.GetProjectionMatrix())
{
}

DeviceMVPMatricesState::~DeviceMVPMatricesState()
{
    m_Device.SetViewMatrix(m_View.GetPtr());
    m_Device.SetWorldMatrix(m_World.GetPtr());
    m_Device.SetProjectionMatrix(m_Projection, false);
}
