#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

GfxDevice* CreateGLESGfxDevice()
{
    gGraphicsCaps.InitGLES();
    return new GfxDevice();
}

bool InitializeGfxDevice()
{
    device = GfxDeviceServices::CreateUniversalGLESGfxDevice();
    return device != nullptr;
}
