// The GL dispatch table and its counting mode, and the device's caches seen through it: a request
// whose value is already in effect must not reach GL.
//
// Calls the device sends on every request by design, and which the cache tests therefore allow:
//   - SetViewport (glViewport), SetScissorRect (glScissor), Clear (glClear and its clear values);
//   - SetWorldMatrix, SetProjectionMatrix (glMatrixMode, glLoadMatrixf, and for a rotated screen
//     glLoadIdentity/glRotatef/glMultMatrixf); GetMatrix (glGetFloatv);
//   - SetLight: position, spot direction, diffuse, specular and ambient (glLightfv); only the
//     enable, the attenuation and the cut-off are cached;
//   - SetTextureParams (glTexParameteri), texture upload, readback and screenshots;
//   - SetTextureCombiners outside the render loop (the property cache only holds inside it);
//   - every draw: array-buffer binds, client-array pointers, vertex-array-object binds and the
//     draw itself; immediate mode also enables and then resets every client array.
#include "GfxTestFixture.h"

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

namespace
{
// Stands in for the engine's render-loop flag. The device reads it through the hook below, and a
// test flips it to make the texture-stage cache hold.
bool gInsideRenderLoop = false;
bool InsideRenderLoop()
{
    return gInsideRenderLoop;
}

// Colour and alpha share the same factors. The parameter lets two states differ in the alpha test
// alone, which the state-object test relies on.
GfxBlendState AlphaBlend(int alphaTest = kFuncDisabled)
{
    GfxBlendState blend;
    blend.srcBlend = blend.srcBlendAlpha = kBlendSrcAlpha;
    blend.dstBlend = blend.dstBlendAlpha = kBlendOneMinusSrcAlpha;
    blend.alphaTest = alphaTest;
    return blend;
}

// A red square filling the view under identity matrices. data points into the object's own arrays,
// so a Square must stay where it was built and outlive its use; a copy would still point at the
// original.
struct Square
{
    float positions[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    uint8_t colors[4][4] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VertexBufferData data;

    Square()
    {
        data.channel[kShaderChannelVertex] = positions;
        data.channel[kShaderChannelColor] = colors;
        data.vertexCount = 4;
        data.indices = indices;
        // Six indices make two triangles from four corners, matching the counts passed to Draw in
        // the tests.
        data.indexCount = 6;
    }
};

// Feeds the two channels that Square fills, position and colour, to the matching vertex
// components.
Vorlex::ChannelAssigns PositionColorAssigns()
{
    Vorlex::ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    assigns.Bind(kShaderChannelColor, Vorlex::kVertexCompColor);
    return assigns;
}
} // namespace

// Uses a bare surface without a device, so the calls counted are exactly those written here.
TEST(GLESDispatch, CountingForwardsEveryCallAndCountsItPerEntryPoint)
{
    HeadlessGLES surface;
    ASSERT_TRUE(surface.Create(8, 8)) << surface.GetError();
    // Runs once the surface exists, as extension functions need a GL context to be looked up.
    LoadGLESExtensionEntryPoints();
    // Read through the direct table, to be compared with the answer of the counting table further
    // down.
    const bool framebufferObjects = gGL.HasFramebufferObject();
    ASSERT_TRUE(framebufferObjects);
    {
        // Counting lasts as long as this object: the inner scope ends it, and the check after the
        // scope sees the direct table restored.
        GLESCallCounter calls;
        GLint units = 0;
        gGL.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        EXPECT_EQ(units, 8); // the real answer came back through the wrapper
        gGL.Enable(GL_BLEND);
        gGL.Disable(GL_BLEND);
        // The repeat changes nothing in GL but must still be counted; the table counts calls and
        // does not filter them.
        gGL.Disable(GL_BLEND);
        GLint framebuffer = 0;
        gGL.GetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &framebuffer);
        // Binds the framebuffer already in use, so an extension entry point is exercised without
        // moving the render target.
        gGL.BindFramebufferOES(GL_FRAMEBUFFER_OES, (GLuint)framebuffer);
        // Called past the table on purpose: it checks that the calls reached GL and leaves the
        // total untouched.
        EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
        EXPECT_EQ(calls.Count(GLESEntry::Disable), 2u);
        EXPECT_EQ(calls.Count(GLESEntry::GetIntegerv), 2u);
        // One enable, two disables, two queries and one bind make 6.
        EXPECT_EQ(calls.Total(), 6u);
        // The list follows the table's order, not the order of the calls: glDisable comes first
        // although glEnable was called before it.
        EXPECT_EQ(calls.Describe(), "glDisable x2, glEnable x1, glGetIntegerv x2, glBindFramebufferOES x1");
        // Missing and present extension entry points look the same through the counting table.
        EXPECT_EQ(gGL.HasFramebufferObject(), framebufferObjects);
        calls.Reset();
        EXPECT_EQ(calls.Describe(), "none");
    }
    // The direct table is back: nothing is counted any more.
    EXPECT_EQ(gGL.Enable, &glEnable);
    EXPECT_EQ(std::string(GetGLESEntryName(GLESEntry::DrawElements)), "glDrawElements");
    EXPECT_EQ(std::string(GetGLESEntryName(GLESEntry::GenVertexArraysOES)), "glGenVertexArraysOES");
}

