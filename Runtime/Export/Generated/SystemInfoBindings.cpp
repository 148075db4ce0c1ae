// Native bodies of the QueltEngine.SystemInfo, QueltEngine.Profiler and
// QueltEngineInternal.Reproduction internal calls (tables: SystemInfo.bindings, Profiler.bindings,
// Reproduction.bindings). SystemInfo answers from the graphics capabilities record and the device's
// fixed answers; the profiler is absent from this player.
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/DeviceInfo.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The fixed-function device has neither shadows nor image effects; the capabilities record keeps no
// flag for them, so these stand for its answer.
const bool kDeviceHasShadows = false;
const int kDeviceImageEffectLevel = 0;

// The render loop's own answer (false in a tool without render textures).
bool RenderTexturesAvailable()
{
    return CameraServices::AreRenderTexturesAvailable();
}
} // namespace

// The record's video memory in megabytes (its float after the shader level), truncated.
SInt32 SystemInfo_Get_Custom_PropGraphicsMemorySize()
{
    return static_cast<SInt32>(gGraphicsCaps.unnamedFloat);
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName()
{
    return MonoStringNew(gGraphicsCaps.rendererString);
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor()
{
    return MonoStringNew(gGraphicsCaps.vendorString);
}

SInt32 SystemInfo_Get_Custom_PropGraphicsDeviceID()
{
    return gGraphicsCaps.rendererID;
}

SInt32 SystemInfo_Get_Custom_PropGraphicsDeviceVendorID()
{
    return gGraphicsCaps.vendorID;
}

MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion()
{
    return MonoStringNew(gGraphicsCaps.driverVersionString);
}

SInt32 SystemInfo_Get_Custom_PropGraphicsShaderLevel()
{
    return gGraphicsCaps.shaderCaps;
}

// Not measured on this device.
SInt32 SystemInfo_Get_Custom_PropGraphicsPixelFillrate()
{
    return -1;
}

MonoBoolean SystemInfo_Get_Custom_PropSupportsShadows()
{
    return RenderTexturesAvailable() && kDeviceHasShadows && gGraphicsCaps.supportsRenderTextureFormat[1];
}

MonoBoolean SystemInfo_Get_Custom_PropSupportsImageEffects()
{
    return RenderTexturesAvailable() && kDeviceImageEffectLevel > 0;
}

// Formats outside the record's table (codes 0..6) are not supported.
MonoBoolean SystemInfo_CUSTOM_SupportsRenderTextureFormat(SInt32 format)
{
    if (format < 0 || format >= kRenderTextureFormatCount)
        return false;
    return RenderTexturesAvailable() && gGraphicsCaps.supportsRenderTextureFormat[format];
}

MonoBoolean SystemInfo_Get_Custom_PropSupportsVertexPrograms()
{
    return gGraphicsCaps.hasVertexPrograms;
}

MonoBoolean Profiler_Get_Custom_PropSupported()
{
    return false;
}

// No log file: null, not an empty string.
MonoString* Profiler_Get_Custom_PropLogFile()
{
    return nullptr;
}

void Profiler_Set_Custom_PropLogFile(MonoString*)
{
    ErrorString("Profiler is not supported in this build");
}

MonoBoolean Profiler_Get_Custom_PropEnabled()
{
    return false;
}

void Profiler_Set_Custom_PropEnabled(MonoBoolean)
{
    ErrorString("Profiler is not supported in this build");
}

void Profiler_CUSTOM_BeginSample(MonoString*) {}

void Profiler_CUSTOM_EndSample() {}

SInt32 Profiler_Get_Custom_PropUsedHeapSize()
{
    return 0;
}
