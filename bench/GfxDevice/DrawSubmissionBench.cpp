// Draw submission through the device against the same GL calls issued raw, in one run: 1,000
// small static meshes (4 vertices, 6 indices each) drawn with 10 textured, tinted materials,
// sorted by material as the render loop sorts them. Each frame applies a material's pass with
// `Material::SetPass` and draws its 100 meshes through their vertex buffers; the raw frame sends
// the fewest calls that draw the same frame (per material the texture enable and bind and the tint
// colour; per mesh the world matrix, its buffer bind, the position and texture-coordinate pointers
// (the unlit pass reads no normals) and the draw).
// Vertex-array objects are not used: this Mesa only raises GL_INVALID_OPERATION for them. Once per
// run both paths draw the frame into the surface and must give the same pixels with no GL error;
// otherwise every benchmark is skipped with the reason. Counters give the main thread's CPU time
// per frame; BM_DeviceOverRaw reports the ratio of the fastest device frame to the fastest raw
// frame as `x_bare` (target: within 1.3), and the GL calls per frame of both paths, so the two can
// be seen to match.
#include "External/vorlex/VorlexRuntime.h"
#include "Platform/HeadlessGLES.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/ShaderRuntimeHooks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "bench/Support/BenchClock.h"

#include <benchmark/benchmark.h>

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

using Quelt::Material;

namespace
{
constexpr int kMeshCount = 1000;
constexpr int kMaterialCount = 10;
constexpr int kSurfaceSize = 256;

const char kShaderText[] =
    "Shader \"Bench/TexturedTint\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) "
    "_MainTex (\"T\", 2D) = \"white\" {} } "
    "SubShader { Pass { Lighting Off SetTexture [_MainTex] { constantColor [_Color] combine texture * "
    "constant } } } }";

struct MeshVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

void IgnoreLog(const std::string&, const std::string&, LogType) {}

// The scene both paths draw, made once for the run.
struct Scene
{
    HeadlessGLES surface;
    bool ready = false;
    std::vector<Material*> materials;
    std::vector<Texture2D*> textures;
    std::vector<GLESVBO*> meshes;
    std::vector<Matrix4x4f> worlds;
    std::vector<MeshVertex> vertices;
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    // The raw path's own buffer objects over the same vertex data.
    std::vector<GLuint> rawBuffers;
    std::vector<float> rawColors; // 4 per material