// A GL call written past the table would be invisible to the counting mode (and to anything
// else that relies on the table), so the engine's sources must not contain any.
TEST(GLESDispatch, EngineSourcesCallGLOnlyThroughTheTable)
{
    // The path is relative, so the test depends on being run two levels below the folder that
    // holds Runtime. The ASSERT stops it when run elsewhere.
    const std::filesystem::path runtime = std::filesystem::path("..") / ".." / "Runtime";
    ASSERT_TRUE(std::filesystem::is_directory(runtime));
    // Matches gl, a capital letter and an opening bracket, unless preceded by an identifier
    // character, a dot, > or a colon. So "glEnable (" is caught, while "myglEnable(",
    // "table.glEnable(" and "global(" are not.
    const std::regex rawCall(R"((^|[^A-Za-z0-9_.>:])gl[A-Z][A-Za-z0-9]*\s*\()");
    std::vector<std::string> offenders;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".inl"))
            continue;
        // The table itself has to name the GL functions, so its header and source are left out.
        if (entry.path().stem() == "GLESDispatch")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
        {
            const size_t start = line.find_first_not_of(" \t");
            // Skips lines that are wholly a // comment. A call named in a trailing or block
            // comment is still searched, so write such mentions without the bracket.
            if (start != std::string::npos && line.compare(start, 2, "//") == 0)
                continue;
            if (std::regex_search(line, rawCall))
                offenders.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
        }
    }
    // Joined into one string so that a single failure prints every offending place.
    std::string listing;
    for (const std::string& offender : offenders)
        listing += offender + "\n";
    EXPECT_EQ(listing, "");
}

class GLCallCountTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because m_Device is read on the next line.
        GfxDeviceTest::SetUp();
        device = m_Device;
        gInsideRenderLoop = false;
        {
            // Reads the current hooks, changes one and writes them back, so the others stay as
            // they were.
            GfxDeviceHooks hooks = GetGfxDeviceHooks();
            hooks.isInsideRenderLoop = &InsideRenderLoop;
            SetGfxDeviceHooks(hooks);
        }
    }

    void TearDown() override
    {
        // Cleared before the base class tears down, so the pointer does not outlast the test.
        device = nullptr;
        GfxDeviceTest::TearDown();
    }

    // The calls of `request` other than to the allowed entry points, as text ("none" when clean).
    std::string CallsBesides(const std::function<void()>& request, const std::set<GLESEntry>& allowed = {})
    {
        // Drops the calls made earlier, so the text covers this request alone.
        m_Calls.Reset();
        request();
        std::string text;
        for (int i = 0; i < (int)GLESEntry::Count; ++i)
        {
            const GLESEntry entry = (GLESEntry)i;
            // An allowed entry point is skipped whatever its count. A case that must limit the
            // number has to check Count itself, as the buffer test below does.
            if (m_Calls.Count(entry) == 0 || allowed.count(entry))
                continue;
            // Two glEnable calls and one glFogf would read "glEnable x2, glFogf x1" in table
            // order, which shows at once what slipped past the cache.
            text += (text.empty() ? "" : ", ") + std::string(GetGLESEntryName(entry)) + " x" +
                    std::to_string(m_Calls.Count(entry));
        }
        return text.empty() ? "none" : text;
    }

    // A single white texel is enough, as the tests look at calls and not at pixels. Every call
    // makes a new ID, so two textures never share a binding.
    TextureID NewTexture()
    {
        const TextureID id = m_Device->CreateTextureID();
        const uint8_t white[4] = {255, 255, 255, 255};
        m_Device->UploadTexture2D(id, kTexDim2D, white, 1, 1, kTexFormatRGBA32, 1, true, 0, 0);
        return id;
    }

    // A member is built before SetUp runs, so set-up calls may be in the counts. That is why
    // measurements start with Reset.
    GLESCallCounter m_Calls;
};

