// A device rendering into a 64x64 offscreen surface with the shader runtime installed, a stand-in
// texture type for the texture hooks, and helpers to parse shaders, upload tiny textures, draw a
// full-screen quad and read pixels.
#pragma once

#include "External/vorlex/ShaderErrors.h"
#include "External/vorlex/VorlexRuntime.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuilder.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/GfxTestDrawing.h"
#include "tests/Support/LogCapture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Keeps Mesa's driver loaded for the rest of the process, so leak checks do not see its globals.

// What the texture hooks read in these tests.
class Texture
{
public:
    Texture() = default;
    Texture(int id, TextureDimension dimension, int width, int height)
    {
        info.textureID = TextureID(id);
        info.dimension = dimension;
        info.glWidth = width;
        info.glHeight = height;
        info.texelSizeX = 1.0f / width;
        info.texelSizeY = 1.0f / height;
    }

    Vorlex::ShaderTextureInfo info;
    Vorlex::TexEnvUserList users;
};

inline void InstallTestTextureHooks()
{
    {
        Vorlex::ShaderRuntimeHooks hooks = Vorlex::GetShaderRuntimeHooks();
        hooks.getTextureInfo = [](const Texture* t, Vorlex::ShaderTextureInfo& out) { out = t->info; };
        Vorlex::SetShaderRuntimeHooks(hooks);
    }
    {
        Vorlex::ShaderRuntimeHooks hooks = Vorlex::GetShaderRuntimeHooks();
        hooks.getTextureUsers = [](Texture* t) { return &t->users; };
        Vorlex::SetShaderRuntimeHooks(hooks);
    }
}

struct ShaderDeleter
{
    void operator()(Vorlex::IntShader* shader) const { delete shader; }
};
typedef std::unique_ptr<Vorlex::IntShader, ShaderDeleter> ShaderPtr;

inline ShaderPtr Parse(const std::string& text, ShaderErrors& errors)
{
    return ShaderPtr(Vorlex::ParseShader(text.data(), text.size(), nullptr, errors));
}

inline ShaderPtr Parse(const std::string& text)
{
    ShaderErrors errors;
    ShaderPtr shader = Parse(text, errors);
    for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        ADD_FAILURE() << "unexpected shader message: " << error.m_Message;
    return shader;
}

inline bool HasMessage(const ShaderErrors& errors, const std::string& message)
{
    for (const ShaderErrors::ShaderError& error : errors.GetErrors())
        if (error.m_Message == message)
            return true;
    return false;
}

// Without a device: property, parse and build logic.
class ShaderRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDeviceHooks(GfxDeviceHooks());
        Vorlex::SetShaderRuntimeHooks(Vorlex::ShaderRuntimeHooks());
        Vorlex::InstallShaderRuntime();
        Vorlex::InitVorlex();
        InstallTestTextureHooks();
        // Each test starts with an empty global sheet.
        delete Vorlex::g_GlobalProperties;
        Vorlex::g_GlobalProperties = new Vorlex::PropertySheet();
        Vorlex::g_GlobalFogMode = 0;
        Vorlex::g_GlobalMaximumShaderLOD = 2147483647;
        m_Log.emplace();
    }

    void TearDown() override
    {
        m_Log.reset();
        Vorlex::SetShaderRuntimeHooks(Vorlex::ShaderRuntimeHooks());
    }

    bool LoggedError(const std::string& text) const { return m_Log->CountExactly(text, LogType_Error) > 0; }
    // The errors logged since SetUp.
    std::vector<std::string> CapturedErrors() const { return m_Log->MessagesOf(LogType_Error); }

    std::optional<LogCapture> m_Log;
};

// With a real device on a headless surface.
class ShaderDeviceTest : public ShaderRuntimeTest
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        ASSERT_TRUE(m_Surface.Create(kSize, kSize)) << m_Surface.GetError();
        ShaderRuntimeTest::SetUp();
        device = CreateGLESGfxDevice();
        device->SetViewport(0, 0, kSize, kSize);
        // Emptying the device table dropped the texture-stage services.
        Vorlex::InstallShaderRuntime();
    }

    void TearDown() override
    {
        for (TextureID id : m_Textures)
            device->DeleteTexture(id);
        delete device;
        device = nullptr;
        ShaderRuntimeTest::TearDown();
        SetGfxDeviceHooks(GfxDeviceHooks());
        m_Surface.Destroy();
    }

    HeadlessGLES::Pixel Pixel(int x = kSize / 2, int y = kSize / 2) const
    {
        return m_Surface.ReadPixel(x, y);
    }

    void ClearTo(float r, float g, float b, float a = 1.0f)
    {
        const float color[4] = {r, g, b, a};
        // Clearing obeys the depth write and colour masks: open them first.
        GfxBlendState blend;
        GfxDepthState depth;
        depth.depthWrite = true;
        depth.depthFunc = kFuncAlways;
        device->SetBlendState(device->CreateBlendState(blend), 0.0f);
        device->SetDepthState(device->CreateDepthState(depth));
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    void DrawQuad(float z, float r = 1, float g = 1, float b = 1, float a = 1)
    {
        GfxTestDrawing::DrawImmediateQuad(*device, z, r, g, b, a);
    }
    void DrawLitQuad(float z, float nx, float ny, float nz)
    {
        GfxTestDrawing::DrawArraysQuad(*device, z, nx, ny, nz, false);
    }
    void DrawArraysQuad(float z) { GfxTestDrawing::DrawArraysQuad(*device, z, 0, 0, 1, true); }

    // A 2x2 RGBA texture of one colour, uploaded through the device's texture ID and parameters.
    TextureID UploadTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        const TextureID id = device->CreateTextureID();
        device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapRepeat, 1, false);
        const uint8_t pixels[16] = {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        m_Textures.push_back(id);
        return id;
    }

    // Draws the first pass of the active forward sub-shader with the shader's default sheet.
    void DrawWithShader(Vorlex::IntShader& shader, const Vorlex::PropertySheet* sheet, float z = 0.0f)
    {
        ASSERT_GT(shader.GetSubShaderCount(), 0);
        Vorlex::Pass* pass = shader.GetSubShader(0).GetPass(0);
        ASSERT_NE(pass->ApplyPass(sheet), nullptr);
        DrawArraysQuad(z);
    }

    HeadlessGLES m_Surface;
    std::vector<TextureID> m_Textures;
};

#define EXPECT_PIXEL_NEAR(pixel, R, G, B, tolerance)                                                         \
    do                                                                                                       \
    {                                                                                                        \
        const HeadlessGLES::Pixel p_ = (pixel);                                                              \
        EXPECT_NEAR(p_.r, (R), (tolerance));                                                                 \
        EXPECT_NEAR(p_.g, (G), (tolerance));                                                                 \
        EXPECT_NEAR(p_.b, (B), (tolerance));                                                                 \
    } while (0)
