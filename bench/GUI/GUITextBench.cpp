// 100 pixel-correct GUI texts of 30 characters each (the GUI tests' small font) at 480x320 headless, as
// one GUI layer draws them, against the same quads written straight. Each iteration draws one frame of
// each, alternating: the engine's (every text's draw: its layout written into the device's dynamic
// buffer, the matrices and the pass) and the bare one, which lays the same texts out into the dynamic
// buffer straight from a glyph table read out of the font once (each character's rectangles and
// advance, pixel-rounded as the engine rounds them) and draws them with the same matrices and pass. The
// engine is specified to lay a GUI text out again at every draw, so the bare side lays it out at every
// frame too: until it did, it copied quads laid out once beforehand, and the ratio compared a layout
// with a copy. The bare quads are checked against the engine's before timing.
// Counters: the fastest frame of each with the device's draw calls taken off, in microseconds
// (`us_per_frame` the engine's, `bare_us_per_frame`), their whole wall times (`with_draws_us`,
// `bare_with_draws_us`), and `x_bare`, the engine's fastest frame over the bare one.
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
#include "bench/Support/BenchClock.h"
#include "bench/Support/BenchScene.h"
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
        RenderingManagers managers;
        if (!StartSceneBench(
                surface, kWidth, kHeight,
                []
                {
                    RegisterFontClasses();
                    RegisterGUILayerClasses();
                },
                &managers))
        {
            error = surface.GetError();
            return;
        }
        camera = &AddBenchCamera(Vector3f(0, 0, 0));
        managers.render->SetCurrentCamera(camera);

        material = Quelt::Material::CreateMaterial(
            "Shader \"Bench/GUIText\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull "
            "Off "
            "BindChannels { Bind \"Vertex\", vertex Bind \"TexCoord\", texcoord } } } }",
            0);
        font = MakeTestFont();
        font->SetMaterial(material);
        for (int i = 0; i < kTextCount; ++i)
        {
            Quelt::GameObject* object = &NewGameObject();
            Attach<Transform>(*object).SetPosition(Vector3f(0.02f + 0.09f * static_cast<float>(i % 10),
                                                            0.98f - 0.09f * static_cast<float>(i / 10), 0));
            GUIText& text = Attach<GUIText>(*object);
            text.SetText(kBenchText);
            text.SetFont(PPtr<Font>(font));
            object->Activate();
            texts.push_back(&text);
        }
    }
};

TextBenchScene& GetTextScene()
{
    static TextBenchScene* s_Scene = new TextBenchScene;
    return *s_Scene;
}

// The fastest of the frames timed, with the draw calls taken off, and that frame's whole wall time.
struct FastestFrame
{
    double built = 1e9, total = 0.0;

    template <class Frame> void Time(Frame frame)
    {
        GetTextScene().camera->Setup(Camera::kRenderFlagSetRenderTarget);
        device->GetFrameStats().ResetFrame();
        const double start = WallSeconds();
        frame();
        const double wall = WallSeconds() - start;
        const double withoutDraws =
            wall - static_cast<double>(device->GetFrameStats().GetDrawStats().drawTime) * 1e-9;
        glFinish();
        if (withoutDraws < built)
        {
            built = withoutDraws;
            total = wall;
        }
    }
};

// A glyph of the bare side's table: what the engine's layout reads of a font glyph.
struct BareGlyph
{
    Rectf vert, uv;
    bool flipped = false;
    float advance = 0.0f;
};

// One text laid out straight from the table at the origin, pixel-rounded (x, y rounded to whole
// pixels, the pen after each glyph); a space writes four vertices at the pen and no indices. Answers
// the vertex and index counts.
void LayOutBare(const std::string& text, const BareGlyph* glyphs, TextMeshGenerator::Vertex* vertices,
                UInt16* indices, int& vertexCount, int& indexCount)
{
    vertexCount = 0;
    indexCount = 0;
    float pen = 0.0f;
    for (const char unit : text)
    {
        const BareGlyph& glyph = glyphs[static_cast<unsigned char>(unit)];
        TextMeshGenerator::Vertex* quad = vertices + vertexCount;
        if (unit == ' ')
        {
            const Vector3f at(std::floor(pen + 0.5f), 0.0f, 0.0f);
            for (int k = 0; k < 4; ++k)
                quad[k] = TextMeshGenerator::Vertex{at, Vector2f(0.0f, 0.0f)};
            vertexCount += 4;
            pen += glyph.advance;
            continue;
        }
        const float left = std::floor(pen + glyph.vert.x + 0.5f);
        const float right = std::floor(pen + glyph.vert.x + glyph.vert.width + 0.5f);
        const float bottom = std::floor(glyph.vert.y + 0.5f);
        const float top = std::floor(glyph.vert.y + glyph.vert.height + 0.5f);
        // Corners counter-clockwise from the lower left; a flipped glyph's first and third corners
        // exchange their texture coordinates.
        const float u0 = glyph.uv.x, u1 = glyph.uv.x + glyph.uv.width;
        const float v0 = glyph.uv.y + glyph.uv.height, v1 = glyph.uv.y;
        quad[0] = {Vector3f(left, bottom, 0.0f), Vector2f(u0, v0)};
        quad[1] = {Vector3f(right, bottom, 0.0f), Vector2f(u1, v0)};
        quad[2] = {Vector3f(right, top, 0.0f), Vector2f(u1, v1)};
        quad[3] = {Vector3f(left, top, 0.0f), Vector2f(u0, v1)};
        if (glyph.flipped)
            std::swap(quad[0].uv, quad[2].uv);
        const UInt16 b = static_cast<UInt16>(vertexCount);
        const UInt16 triangles[6] = {static_cast<UInt16>(b + 1), static_cast<UInt16>(b + 2), b,
                                     static_cast<UInt16>(b + 2), static_cast<UInt16>(b + 3), b};
        std::memcpy(indices + indexCount, triangles, sizeof(triangles));
        vertexCount += 4;
        indexCount += 6;
        pen = std::floor(pen + glyph.advance + 0.5f);
    }
}