// Each case brings a state in and then asks for it again. The first step must reach GL and the
// second must not, apart from the calls listed as allowed.
TEST_F(GLCallCountTest, RequestsWhoseValueIsInEffectIssueNoGLCall)
{
    GfxDevice& d = *m_Device;
    const DeviceBlendState* blend = d.CreateBlendState(AlphaBlend());
    GfxDepthState depthDesc;
    depthDesc.depthFunc = kFuncLess;
    depthDesc.depthWrite = false;
    const DeviceDepthState* depth = d.CreateDepthState(depthDesc);
    GfxRasterState rasterDesc;
    rasterDesc.cullMode = kCullBack;
    rasterDesc.depthBias = 2;
    rasterDesc.slopeScaledDepthBias = 1.0f;
    const DeviceRasterState* raster = d.CreateRasterState(rasterDesc);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float red[4] = {1, 0, 0, 1};
    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.density = 0.25f;
    fog.start = 1.0f;
    fog.end = 9.0f;
    fog.color[1] = 0.5f;
    GfxVertexLight light;
    light.position = Vector4f(0, 0, -1, 0);
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
    light.quadAtten = 0.5f;
    // Two textures, so that one unit can hold a different one from the unit being tested.
    const TextureID first = NewTexture();
    const TextureID second = NewTexture();
    TextureCombinersHandle noStages = d.CreateTextureCombiners(0, nullptr, nullptr, false, false);
    // An ASSERT, as the handle is used by a case below and deleted at the end.
    ASSERT_TRUE(noStages.IsValid());
    Square square;
    GLESVBO clientBuffer;
    // Client mode draws straight from memory with no buffer object, which is why its case allows
    // pointer calls that the static buffer's case does not.
    clientBuffer.SetStreamMode(kStreamModeClient);
    clientBuffer.UpdateVertexData(square.data);
    clientBuffer.UpdateIndexData(square.data);
    GLESVBO staticBuffer;
    staticBuffer.UpdateVertexData(square.data);
    staticBuffer.UpdateIndexData(square.data);

    struct Case
    {
        const char* name;
        std::function<void()> prime;   // brings the state in, reaching GL
        std::function<void()> request; // asks for the same again
        std::set<GLESEntry> allowed;   // sent on every request by design
    };
    const auto drawClient = [&] { clientBuffer.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, 0, 0); };
    const auto drawStatic = [&] { staticBuffer.Draw(PositionColorAssigns(), 0, 6, 0, 2, 0, 4, 0, 0); };
    const Case cases[] = {
        {"blend state", [&] { d.SetBlendState(blend, 0.5f); }, [&] { d.SetBlendState(blend, 0.5f); }, {}},
        {"depth state", [&] { d.SetDepthState(depth); }, [&] { d.SetDepthState(depth); }, {}},
        {"raster state", [&] { d.SetRasterState(raster); }, [&] { d.SetRasterState(raster); }, {}},
        {"normalization and backface",
         [&]
         {
             d.SetNormalizationBackface(kNormalizationScale, true);
             d.SetUserBackfaceMode(true);
         },
         [&]
         {
             d.SetNormalizationBackface(kNormalizationScale, true);
             d.SetUserBackfaceMode(true);
         },
         {}},
        {"scissor test", [&] { d.SetScissor(true); }, [&] { d.SetScissor(true); }, {}},
        {"lighting and colour material",
         [&] { d.SetFFLighting(true, false, kColorMatAmbientAndDiffuse); },
         [&] { d.SetFFLighting(true, false, kColorMatAmbientAndDiffuse); },
         {}},
        {"material with colour material off",
         [&]
         {
             // Colour material is turned off first, because while it is on the current colour
             // drives part of the material.
             d.SetFFLighting(true, false, kColorMatDisabled);
             d.SetMaterial(grey, red, grey, grey, 0.5f);
         },
         [&] { d.SetMaterial(grey, red, grey, grey, 0.5f); },
         {}},
        {"light-model ambient", [&] { d.SetAmbient(grey); }, [&] { d.SetAmbient(grey); }, {}},
        {"current colour", [&] { d.SetColor(red); }, [&] { d.SetColor(red); }, {}},
        {"fog on", [&] { d.EnableFog(fog); }, [&] { d.EnableFog(fog); }, {}},
        {"fog off",
         [&]
         {
             // Fog has to be on before it is turned off, so that the repeated DisableFog meets a
             // state the device has really set.
             d.EnableFog(fog);
             d.DisableFog();
         },
         [&] { d.DisableFog(); },
         {}},
        {"light", [&] { d.SetLight(0, light); }, [&] { d.SetLight(0, light); }, {GLESEntry::Lightfv}},
        {"lights off",
         [&]
         {
             // Light 1 is switched on first so that DisableLights has something to turn off.
             d.SetLight(1, light);
             d.DisableLights(0);
         },
         [&] { d.DisableLights(0); },
         {}},
        {"texture bind after another unit",
         [&]
         {
             // Unit 1 is bound before unit 0, so both hold textures and unit 0 is the selected
             // one. Asking for unit 0 again must neither bind nor select.
             d.SetTexture(1, second, kTexDim2D);
             d.SetTexture(0, first, kTexDim2D);
         },
         [&] { d.SetTexture(0, first, kTexDim2D); },
         {}},
        {"texture unit off",
         [&]
         {
             d.SetTexture(1, second, kTexDim2D);
             d.ClearTexture(1);
         },
         [&] { d.ClearTexture(1); },
         {}},
        {"mip bias", [&] { d.SetTextureBias(0, 0.5f); }, [&] { d.SetTextureBias(0, 0.5f); }, {}},
        {"identity texture matrix",
         [&]
         {
             d.SetTexture(0, first, kTexDim2D);
             d.SetTextureTransform(0, kTexDim2D, kTexGenDisabled, true, nullptr);
             // The matrix goes out at draw time, so the case is primed by a BeforeDrawCall and
             // repeats just that call.
             d.BeforeDrawCall(false);
         },
         [&] { d.BeforeDrawCall(false); },
         {}},
        {"texture stages inside the render loop",
         [&]
         {
             d.SetTexture(0, first, kTexDim2D);
             // The property cache holds only inside the loop. The flag stays set for the request
             // that follows and is cleared at the start of the next case.
             gInsideRenderLoop = true;
             d.SetTextureCombiners(noStages, nullptr);
         },
         [&] { d.SetTextureCombiners(noStages, nullptr); },
         {}},
        {"client arrays",
         drawClient,
         drawClient,
         {GLESEntry::BindBuffer, GLESEntry::BindVertexArrayOES, GLESEntry::VertexPointer,
          GLESEntry::ColorPointer, GLESEntry::DrawElements}},
        // The vertex-array object holds the array set-up: no pointer is sent again.
        {"vertex-array object",
         drawStatic,
         drawStatic,
         {GLESEntry::BindBuffer, GLESEntry::BindVertexArrayOES, GLESEntry::DrawElements}},
    };
    for (const Case& c : cases)
    {
        // Without usable vertex-array objects the static buffer sends its pointers like client arrays.
        if (!gGraphicsCaps.hasVertexArrayObjects && std::string(c.name) == "vertex-array object")
            continue;
        SCOPED_TRACE(c.name);
        // Makes the device forget what it believes GL holds, so each case starts alike whatever
        // ran before it.
        d.InvalidateState();
        gInsideRenderLoop = false;
        m_Calls.Reset();
        c.prime();
        // Guards against an empty proof: if the first step sent nothing, silence from the second
        // would say nothing about the cache.
        EXPECT_GT(m_Calls.Total(), 0u) << "the case must bring in a state that differs";
        EXPECT_EQ(CallsBesides(c.request, c.allowed), "none");
    }
    d.DeleteTextureCombiners(noStages);
}