    bool Build()
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        if (!surface.Create(kSurfaceSize, kSurfaceSize))
        {
            std::fprintf(stderr, "no surface: %s\n", surface.GetError().c_str());
            return false;
        }
        RegisterLogCallback(&IgnoreLog, false);
        Object::SetMaximumClassID(Object::kDefaultMaxClassID);
        RegisterBaseClassesClasses();
        RegisterGraphicsClasses();
        RegisterMaterialsClasses();
        RegisterPlaceholderClasses();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        ManagerContext::InitializeClasses();
        SetGfxDeviceHooks(GfxDeviceHooks());
        device = CreateGLESGfxDevice();
        device->SetViewport(0, 0, kSurfaceSize, kSurfaceSize);
        Vorlex::InstallShaderRuntime();
        Vorlex::InitVorlex();
        builtintex::GenerateBuiltinTextures();
        InstallTextureShaderHooks();
        RegisterShaderNameLookup();
        Vorlex::g_GlobalMaximumShaderLOD = INT_MAX;
        ScriptMapper* mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper)));
        SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);

        Material* first = Material::CreateMaterial(kShaderText, 0);
        if (!first || !first->GetShader())
            return false;
        for (int m = 0; m < kMaterialCount; ++m)
        {
            Material* material = m == 0 ? first : Material::CreateMaterial(*first, 0);
            Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
            texture->Reset();
            if (!texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1))
                return false;
            uint8_t* pixels = texture->GetRawImageData();
            for (int i = 0; i < 16 * 4; ++i)
                pixels[i] = (uint8_t)(40 + 20 * m + i);
            texture->UpdateImageData();
            const ColorRGBAf tint(0.1f * m, 1.0f - 0.1f * m, 0.5f, 1.0f);
            material->SetColor(Vorlex::FastPropertyName("_Color"), tint);
            material->SetTexture(Vorlex::FastPropertyName("_MainTex"), texture);
            materials.push_back(material);
            textures.push_back(texture);
            rawColors.insert(rawColors.end(), {tint.r, tint.g, tint.b, tint.a});
        }

        // A small square per mesh on a 40 x 25 grid in clip space.
        vertices.resize((size_t)kMeshCount * 4);
        for (int i = 0; i < kMeshCount; ++i)
        {
            const float x = -1.0f + 0.05f * (float)(i % 40);
            const float y = -1.0f + 0.08f * (float)(i / 40);
            const float corners[4][2] = {{0, 0}, {0, 0.03f}, {0.03f, 0.03f}, {0.03f, 0}};
            for (int k = 0; k < 4; ++k)
                vertices[(size_t)i * 4 + k] = {
                    {corners[k][0], corners[k][1], 0}, {0, 0, 1}, {corners[k][0] * 30, corners[k][1] * 30}};
            Matrix4x4f world = Matrix4x4f::identity;
            world.SetPosition(Vector3f(x, y, 0));
            worlds.push_back(world);

            GLESVBO* vbo = static_cast<GLESVBO*>(device->CreateVBO());
            VertexBufferData data;
            data.channel[kShaderChannelVertex] = vertices[(size_t)i * 4].position;
            data.channel[kShaderChannelNormal] = vertices[(size_t)i * 4].normal;
            data.channel[kShaderChannelTexCoord0] = vertices[(size_t)i * 4].uv;
            for (int c : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTexCoord0})
                data.channelStrides[c] = sizeof(MeshVertex);
            data.vertexCount = 4;
            data.indices = indices;
            data.indexCount = 6;
            vbo->UpdateVertexData(data);
            vbo->UpdateIndexData(data);
            meshes.push_back(vbo);

            // The raw path: the same interleaved vertices in a buffer object of its own.
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof(MeshVertex) * 4, &vertices[(size_t)i * 4], GL_STATIC_DRAW);
            rawBuffers.push_back(buffer);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        InvalidateVertexInputCacheGLES(); // the binds above went past the device
        direct = gGL;
        if (!CheckSamePixels())
            return false;
        ready = true;
        return true;
    }

    void DeviceFrame()
    {
        const Matrix4x4f identity = Matrix4x4f::identity;
        device->SetViewMatrix(identity.GetPtr());
        for (int m = 0; m < kMaterialCount; ++m)
        {
            const Vorlex::ChannelAssigns* channels = materials[m]->SetPass(0);
            if (!channels)
                continue;
            for (int i = m; i < kMeshCount; i += kMaterialCount)
            {
                device->SetWorldMatrix(worlds[i].GetPtr());
                meshes[i]->Draw(*channels, 0, 6, 0, 2, 0, 4, 0, 0);
            }
        }
    }

    // The fewest calls that draw the device's frame once the material state of a device frame is in
    // effect. `gl` is a table of the library's own entry points (or the counting table, to count
    // them). Leaves its last buffer bound and the arrays on, which the device cannot know: callers
    // invalidate the device's vertex-input cache before its next frame.
    void RawFrame(const GLESDispatch& gl)
    {
        gl.MatrixMode(GL_MODELVIEW);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.ClientActiveTexture(GL_TEXTURE0);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (int m = 0; m < kMaterialCount; ++m)
        {
            gl.Enable(GL_TEXTURE_2D);
            gl.BindTexture(GL_TEXTURE_2D, (GLuint)textures[m]->GetTextureID().m_ID);
            gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, &rawColors[(size_t)m * 4]);
            for (int i = m; i < kMeshCount; i += kMaterialCount)
            {
                gl.LoadMatrixf(worlds[i].GetPtr());
                gl.BindBuffer(GL_ARRAY_BUFFER, rawBuffers[i]);
                gl.VertexPointer(3, GL_FLOAT, sizeof(MeshVertex), (const void*)0);
                gl.TexCoordPointer(2, GL_FLOAT, sizeof(MeshVertex), (const void*)24);
                gl.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
            }
        }
    }
    void RawFrame() { RawFrame(direct); }

    // The frame drawn on a cleared surface, read back; false when GL reported an error meanwhile.
    bool DrawAndRead(bool throughDevice, std::vector<uint8_t>& pixels)
    {
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (throughDevice)
            DeviceFrame();
        else
        {
            RawFrame();
            InvalidateVertexInputCacheGLES();
        }
        pixels.assign((size_t)kSurfaceSize * kSurfaceSize * 4, 0);
        glReadPixels(0, 0, kSurfaceSize, kSurfaceSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            std::fprintf(stderr, "the %s frame raised GL error 0x%x\n", throughDevice ? "device" : "raw",
                         (unsigned)error);
        return error == GL_NO_ERROR;
    }

    // Both paths must draw the same, non-empty picture without a GL error (the device frame first, so
    // that its material state is in effect for the raw one, and once more after it).
    bool CheckSamePixels()
    {
        std::vector<uint8_t> device, raw, deviceAgain;
        if (!DrawAndRead(true, device) || !DrawAndRead(false, raw) || !DrawAndRead(true, deviceAgain))
            return false;
        size_t lit = 0;
        for (size_t i = 0; i < device.size(); i += 4)
            lit += (device[i] | device[i + 1] | device[i + 2]) != 0;
        if (lit == 0 || device != raw || device != deviceAgain)
        {
            std::fprintf(stderr, "the two paths drew different pictures (%zu pixels lit)\n", lit);
            return false;
        }
        return true;
    }

    GLESDispatch direct; // the library's entry points
};

