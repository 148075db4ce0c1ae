// 100 pixel-correct GUI texts of 30 characters each (the GUI tests' small font) at 480x320 headless, as
// one GUI layer draws them. BM_GUITextFrame times every text's draw (its layout written straight into
// the device's dynamic buffer, the matrices and the pass); BM_BareTextQuads writes the same quads,
// laid out once beforehand, into the dynamic buffer and draws them with the same matrices and pass.
// Both report the fastest microseconds per frame with the device's draw calls taken off (their wall
// time, `with_draws_us`, kept); BM_GUITextFrame adds `x_bare`, its fastest frame over the bare one.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistration.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/GUI/GUIText.h"
#include "Runtime/GUI/TextMeshGenerator.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Graphics/GraphicsRegistration.h"
#include "Runtime/Input/InputRegistration.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialsRegistration.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/GUI/TestFont.h"
#include "tests/Support/RenderingStartup.h"
#include <GLES/gl.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{
constexpr int kTextCount = 100;
constexpr int kWidth = 480, kHeight = 320;
const char* const kBenchText = "QueltGUITextBenchmarkLineAbcde"; // 30 characters

double BenchWallSeconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

struct TextBenchScene
{
    HeadlessGLES surface;
    Camera* camera = nullptr;
    Font* font = nullptr;
    Quelt::Material* material = nullptr;
    std::vector<GUIText*> texts;
    std::string error;

    TextBenchScene()
    {
        if (!StartRenderingEngine(surface, kWidth, kHeight,
                                  []
                                  {
                                      RegisterTransformClasses();
                                      RegisterMiscTimeClasses();
                                      RegisterInputClasses();
                                      RegisterGraphicsClasses();
                                      RegisterMaterialsClasses();
                                      RegisterCameraClasses();
                                      RegisterMeshClasses();
                                      RegisterRenderLoopClasses();
                                      RegisterFontClasses();
                                      RegisterGUILayerClasses();
                                  }))
        {
            error = surface.GetError();
            return;
        }
        RenderManager* render = InstallRenderingManagers(kWidth, kHeight).render;
        auto* cameraObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        cameraObject->Reset();
        Attach<Transform>(*cameraObject);
        camera = &Attach<Camera>(*cameraObject);
        camera->SetClearFlags(Camera::kSolidColour);
        cameraObject->Activate();
        render->SetCurrentCamera(camera);

        material = Quelt::Material::CreateMaterial(
            "Shader \"Bench/GUIText\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull "
            "Off "
            "BindChannels { Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord } } } }",
            0);
        font = MakeTestFont();
        font->SetMaterial(material);
        for (int i = 0; i < kTextCount; ++i)
        {
            auto* object = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
            object->Reset();
            Attach<Transform>(*object).SetPosition(Vector3f(0.02f + 0.09f * static_cast<float>(i % 10),
                                                            0.98f - 0.09f * static_cast<float>(i / 10), 0));
            GUIText& text = Attach<GUIText>(*object);
            text.SetText(kBenchText);
            text.SetFont(PPtr<Font>(font));
            object->Activate();
            texts.push_back(&text);
        }
    }

    template <class T> static T& Attach(Quelt::GameObject& gameObject)
    {
        Object* component = Object::Produce(T::GetClassIDStatic());
        component->Reset();
        gameObject.AddComponent(*static_cast<Quelt::Component*>(component));
        return *static_cast<T*>(component);
    }
};

TextBenchScene& GetTextScene()
{
    static TextBenchScene* s_Scene = new TextBenchScene;
    return *s_Scene;
}

double gFastestBareText = 0.0;

// The fastest frame with the draw calls taken off, and that frame's whole wall time.
template <class Frame> void TimeTextFrames(benchmark::State& state, Frame frame)
{
    double fastest = 1e9, fastestTotal = 0.0;
    for (auto _ : state)
    {
        GetTextScene().camera->Setup(Camera::kRenderFlagSetRenderTarget);
        device->GetFrameStats().ResetFrame();
        const double start = BenchWallSeconds();
        frame();
        const double total = BenchWallSeconds() - start;
        const double built =
            total - static_cast<double>(device->GetFrameStats().GetDrawStats().drawTime) * 1e-9;
        glFinish();
        if (built < fastest)
        {
            fastest = built;
            fastestTotal = total;
        }
    }
    state.counters["us_per_frame"] = fastest * 1e6;
    state.counters["with_draws_us"] = fastestTotal * 1e6;
}

void BM_BareTextQuads(benchmark::State& state)
{
    TextBenchScene& scene = GetTextScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // Each text's quads and pixel position, laid out once.
    struct Laid
    {
        std::vector<TextMeshGenerator::Vertex> vertices;
        std::vector<UInt16> indices;
        Vector3f pixel;
    };
    std::vector<Laid> laid(scene.texts.size());
    for (size_t i = 0; i < scene.texts.size(); ++i)
    {
        TextMeshGenerator generator;
        scene.texts[i]->Configure(generator, scene.font);
        laid[i].vertices.resize(generator.m_Text.size() * 4);
        laid[i].indices.resize(generator.m_Text.size() * 6);
        int vertexCount = 0, indexCount = 0;
        AABB box;
        generator.Generate(laid[i].vertices.data(), laid[i].indices.data(), vertexCount, indexCount, box);
        laid[i].vertices.resize(vertexCount);
        laid[i].indices.resize(indexCount);
        const Vector3f position = scene.texts[i]->QueryComponent<Transform>()->GetPosition();
        laid[i].pixel =
            Vector3f(std::floor(kWidth * position.x + 0.5f), std::floor(kHeight * position.y + 0.5f), 0);
    }
    Shader* shader = scene.material->GetShader();
    DynamicVBO* vbo = device->GetDynamicVBO();
    const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
    TimeTextFrames(state,
                   [&]
                   {
                       for (const Laid& text : laid)
                       {
                           void* vertices = nullptr;
                           void* indices = nullptr;
                           if (!vbo->GetChunk(channels, text.vertices.size(), text.indices.size(),
                                              DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
                               continue;
                           std::memcpy(vertices, text.vertices.data(),
                                       text.vertices.size() * sizeof(TextMeshGenerator::Vertex));
                           std::memcpy(indices, text.indices.data(), text.indices.size() * sizeof(UInt16));
                           vbo->ReleaseChunk(text.vertices.size(), text.indices.size());
                           DeviceMVPMatricesState saved;
                           LoadPixelMatrix(Rectf(0, 0, kWidth, kHeight), *device, true, false);
                           Matrix4x4f view;
                           view.SetTranslate(text.pixel);
                           device->SetViewMatrix(view.GetPtr());
                           if (const Vorlex::ChannelAssigns* pass =
                                   scene.material->SetPassWithShader(0, shader, 0))
                               vbo->DrawChunk(*pass, text.indices.size() / 3);
                       }
                   });
    gFastestBareText = state.counters["us_per_frame"] * 1e-6;
}

void BM_GUITextFrame(benchmark::State& state)
{
    TextBenchScene& scene = GetTextScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    TimeTextFrames(state,
                   [&]
                   {
                       for (GUIText* text : scene.texts)
                           text->RenderGUIElement();
                   });
    if (gFastestBareText > 0.0)
        state.counters["x_bare"] = state.counters["us_per_frame"] * 1e-6 / gFastestBareText;
}
} // namespace

BENCHMARK(BM_BareTextQuads)->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_GUITextFrame)->Unit(benchmark::kMicrosecond)->Iterations(50);