// Follows one sequence of draws and compares the number of buffer binds per step with what GL
// reports as bound.
TEST_F(GLCallCountTest, DrawsBindTheirBufferAndTextureUnitOnlyWhenTheyChange)
{
    struct TexturedSquare
    {
        float positions[4][3] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        VertexBufferData data;
        // As with Square, data points into this object, so square has to live as long as the
        // updates that read it.
        TexturedSquare()
        {
            data.channel[kShaderChannelVertex] = positions;
            data.channel[kShaderChannelTexCoord0] = uvs;
            data.vertexCount = 4;
            data.indices = indices;
            data.indexCount = 6;
        }
    } square;
    Vorlex::ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
    assigns.Bind(kShaderChannelTexCoord0, Vorlex::kVertexCompTexCoord0);
    GLESVBO first, second, client;
    // Set before the updates below, so the data goes to client memory from the start.
    client.SetStreamMode(kStreamModeClient);
    for (GLESVBO* vbo : {&first, &second, &client})
    {
        vbo->UpdateVertexData(square.data);
        vbo->UpdateIndexData(square.data);
    }
    const auto draw = [&](GLESVBO& vbo) { vbo.Draw(assigns, 0, 6, 0, 2, 0, 4, 0, 0); };
    // Asks GL directly, which adds nothing to the counts and does not depend on the device's own
    // record.
    const auto boundBuffer = []
    {
        // -1 is no valid buffer name, so a query that fails cannot look like "nothing bound".
        GLint name = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &name);
        return name;
    };
    m_Device->InvalidateState();
    // Fixes the starting point: the first buffer is bound before counting begins.
    draw(first);

    // The order of the steps is part of the test, as each count depends on the buffer the step
    // before left bound. Moving to client memory costs one bind, to 0; drawing from it again costs
    // none.
    const struct
    {
        const char* name;
        // A reference, because the check below tells the client buffer apart by its address.
        GLESVBO& vbo;
        uint64_t bufferBinds;
    } steps[] = {
        {"the same buffer again", first, 0}, {"another buffer", second, 1},
        {"back to the first", first, 1},     {"client memory", client, 1},
        {"client memory again", client, 0},  {"a buffer after it", second, 1},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        m_Calls.Reset();
        draw(step.vbo);
        // The count covers every bind target, so a 1 also rules out a separate bind for the
        // indices.
        EXPECT_EQ(m_Calls.Count(GLESEntry::BindBuffer), step.bufferBinds);
        EXPECT_EQ(m_Calls.Count(GLESEntry::ClientActiveTexture), 0u); // unit 0 stays active
        EXPECT_EQ(m_Calls.Count(GLESEntry::DrawElements), 1u);
        // What GL holds matches: client memory is drawn with no buffer bound.
        EXPECT_EQ(boundBuffer(), &step.vbo == &client ? 0 : (GLint)step.vbo.GetBufferName());
    }
    // GL holds an error until it is read, so one check at the end covers the whole run of draws.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GLCallCountTest, AStateObjectSendsOnlyWhatDiffersFromTheOneInEffect)
{
    GfxDevice& d = *m_Device;
    const DeviceBlendState* plain = d.CreateBlendState(AlphaBlend());
    // Differs from plain in the alpha test alone, so the factors and the colour mask must not be
    // sent again.
    const DeviceBlendState* tested = d.CreateBlendState(AlphaBlend(kFuncGreater));
    d.SetBlendState(plain, 0.5f);
    m_Calls.Reset();
    d.SetBlendState(tested, 0.5f);
    EXPECT_EQ(m_Calls.Describe(), "glAlphaFunc x1, glEnable x1"); // same factors and mask: only the test

    GfxDepthState write;
    write.depthFunc = kFuncLEqual;
    write.depthWrite = true;
    // Copying and changing one field ensures that the write mask is the sole difference.
    GfxDepthState noWrite = write;
    noWrite.depthWrite = false;
    d.SetDepthState(d.CreateDepthState(write));
    m_Calls.Reset();
    d.SetDepthState(d.CreateDepthState(noWrite));
    // The depth test stays enabled with the same function, so a single mask call is enough.
    EXPECT_EQ(m_Calls.Describe(), "glDepthMask x1");

    // Invalidation forgets it all: the same request reaches GL again.
    d.InvalidateState();
    m_Calls.Reset();
    d.SetBlendState(tested, 0.5f);
    // After invalidation nothing counts as known. The two enables are for blending and the alpha
    // test, which were both already on in GL.
    EXPECT_EQ(m_Calls.Describe(), "glAlphaFunc x1, glBlendFunc x1, glColorMask x1, glEnable x2");
}

