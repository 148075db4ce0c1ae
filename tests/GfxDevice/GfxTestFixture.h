// A device rendering into a 64x64 offscreen surface, with helpers to read pixels, capture logged
// errors and draw through client arrays (the vertex-buffer layer is not part of these tests).
#pragma once

#include "Platform/HeadlessGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/GfxTestDrawing.h"
#include "tests/Support/LogCapture.h"

#include <GLES/gl.h>
#include <GLES/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Keeps Mesa's driver loaded for the rest of the process (see LeakCheckSupport.cpp).

class GfxDeviceTest : public ::testing::Test
{
protected:
    static constexpr int kSize = 64;

    // ASSERT_TRUE returns from SetUp when the surface cannot be created; gtest then skips the test
    // body but still runs TearDown, so TearDown has to cope with a null m_Device and an empty
    // m_Log.
    void SetUp() override
    {
        // Mesa picks its driver from this variable while loading, so it must be set before Create.
        // The software rasteriser keeps pixel results independent of the machine's GPU; the final
        // 1 overwrites a value already in the environment.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        ASSERT_TRUE(m_Surface.Create(kSize, kSize)) << m_Surface.GetError();
        SetGfxDeviceHooks(GfxDeviceHooks());
        // Capturing starts before the device exists, so errors logged during its creation count
        // too.
        m_Log.emplace();
        m_Device = CreateGLESGfxDevice();
        m_Device->SetViewport(0, 0, kSize, kSize);
    }

    void TearDown() override
    {
        m_Log.reset();
        // The device goes before the surface, so GL calls made while deleting it still have a
        // context.
        delete m_Device;
        m_Device = nullptr;
        // Hooks are global: without this reset, a screen orientation set by one test would rotate
        // the next one's projection.
        SetGfxDeviceHooks(GfxDeviceHooks());
        m_Surface.Destroy();
    }

    HeadlessGLES::Pixel Pixel(int x, int y) const { return m_Surface.ReadPixel(x, y); }

    void ClearTo(float r, float g, float b, float a = 1.0f)
    {
        const float color[4] = {r, g, b, a};
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    void DrawImmediateQuad(float z, float r, float g, float b, float a = 1.0f)
    {
        GfxTestDrawing::DrawImmediateQuad(*m_Device, z, r, g, b, a);
    }
    void DrawLitQuad(float z, float nx, float ny, float nz)
    {
        GfxTestDrawing::DrawArraysQuad(*m_Device, z, nx, ny, nz, false);
    }

    static bool Enabled(GLenum cap) { return glIsEnabled(cap) == GL_TRUE; }
    static GLint Integer(GLenum name)
    {
        // glGetIntegerv leaves its output untouched when GL rejects the name, so such a query
        // reads as 0.
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    bool LoggedError(const std::string& text) const { return m_Log->CountExactly(text, LogType_Error) > 0; }
    // The errors logged since SetUp.
    std::vector<std::string> CapturedErrors() const { return m_Log->MessagesOf(LogType_Error); }

    std::optional<LogCapture> m_Log;

    HeadlessGLES m_Surface;
    GfxDevice* m_Device = nullptr;
};

// Stores the pixel once, so a ReadPixel argument is not run again for each channel. Alpha is not
// compared.
#define EXPECT_PIXEL_NEAR(pixel, R, G, B, tolerance)                                                         \
    do                                                                                                       \
    {                                                                                                        \
        const HeadlessGLES::Pixel p_ = (pixel);                                                              \
        EXPECT_NEAR(p_.r, (R), (tolerance));                                                                 \
        EXPECT_NEAR(p_.g, (G), (tolerance));                                                                 \
        EXPECT_NEAR(p_.b, (B), (tolerance));                                                                 \
    } while (0)