Scene& GetScene()
{
    static Scene* s_Scene = []
    {
        Scene* scene = new Scene();
        if (!scene->Build())
            std::fprintf(stderr, "the benchmark scene could not be built\n");
        return scene;
    }();
    return *s_Scene;
}

uint64_t CallsPerFrame(Scene& scene, bool throughDevice, std::string* describe = nullptr)
{
    scene.DeviceFrame(); // the state of a steady frame
    glFinish();
    GLESCallCounter calls;
    if (throughDevice)
        scene.DeviceFrame();
    else
        scene.RawFrame(gGL);
    if (describe)
        *describe = calls.Describe();
    const uint64_t total = calls.Total();
    if (!throughDevice)
        InvalidateVertexInputCacheGLES();
    return total;
}

template <bool kThroughDevice> void BM_Frame(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no scene");
        return;
    }
    double best = 1e9;
    for (auto _ : state)
    {
        const double start = ThreadSeconds();
        if (kThroughDevice)
            scene.DeviceFrame();
        else
            scene.RawFrame();
        const double seconds = ThreadSeconds() - start;
        best = std::min(best, seconds);
        state.PauseTiming();
        glFinish(); // the rasterizer's work is not submission
        if (!kThroughDevice)
            InvalidateVertexInputCacheGLES();
        state.ResumeTiming();
    }
    state.counters["cpu_us_per_frame_min"] = best * 1e6;
    state.counters["gl_calls_per_frame"] = (double)CallsPerFrame(scene, kThroughDevice);
}

// Alternates device and raw frames so both see the same machine state, and keeps the fastest of each.
void BM_DeviceOverRaw(benchmark::State& state)
{
    Scene& scene = GetScene();
    if (!scene.ready)
    {
        state.SkipWithError("no scene");
        return;
    }
    double bestDevice = 1e9;
    double bestRaw = 1e9;
    for (auto _ : state)
    {
        double start = ThreadSeconds();
        scene.DeviceFrame();
        bestDevice = std::min(bestDevice, ThreadSeconds() - start);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
        start = ThreadSeconds();
        scene.RawFrame();
        bestRaw = std::min(bestRaw, ThreadSeconds() - start);
        state.PauseTiming();
        glFinish();
        InvalidateVertexInputCacheGLES();
        state.ResumeTiming();
    }
    std::string deviceCalls;
    std::string rawCalls;
    state.counters["device_us_per_frame"] = bestDevice * 1e6;
    state.counters["raw_us_per_frame"] = bestRaw * 1e6;
    state.counters["x_bare"] = bestDevice / bestRaw;
    state.counters["device_gl_calls"] = (double)CallsPerFrame(scene, true, &deviceCalls);
    state.counters["raw_gl_calls"] = (double)CallsPerFrame(scene, false, &rawCalls);
    state.SetLabel("device: " + deviceCalls + " | raw: " + rawCalls);
}
} // namespace

BENCHMARK(BM_Frame<true>)->Name("BM_DeviceFrame")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_Frame<false>)->Name("BM_RawFrame")->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_DeviceOverRaw)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