// Pins down the requests that bypass the cache. More calls than listed would be waste, and fewer
// would mean a new cache the other tests do not know of.
TEST_F(GLCallCountTest, UnconditionalRequestsSendExactlyTheirOwnCalls)
{
    GfxDevice& d = *m_Device;
    const Matrix4x4f identity = Matrix4x4f::identity;
    // Needed as an argument by the depth clear, which does not clear colour and so sends no clear
    // colour.
    const float black[4] = {0, 0, 0, 1};
    // The lists also show how the matrix mode is kept: a projection switches it and switches back,
    // so a world matrix needs no switch. The depth clear sends the mask because glClear obeys it.
    const struct
    {
        const char* name;
        std::function<void()> request;
        const char* calls;
    } cases[] = {
        {"viewport", [&] { d.SetViewport(0, 0, 32, 32); }, "glViewport x1"},
        {"scissor rectangle", [&] { d.SetScissorRect(0, 0, 8, 8); }, "glScissor x1"},
        {"world matrix", [&] { d.SetWorldMatrix(identity.GetPtr()); }, "glLoadMatrixf x1"},
        {"projection", [&] { d.SetProjectionMatrix(identity); }, "glLoadMatrixf x1, glMatrixMode x2"},
        {"depth clear", [&] { d.Clear(kGfxClearDepth, black, 1.0f, 0); },
         "glClear x1, glClearDepthf x1, glDepthMask x1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second round matters most: it asks for a value already in effect and must still send
        // the same calls.
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            m_Calls.Reset();
            c.request();
            EXPECT_EQ(m_Calls.Describe(), c.calls);
        }
    }
}

