// Native bodies of the QueltEngine.RenderTexture internal calls (table: RenderTexture.bindings).
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Export/Generated/MaterialPropertyBlockBindings.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

namespace
{
// Bits of each depth-buffer format.
constexpr int kDepthFormatBits[] = {0, 16, 24};
} // namespace

// Gives an already constructed managed object its native half. The wrapper is taken with
// GetScriptingObject() because there is no native texture to resolve yet.
void RenderTexture_CUSTOM_Internal_CreateRenderTexture(Reference<RenderTexture> self)
{
    auto* texture = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture)));
    if (texture == nullptr)
        return;
    // The order matters: Reset() fills in the defaults, then the wrapper is bound, and only then
    // does AwakeFromLoad() run, on an object that is initialised and already tied to its managed
    // side.
    texture->Reset();
    SetWrappedPtr(self.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

SInt32 RenderTexture_Get_Custom_PropDepth(Reference<RenderTexture> self)
{
    const int format = self.GetReference().GetDepthFormat();
    // The range test keeps the index inside the three-entry table: format 2 gives 24 bits, while
    // -1 or 3 gives 0.
    return format >= 0 && format < 3 ? kDepthFormatBits[format] : 0;
}

void RenderTexture_Set_Custom_PropDepth(Reference<RenderTexture> self, SInt32 value)
{
    self.GetReference().SetDepthFormat(DepthBufferFormatFromBits(value));
}

void RenderTexture_CUSTOM_Internal_GetTexelOffset(Reference<RenderTexture> tex, Vector2f& output)
{
    // Resolved before the device is looked at, so a null texture raises even where the offset
    // would be zero.
    RenderTexture& texture = tex.GetReference();
    // Half a texel on each axis: a texel size of 0.01 gives an offset of 0.005.
    if (device != nullptr && device->UsesHalfTexelOffset())
        output = Vector2f(texture.GetTexelSizeX() * 0.5f, texture.GetTexelSizeY() * 0.5f);
    else
        output = Vector2f(0.0f, 0.0f);
}

void RenderTexture_CUSTOM_SetGlobalShaderProperty(Reference<RenderTexture> self, MonoString* propertyName)
{
    self.GetReference().SetGlobalProperty(MonoStringToProperty(propertyName));
}

MonoObject* RenderTexture_CUSTOM_GetTemporary(SInt32 width, SInt32 height, SInt32 depthBuffer, SInt32 format)
{
    // Only the depth is translated, from bits to a format; the colour format number passes through
    // as the script gave it.
    return ObjectToMonoObjectImpl(GetRenderBufferManager().GetTempBuffer(
        width, height, DepthBufferFormatFromBits(depthBuffer), format, false, false));
}

MonoObject* RenderTexture_Get_Custom_PropActive()
{
    return ObjectToMonoObjectImpl(RenderTexture::GetActive());
}

void RenderTexture_Set_Custom_PropActive(Reference<RenderTexture> value)
{
    // Passes a pointer, not a resolved reference, so that a null value can reach SetActive().
    RenderTexture::SetActive(value.GetPtr(), -1, 0);
}
