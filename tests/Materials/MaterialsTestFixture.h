// Shared pieces of the shader-asset, name-map and material tests: a fixture with the shader runtime
// and a fresh name map installed, a log capture that also sees console lines, helpers that make
// shaders from text, byte helpers over the real streamed transfers, and drawing helpers for the
// device on the program's headless surface (shaders only build with a device: passes need its
// texture combiners).
#pragma once

#include "External/vorlex/VorlexRuntime.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/GfxTestDrawing.h"
#include "tests/Support/LogCapture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The one 64x64 headless surface the test program draws into; the device (`device`) on it is made
// once for the whole program, as the player makes it once, since shaders built against it (the
// default shader among them) keep device objects for the rest of the run.
HeadlessGLES& TestSurface();
constexpr int kTestSurfaceSize = 64;

// The bytes of `value` written as one field by the streamed writer.
template <class T> std::vector<uint8_t> WriteBytes(T& value)
{
    std::vector<uint8_t> bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(0, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    stream.Transfer(value, "Base");
    stream.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads `value` as one field from `bytes`; answers whether the read stayed in bounds.
template <class T> bool ReadBytes(std::vector<uint8_t>& bytes, T& value)
{
    MemoryCacher store(&bytes, bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(0);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    stream.Transfer(value, "Base");
    const bool inBounds = !reader.IsOutOfBounds();
    reader.End();
    return inBounds;
}

// Little-endian byte building for hand-made fixtures.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    ByteBuilder& Int(int32_t v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
        return *this;
    }
    ByteBuilder& Float(float v)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
        return *this;
    }
    // SInt32 length, the characters, zero bytes up to a multiple of 4.
    ByteBuilder& String(const std::string& s)
    {
        Int((int32_t)s.size());
        bytes.insert(bytes.end(), s.begin(), s.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
};

// Shader assets, the name map and materials, with the shader runtime and a fresh name map installed.
class MaterialsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(device, nullptr) << TestSurface().GetError();
        Vorlex::SetShaderRuntimeHooks(Vorlex::ShaderRuntimeHooks());
        Vorlex::InstallShaderRuntime();
        InstallTextureShaderHooks();
        RegisterShaderNameLookup();
        Vorlex::g_GlobalMaximumShaderLOD = INT_MAX;
        m_Mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper)));
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_Log.emplace();
        // After the capture, which silences the console: this file sees what is printed.
        m_Console = std::tmpfile();
        m_PreviousConsole = SetConsoleFile(m_Console);
    }

    void TearDown() override
    {
        SetConsoleFile(m_PreviousConsole);
        if (m_Console)
            std::fclose(m_Console);
        m_Console = nullptr;
        m_Log.reset();
        // Newest first: materials go before the shaders they use.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroySingleObject(m_Objects[i]);
        m_Objects.clear();
        DestroySingleObject(m_Mapper); // empties slot 4
        m_Mapper = nullptr;
        Vorlex::g_GlobalMaximumShaderLOD = INT_MAX;
    }

    template <class T> T* Track(T* object)
    {
        if (object)
            m_Objects.push_back(object);
        return object;
    }

    // A shader object loaded from text as if read from a file (AwakeFromLoad parses).
    Shader* LoadShader(const std::string& text, bool registerInMap = true)
    {
        Shader* shader = Track(static_cast<Shader*>(Object::Produce(ClassID(Shader))));
        shader->Reset();
        shader->SetScriptDontDirty(text);
        shader->AwakeFromLoad(kDidLoadFromDisk);
        if (registerInMap)
            m_Mapper->AddShader(*shader);
        return shader;
    }

    Quelt::Material* NewMaterial(Shader* shader)
    {
        return Track(shader ? Quelt::Material::CreateMaterial(*shader, 0)
                            : static_cast<Quelt::Material*>(Object::Produce(ClassID(Material))));
    }

    int CountLines(const std::string& text, LogType type) const { return m_Log->CountExactly(text, type); }
    // Everything written to the console since the test started.
    std::string ConsoleText() const
    {
        std::string text;
        if (!m_Console)
            return text;
        std::fflush(m_Console);
        const long end = std::ftell(m_Console);
        std::rewind(m_Console);
        text.resize((size_t)end);
        if (end > 0 && std::fread(&text[0], 1, (size_t)end, m_Console) != (size_t)end)
            text.clear();
        std::fseek(m_Console, 0, SEEK_END);
        return text;
    }
    // Occurrences of `line` in the console output from byte `from` on.
    int ConsoleLines(const std::string& line, size_t from = 0) const
    {
        const std::string text = ConsoleText();
        int count = 0;
        for (size_t at = text.find(line, from); at != std::string::npos;
             at = text.find(line, at + line.size()))
            ++count;
        return count;
    }
    int Errors(const std::string& text) const { return CountLines(text, LogType_Error); }

    ScriptMapper* m_Mapper = nullptr;
    std::vector<Object*> m_Objects;
    std::optional<LogCapture> m_Log;
    FILE* m_Console = nullptr;
    FILE* m_PreviousConsole = nullptr;
};

// Drawing with materials and reading the surface back.
class MaterialsDeviceTest : public MaterialsTest
{
protected:
    HeadlessGLES::Pixel Pixel() const
    {
        return TestSurface().ReadPixel(kTestSurfaceSize / 2, kTestSurfaceSize / 2);
    }

    void ClearTo(float r, float g, float b)
    {
        const float color[4] = {r, g, b, 1.0f};
        GfxBlendState blend;
        GfxDepthState depth;
        depth.depthWrite = true;
        depth.depthFunc = kFuncAlways;
        device->SetBlendState(device->CreateBlendState(blend), 0.0f);
        device->SetDepthState(device->CreateDepthState(depth));
        device->Clear(kGfxClearColor | kGfxClearDepth, color, 1.0f, 0);
    }

    // A full-screen square with texture coordinates and no vertex colours, so the pass decides.
    void DrawQuad() { GfxTestDrawing::DrawArraysQuad(*device, 0, 0, 0, 1, true); }
};

#define EXPECT_PIXEL_NEAR(pixel, R, G, B, tolerance)                                                         \
    do                                                                                                       \
    {                                                                                                        \
        const HeadlessGLES::Pixel p_ = (pixel);                                                              \
        EXPECT_NEAR(p_.r, (R), (tolerance));                                                                 \
        EXPECT_NEAR(p_.g, (G), (tolerance));                                                                 \
        EXPECT_NEAR(p_.b, (B), (tolerance));                                                                 \
    } while (0)
