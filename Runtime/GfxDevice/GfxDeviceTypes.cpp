/*
 * Gives the render-state descriptions their defaults and turns a depth in bits into a format code.
 */
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstring>

GfxBlendState::GfxBlendState()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    srcBlend = kBlendOne;
    dstBlend = kBlendZero;
    srcBlendAlpha = kBlendOne;
    dstBlendAlpha = kBlendZero;
    // 8 + 4 + 2 + 1: all four colour channels are written.
    renderTargetWriteMask = 15;
    alphaTest = kFuncDisabled;
    alphaToMask = false;
}

GfxDepthState::GfxDepthState()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    depthWrite = true;
    depthFunc = kFuncLEqual;
}

GfxRasterState::GfxRasterState()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    cullMode = kCullBack;
    depthBias = 0;
    slopeScaledDepthBias = 0.0f;
}

int DepthBufferFormatFromBits(int bits)
{
    if (bits <= 0)
        return 0;
    // Rounds up to the next format: 16 bits give 1, 17 already give 2.
    if (bits <= 16)
        return 1;
    return 2;
}
