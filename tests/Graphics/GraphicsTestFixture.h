// The graphics tests draw through the device's 64x64 offscreen fixture (tests/GfxDevice) with the
// global `device` pointing at it, and share the log capture of that fixture.
#pragma once

#include "tests/GfxDevice/GfxTestFixture.h"

class GraphicsDeviceTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        GfxDeviceTest::SetUp();
        device = m_Device;
    }
};