// The view is loaded when a draw, a light or a matrix read needs it, and only when GL's modelview
// differs: a renderer that swaps the view for the identity around its draw costs no load once GL
// holds both in turn. Each step's loads are counted and GL's modelview and matrix mode read back.
TEST_F(GLCallCountTest, TheViewReachesGLOnlyWhenSomethingSeesAChangedMatrix)
{
    GfxDevice& d = *m_Device;
    Square square;
    const Vorlex::ChannelAssigns assigns = PositionColorAssigns();
    GLESVBO vbo;
    vbo.SetStreamMode(kStreamModeClient);
    vbo.UpdateVertexData(square.data);
    vbo.UpdateIndexData(square.data);
    const auto draw = [&] { vbo.Draw(assigns, 0, 6, 0, 2, 0, 4, 0, 0); };
    const Matrix4x4f identity = Matrix4x4f::identity;
    Matrix4x4f view, other, world;
    // A shift, a scale and a sideways shift are easy to tell apart, so the matrix read back shows
    // which request GL is holding.
    view.SetTranslate(Vector3f(0, 0, -5));
    other.SetScale(Vector3f(2, 2, 2));
    world.SetTranslate(Vector3f(1, 0, 0));
    // Restoring the view at the end sends nothing by itself, so GL still holds the identity
    // afterwards. That is why a second run in a row costs no load.
    const auto cameraSpaceDraw = [&]
    {
        d.SetViewMatrix(identity.GetPtr());
        draw();
        d.SetViewMatrix(view.GetPtr());
    };
    d.InvalidateState();
    d.SetViewMatrix(view.GetPtr());
    // Puts the view into GL before counting, so the first step can expect 0 loads.
    draw();

    // The steps run in order and build on each other: both the loads and the held matrix follow
    // from what the previous step left in GL.
    const struct
    {
        const char* name;
        std::function<void()> request;
        uint64_t loads;
        Matrix4x4f held; // GL's modelview afterwards
    } steps[] = {
        {"the same view drawn again",
         [&]
         {
             d.SetViewMatrix(view.GetPtr());
             draw();
         },
         0, view},
        {"a camera-space draw", cameraSpaceDraw, 1, identity},
        {"another camera-space draw", cameraSpaceDraw, 0, identity},
        {"the view drawn after it", draw, 1, view},
        {"a world matrix after the view",
         [&]
         {
             d.SetViewMatrix(view.GetPtr());
             // The world matrix is loaded as the product view * world in one go, so the pending
             // view needs no load of its own.
             d.SetWorldMatrix(world.GetPtr());
         },
         1, view * world},
        {"the view again after the world matrix",
         [&]
         {
             // Setting the view drops the world matrix set before it: GL ends with the view alone,
             // not with view * world.
             d.SetViewMatrix(view.GetPtr());
             draw();
         },
         1, view},
        {"a projection between the view and the draw (its own load, then the view's)",
         [&]
         {
             d.SetViewMatrix(other.GetPtr());
             // The projection load must not use up the pending view. The draw still has to load
             // it, which makes 2.
             d.SetProjectionMatrix(identity);
             draw();
         },
         2, other},
        {"the matrix read back",
         [&]
         {
             d.SetViewMatrix(view.GetPtr());
             Matrix4x4f read;
             // Reading the matrix counts as a use, so the pending view is loaded before it is
             // read.
             d.GetMatrix(read.GetPtr());
             EXPECT_TRUE(CompareApproximately(read, view, 1e-6f));
         },
         1, view},
        {"GL changed behind the device, then invalidated",
         [&]
         {
             glMatrixMode(GL_MODELVIEW);
             glLoadIdentity();
             // Leaves the wrong mode selected. If InvalidateState did not bring modelview back,
             // the next load would go into the texture matrix.
             glMatrixMode(GL_TEXTURE);
             d.InvalidateState();
             d.SetViewMatrix(view.GetPtr());
             draw();
         },
         1, view},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        m_Calls.Reset();
        step.request();
        EXPECT_EQ(m_Calls.Count(GLESEntry::LoadMatrixf), step.loads);
        Matrix4x4f held;
        // Read from GL rather than the device, so a load skipped by mistake would show here even
        // when the count agrees.
        glGetFloatv(GL_MODELVIEW_MATRIX, held.GetPtr());
        EXPECT_TRUE(CompareApproximately(held, step.held, 1e-6f));
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // Checked after every step, since modelview loads are sent without selecting the mode
        // first.
        EXPECT_EQ(mode, GL_MODELVIEW);
    }

    // A light's position goes through the modelview at the time it is set: the new view, not the old.
    d.SetViewMatrix(identity.GetPtr());
    // Drawing makes GL hold the identity, so the view set next is pending when the light arrives.
    draw();
    d.SetViewMatrix(view.GetPtr());
    GfxVertexLight light;
    light.position = Vector4f(1, 2, 3, 1);
    d.SetLight(0, light);
    float eye[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, eye);
    // GL transforms the position when it is set: 3 - 5 = -2 with the new view. Had the identity
    // still been loaded, the result would be 3.
    EXPECT_FLOAT_EQ(eye[2], -2.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}