// The bare side's texts, their pixel positions and the font's glyphs by character, as the engine's
// layout reads them (the bench texts are ASCII).
struct BareTexts
{
    struct Placed
    {
        std::string text;
        Vector3f pixel;
    };
    std::vector<Placed> placed;
    BareGlyph glyphs[256];
    std::string error;

    explicit BareTexts(TextBenchScene& scene)
    {
        for (const Font::CharacterInfo& info : scene.font->m_CharacterRects)
            if (info.index < 256 && info.size == 0 && info.style == 0)
            {
                BareGlyph& glyph = glyphs[info.index];
                glyph.vert = info.vert;
                glyph.uv = info.uv;
                glyph.flipped = info.flipped;
                glyph.advance = info.width * scene.font->m_Kerning;
            }
        placed.resize(scene.texts.size());
        for (size_t i = 0; i < scene.texts.size(); ++i)
        {
            TextMeshGenerator generator;
            scene.texts[i]->Configure(generator, scene.font);
            std::vector<TextMeshGenerator::Vertex> engine(generator.m_Text.size() * 4), bare(engine.size());
            std::vector<UInt16> engineIndices(generator.m_Text.size() * 6), bareIndices(engineIndices.size());
            int engineVertices = 0, engineIndexCount = 0, bareVertices = 0, bareIndexCount = 0;
            AABB box;
            generator.Generate(engine.data(), engineIndices.data(), engineVertices, engineIndexCount, box);
            placed[i].text = scene.texts[i]->GetText();
            LayOutBare(placed[i].text, glyphs, bare.data(), bareIndices.data(), bareVertices, bareIndexCount);
            if (bareVertices != engineVertices || bareIndexCount != engineIndexCount ||
                std::memcmp(bare.data(), engine.data(), sizeof(TextMeshGenerator::Vertex) * bareVertices) !=
                    0 ||
                std::memcmp(bareIndices.data(), engineIndices.data(), sizeof(UInt16) * bareIndexCount) != 0)
            {
                error = "the bare layout differs from the engine's";
                return;
            }
            const Vector3f position = scene.texts[i]->QueryComponent<Transform>()->GetPosition();
            placed[i].pixel =
                Vector3f(std::floor(kWidth * position.x + 0.5f), std::floor(kHeight * position.y + 0.5f), 0);
        }
    }

    void DrawFrame(TextBenchScene& scene) const
    {
        Shader* shader = scene.material->GetShader();
        DynamicVBO* vbo = device->GetDynamicVBO();
        const UInt32 channels = (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0);
        for (const Placed& text : placed)
        {
            const UInt32 units = static_cast<UInt32>(text.text.size());
            void* vertices = nullptr;
            void* indices = nullptr;
            if (!vbo->GetChunk(channels, units * 4, units * 6, DynamicVBO::kDrawIndexedTriangles, &vertices,
                               &indices))
                continue;
            int vertexCount = 0, indexCount = 0;
            LayOutBare(text.text, glyphs, static_cast<TextMeshGenerator::Vertex*>(vertices),
                       static_cast<UInt16*>(indices), vertexCount, indexCount);
            vbo->ReleaseChunk(vertexCount, indexCount);
            DeviceMVPMatricesState saved;
            LoadPixelMatrix(Rectf(0, 0, kWidth, kHeight), *device, true, false);
            Matrix4x4f view;
            view.SetTranslate(text.pixel);
            device->SetViewMatrix(view.GetPtr());
            if (const Vorlex::ChannelAssigns* pass = scene.material->SetPassWithShader(0, shader, 0))
                vbo->DrawChunk(*pass, indexCount / 3);
        }
    }
};

void BM_GUITextFrame(benchmark::State& state)
{
    TextBenchScene& scene = GetTextScene();
    if (!scene.error.empty())
    {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    const BareTexts bare(scene);
    if (!bare.error.empty())
    {
        state.SkipWithError(bare.error.c_str());
        return;
    }
    FastestFrame engine, straight;
    for (auto _ : state)
    {
        straight.Time([&] { bare.DrawFrame(scene); });
        engine.Time(
            [&]
            {
                for (GUIText* text : scene.texts)
                    text->RenderGUIElement();
            });
    }
    state.counters["us_per_frame"] = engine.built * 1e6;
    state.counters["with_draws_us"] = engine.total * 1e6;
    state.counters["bare_us_per_frame"] = straight.built * 1e6;
    state.counters["bare_with_draws_us"] = straight.total * 1e6;
    state.counters["x_bare"] = straight.built > 0.0 ? engine.built / straight.built : 0.0;
}
} // namespace

BENCHMARK(BM_GUITextFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);
