// Vertex lights, material, fog and texture units, observed through rendered pixels and GL queries.
#include "GfxTestFixture.h"

namespace
{
// Black ambient takes the scene-wide light out of the sum, so a lit pixel shows the vertex lights'
// share alone.
const float kBlack[4] = {0, 0, 0, 1};

// Builds a white light with w = 0, which marks a direction rather than a place. The point and spot
// tests start from it and set w to 1; fields not set here keep the defaults of GfxVertexLight.
GfxVertexLight DirectionalLight(float x, float y, float z)
{
    GfxVertexLight light;
    light.position = Vector4f(x, y, z, 0);
    light.color[0] = light.color[1] = light.color[2] = light.color[3] = 1.0f;
    // A negative angle means no cone: the point-light test below reads it back from GL as a
    // cut-off of 180.
    light.spotAngle = -1.0f;
    return light;
}

// Uploads an RGBA texture straight through GL under a device-made ID.
TextureID MakeTexture(GfxDevice& device, int width, int height, const std::vector<uint8_t>& rgba)
{
    // Works through the active unit's binding, so the order matters: SetTexture must bind the new
    // ID before glTexImage2D, which writes to whatever texture is bound. rgba must hold width *
    // height * 4 bytes.
    const TextureID id = device.CreateTextureID();
    device.SetTexture(0, id, kTexDim2D);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The filter has to be set to one without mipmaps. GL's default minifying filter expects a
    // full mipmap chain, and a texture with level 0 alone would count as incomplete and not be
    // sampled.
    device.SetTextureParams(id, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
    return id;
}

// count must match what GL writes for name: 4 for positions and colours, 1 for cut-off, exponent
// and attenuation. A smaller count would let GL write past the vector.
std::vector<float> LightValue(GLenum light, GLenum name, int count)
{
    std::vector<float> v(count);
    glGetLightfv(light, name, v.data());
    return v;
}
} // namespace

class FixedFunctionTest : public GfxDeviceTest
{
protected:
    // Leaves diffuse reflection as the one source of colour: ambient, specular and emission are
    // black. A white light striking a face head-on then gives the diffuse colour itself, 255, 128,
    // 64.
    void SetUpLitMaterial()
    {
        // Colour material stays off so that the values given to SetMaterial count, not the current
        // colour.
        m_Device->SetFFLighting(true, false, kColorMatDisabled);
        m_Device->SetAmbient(kBlack);
        // Three different values, so that swapped channels would show in the pixel.
        const float diffuse[4] = {1.0f, 0.5f, 0.25f, 1.0f};
        const float none[4] = {0, 0, 0, 1};
        m_Device->SetMaterial(none, diffuse, none, none, 0.0f);
    }
};

// Our directional lights give the direction the light travels; GL wants the direction towards it.
TEST_F(FixedFunctionTest, DirectionalLightLitsFacesItTravelsTowards)
{
    ClearTo(0, 0, 0);
    SetUpLitMaterial();
    // GL gets the negated direction (0, 0, 1). Its dot product with the +z normal is 1, so the
    // material's 1, 0.5, 0.25 arrive at full strength.
    m_Device->SetLight(0, DirectionalLight(0, 0, -1)); // travels down -z onto the +z-facing square
    DrawLitQuad(0, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 128, 64, 2);
    // Negating a zero may yield -0, which still compares equal to 0 here.
    EXPECT_EQ(LightValue(GL_LIGHT0, GL_POSITION, 4), (std::vector<float>{0, 0, 1, 0}));

    ClearTo(0, 0, 0);
    // The dot product is now -1, which GL clamps to 0. With black ambient nothing is left, hence a
    // black pixel.
    m_Device->SetLight(0, DirectionalLight(0, 0, 1)); // from behind
    DrawLitQuad(0, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 0, 0, 1);
    EXPECT_EQ(LightValue(GL_LIGHT0, GL_POSITION, 4), (std::vector<float>{0, 0, -1, 0}));
}

TEST_F(FixedFunctionTest, PointLightPositionIsSentUnchanged)
{
    // With w = 1 the vector is a place, so it must not be negated as a direction is: (1, 2, 3) has
    // to come back with its signs kept.
    GfxVertexLight point = DirectionalLight(1, 2, 3);
    point.position.w = 1;
    m_Device->SetLight(2, point);
    EXPECT_TRUE(Enabled(GL_LIGHT2));
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_POSITION, 4), (std::vector<float>{1, 2, 3, 1}));
    // 180 is GL's special value for a light that shines in every direction.
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_SPOT_CUTOFF, 1)[0], 180.0f);
}

// Tells cached from re-sent values by writing different ones straight to GL: what survives the
// next SetLight was not sent again.
TEST_F(FixedFunctionTest, SpotAngleSetsCutoffAndExponentOnlyWhenItChanges)
{
    GfxVertexLight spot = DirectionalLight(0, 0, 0);
    spot.position.w = 1;
    // The device takes the full cone angle while GL wants the half angle, so 30 becomes a cut-off
    // of 15.
    spot.spotAngle = 30;
    spot.spotDirection = Vector3f(0, 0, -1);
    spot.quadAtten = 0.25f;
    m_Device->SetLight(1, spot);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_CUTOFF, 1)[0], 15.0f);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_EXPONENT, 1)[0], 15.0f);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 1)[0], 0.25f);

    // Changed behind the device's back: a colour-only change re-sends colours, not the cached rest.
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 45.0f);
    // The device still believes 0.25 is in effect. As the next SetLight asks for 0.25 too, it must
    // skip the call and leave 2.0 standing.
    glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 2.0f);
    spot.color[1] = 0.5f;
    m_Device->SetLight(1, spot);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPOT_CUTOFF, 1)[0], 45.0f);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 1)[0], 2.0f);
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_DIFFUSE, 4)[1], 0.5f);
    // The light has one colour, and it feeds GL's specular term as well as the diffuse one.
    EXPECT_EQ(LightValue(GL_LIGHT1, GL_SPECULAR, 4)[1], 0.5f);
}

TEST_F(FixedFunctionTest, DisableLightsTurnsOffLightsFromTheFirstIndex)
{
    for (int i = 0; i < 4; ++i)
        m_Device->SetLight(i, DirectionalLight(0, 0, 1));
    // The argument is the first index to turn off, so lights 0 and 1 stay on while 2 and 3 go
    // dark.
    m_Device->DisableLights(2);
    EXPECT_TRUE(Enabled(GL_LIGHT1));
    EXPECT_FALSE(Enabled(GL_LIGHT2));
    EXPECT_FALSE(Enabled(GL_LIGHT3));
    // Turning a light off also blackens its colours in GL, so the flag is not the sole thing that
    // changes.
    EXPECT_EQ(LightValue(GL_LIGHT2, GL_DIFFUSE, 4), (std::vector<float>{0, 0, 0, 0}));
    // The same light as before, yet it must be sent again: DisableLights has to record the light
    // as off, or the cache would swallow this enable.
    m_Device->SetLight(2, DirectionalLight(0, 0, 1)); // re-enabled
    EXPECT_TRUE(Enabled(GL_LIGHT2));
}

// Input is limited to 0..1 and then multiplied by 128: 2.0 becomes 1 and sends 128, -1.0 becomes
// 0, and 0.5 sends 64. GL accepts exponents from 0 to 128 and rejects others with an error.
TEST_F(FixedFunctionTest, ShininessIsClampedToOneAndScaledTo128)
{
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    const struct
    {
        float shininess, sent;
    } cases[] = {{2.0f, 128.0f}, {-1.0f, 0.0f}, {0.5f, 64.0f}};
    for (const auto& c : cases)
    {
        m_Device->SetMaterial(grey, grey, grey, grey, c.shininess);
        // No case expects -5, so a query that writes nothing cannot pass by accident.
        GLfloat sent = -5;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &sent);
        EXPECT_EQ(sent, c.sent) << c.shininess;
    }
}

TEST_F(FixedFunctionTest, MaterialAmbientSpecularAndEmissionAlphaAreForcedToOne)
{
    const float half[4] = {0.5f, 0.25f, 0.125f, 0.3f};
    // With colour material on, GL would overwrite ambient and diffuse with the current colour and
    // hide what SetMaterial sent.
    m_Device->SetFFLighting(true, false, kColorMatDisabled);
    m_Device->SetMaterial(half, half, half, half, 0.1f);
    GLfloat v[4];
    for (GLenum which : {GL_AMBIENT, GL_SPECULAR, GL_EMISSION})
    {
        glGetMaterialfv(GL_FRONT, which, v);
        EXPECT_EQ(v[0], 0.5f);
        EXPECT_EQ(v[3], 1.0f);
    }
    // Diffuse is the exception and keeps its 0.3, since GL takes the alpha of a lit vertex from
    // the diffuse material.
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[3], 0.3f);
}

TEST_F(FixedFunctionTest, ColourMaterialTakesTheCurrentColour)
{
    ClearTo(0, 0, 0);
    SetUpLitMaterial();
    m_Device->SetLight(0, DirectionalLight(0, 0, -1));
    // From here the current colour replaces the ambient and diffuse material, so the orange set up
    // above must not show.
    m_Device->SetFFLighting(true, false, kColorMatAmbientAndDiffuse);
    EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
    const float green[4] = {0, 1, 0, 1};
    m_Device->SetColor(green);
    DrawLitQuad(0, 0, 0, 1);
    // Full green with no red proves the switch: the stored diffuse colour would have given 255,
    // 128, 64.
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 0, 255, 0, 1);

    // Clears earlier messages so that the one found below must come from the next request.
    m_Log->Clear();
    m_Device->SetFFLighting(true, false, kColorMatEmission);
    EXPECT_TRUE(
        LoggedError("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!"));
    // The unsupported mode is reported, but colour material stays enabled; a caller has to ask for
    // kColorMatDisabled to turn it off.
    EXPECT_TRUE(Enabled(GL_COLOR_MATERIAL));
    m_Device->SetFFLighting(false, false, kColorMatDisabled);
    EXPECT_FALSE(Enabled(GL_COLOR_MATERIAL));
    EXPECT_FALSE(Enabled(GL_LIGHTING));
}

TEST_F(FixedFunctionTest, AmbientAndColourAreSentOnlyWhenChanged)
{
    const float ambient[4] = {0.1f, 0.2f, 0.3f, 1};
    m_Device->SetAmbient(ambient);
    GLfloat v[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    const float other[4] = {0.9f, 0.9f, 0.9f, 1};
    // Plants a value the device does not know of. Repeating the ambient request must match the
    // cached 0.3 and send nothing, so 0.9 remains.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, other);
    m_Device->SetAmbient(ambient);
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[2], 0.9f);

    const float colour[4] = {0.25f, 0.5f, 0.75f, 1};
    m_Device->SetColor(colour);
    glGetFloatv(GL_CURRENT_COLOR, v);
    EXPECT_FLOAT_EQ(v[1], 0.5f);
}

// GL's linear factor is (end - depth) / (end - start). At depth 0.5 it is (2 - 0.5) / 2 = 0.75,
// leaving 191 of 255 red; at depth 1 it is 0.5, leaving 128.
TEST_F(FixedFunctionTest, LinearFogBlendsTowardsTheFogColourWithDistance)
{
    GfxFogParams fog;
    fog.mode = kFogLinear;
    // Green fog over a red square puts the fog's share in a channel of its own, so red and green
    // must add up to 255.
    fog.color[1] = 1.0f;
    fog.color[3] = 1.0f;
    fog.start = 0.0f;
    fog.end = 2.0f;
    // Linear fog does not use the density; it follows from start and end.
    fog.density = 1.0f;
    struct Case
    {
        float z; // eye-space depth = -z with identity matrices
        int red; // remaining red of the square
    };
    const Case cases[] = {{0.0f, 255}, {-0.5f, 191}, {-1.0f, 128}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.z);
        ClearTo(0, 0, 0);
        m_Device->EnableFog(fog);
        DrawImmediateQuad(c.z, 1, 0, 0);
        EXPECT_PIXEL_NEAR(Pixel(32, 32), c.red, 255 - c.red, 0, 2);
    }
    EXPECT_EQ(Integer(GL_FOG_MODE), GL_LINEAR);
    m_Device->DisableFog();
    EXPECT_FALSE(Enabled(GL_FOG));
    ClearTo(0, 0, 0);
    // The same depth that gave half green above must now give pure red, with no tolerance.
    DrawImmediateQuad(-1.0f, 1, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 0, 0, 0);
}

TEST_F(FixedFunctionTest, ExponentialFogUsesItsDensity)
{
    GfxFogParams fog;
    fog.mode = kFogExp2;
    fog.color[2] = 1.0f;
    fog.density = 1.0f;
    ClearTo(0, 0, 0);
    m_Device->EnableFog(fog);
    EXPECT_EQ(Integer(GL_FOG_MODE), GL_EXP2);
    DrawImmediateQuad(-1.0f, 1, 0, 0); // factor exp(-(1*1)^2) = 0.368
    // The factor keeps 0.368 * 255 = 94 of the red, and the remaining 161 comes from the blue fog.
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 94, 0, 161, 3);
}

TEST_F(FixedFunctionTest, RebindingTheSameTextureCountsOneRedundantChange)
{
    const TextureID id = m_Device->CreateTextureID();
    GfxDeviceStats& stats = m_Device->GetFrameStats();
    // Work done before this point may already have been counted, so the counters start from zero
    // here.
    stats.ResetFrame();
    m_Device->SetTexture(1, id, kTexDim2D);
    m_Device->SetTexture(1, id, kTexDim2D);
    EXPECT_EQ(stats.GetChanges().values[GfxDeviceStats::kStatTexture], 1);
    EXPECT_EQ(stats.GetRedundantChanges().values[GfxDeviceStats::kStatTexture], 1);
    // This query reads the active unit, so it also shows that SetTexture left unit 1 selected.
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), id.m_ID);
    EXPECT_TRUE(m_Device->IsTextureCreated(id));

    // Deleting forgets the binding: the same ID binds again.
    m_Device->DeleteTexture(id);
    // Had the device kept the old binding in its cache, this would count as redundant and leave GL
    // with no texture bound, because deleting a bound texture resets the binding to 0.
    m_Device->SetTexture(1, id, kTexDim2D);
    EXPECT_EQ(stats.GetChanges().values[GfxDeviceStats::kStatTexture], 2);

    // Clearing follows the same bookkeeping: the first call is change number 3, the repeat is
    // redundant change number 2.
    m_Device->ClearTexture(1);
    m_Device->ClearTexture(1);
    EXPECT_FALSE(Enabled(GL_TEXTURE_2D));
    EXPECT_EQ(stats.GetChanges().values[GfxDeviceStats::kStatTexture], 3);
    EXPECT_EQ(stats.GetRedundantChanges().values[GfxDeviceStats::kStatTexture], 2);
}

// Another GL user (the shell's surface) takes names from glGenTextures before the device starts;
// device IDs made on the context's thread and on threads without a context, at the same time, must
// neither repeat nor land on those names. The threads start counting before the context's thread
// has made any ID.
TEST_F(FixedFunctionTest, TextureIDsAreUniqueAcrossThreadsAndMissNamesGLHandedOut)
{
    // The fixture's device goes first so that the names below are taken before its replacement
    // starts. The new one is stored in m_Device, where the rest of the test expects it.
    delete m_Device;
    GLuint shellNames[3] = {};
    glGenTextures(3, shellNames);
    m_Device = CreateGLESGfxDevice();
    // One list per thread, 0 to 3 for the workers and 4 for this thread, so that collecting IDs
    // needs no lock.
    std::vector<int> seen[5];
    std::vector<std::thread> threads;
    // A GL context is current on one thread at a time, so these workers have none and
    // CreateTextureID must manage without GL. Each lambda binds its own list when created, not the
    // changing t.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [this, &list = seen[t]]()
            {
                for (int i = 0; i < 1000; ++i)
                    list.push_back(m_Device->CreateTextureID().m_ID);
            });
    // Runs while the workers are still counting, so both ways of making an ID overlap.
    for (int i = 0; i < 1000; ++i)
        seen[4].push_back(m_Device->CreateTextureID().m_ID);
    for (auto& t : threads)
        t.join();
    // Made after the counting threads: GL's next names lie below their count.
    for (int i = 0; i < 10; ++i)
        seen[4].push_back(m_Device->CreateTextureID().m_ID);
    std::vector<int> all;
    for (auto& list : seen)
        all.insert(all.end(), list.begin(), list.end());
    // Sorting puts equal IDs side by side for adjacent_find and is also what binary_search
    // requires.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    // The smallest ID must be above 0, which GL reserves for the default texture.
    EXPECT_GT(all.front(), 0);
    for (GLuint name : shellNames)
        EXPECT_FALSE(std::binary_search(all.begin(), all.end(), static_cast<int>(name))) << name;
    // Once the context's thread has made an ID past the threads' count, GL holds every name up to it,
    // so a name GL gives out later (a recreated surface) misses them all.
    GLuint later = 0;
    glGenTextures(1, &later);
    EXPECT_FALSE(std::binary_search(all.begin(), all.end(), static_cast<int>(later))) << later;
    // Deleted last: freeing these names earlier would let GL hand them out again and spoil the
    // comparison.
    glDeleteTextures(3, shellNames);
    glDeleteTextures(1, &later);
}

// Magnification never uses mipmaps, so the flag changes the minifying filter alone. Without
// mipmaps, trilinear has no second level to blend and equals bilinear.
TEST_F(FixedFunctionTest, TextureParamsChooseFiltersAndWrap)
{
    const TextureID id = m_Device->CreateTextureID();
    struct Case
    {
        TextureFilterMode filter;
        bool mipmaps;
        GLint mag, min;
    };
    const Case cases[] = {
        {kTexFilterNearest, false, GL_NEAREST, GL_NEAREST},
        {kTexFilterBilinear, false, GL_LINEAR, GL_LINEAR},
        {kTexFilterTrilinear, false, GL_LINEAR, GL_LINEAR},
        {kTexFilterNearest, true, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST},
        {kTexFilterBilinear, true, GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST},
        {kTexFilterTrilinear, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    };
    for (const Case& c : cases)
    {
        // Gives each combination its own number in a failure message: doubling the filter leaves
        // the lowest bit for the mipmap flag.
        SCOPED_TRACE(c.filter * 2 + c.mipmaps);
        m_Device->SetTextureParams(id, kTexDim2D, c.filter, kTexWrapRepeat, 1, c.mipmaps);
        GLint mag = 0, min = 0, wrap = 0;
        // The texture was never bound by the test itself, so these queries rely on
        // SetTextureParams leaving it bound.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(mag, c.mag);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(wrap, GL_REPEAT);
    }
    // An unknown wrap mode is reported and treated as clamp. The loop left GL_REPEAT behind, so
    // the clamp read below must come from this call.
    m_Device->SetTextureParams(id, kTexDim2D, kTexFilterNearest, (TextureWrapMode)5, 1, false);
    EXPECT_TRUE(LoggedError("Wrap mode not supported by OpenGLES!"));
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
}

TEST_F(FixedFunctionTest, AnisotropyIsCappedAndNeverSentWithoutTheExtension)
{
    // An ASSERT, because without the extension the queries below would be GL errors.
    ASSERT_TRUE(gGraphicsCaps.hasAnisoFilter); // llvmpipe has it
    const TextureID id = m_Device->CreateTextureID();
    // 1000 is beyond the limit and must be cut to maxAnisoLevel.
    m_Device->SetTextureParams(id, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 1000, false);
    GLfloat level = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    EXPECT_EQ(level, (float)gGraphicsCaps.maxAnisoLevel);

    // With the flag off, the request for 2 must not reach GL, so the level stays at the cap set
    // before.
    gGraphicsCaps.hasAnisoFilter = false;
    m_Device->SetTextureParams(id, kTexDim2D, kTexFilterBilinear, kTexWrapClamp, 2, false);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
    EXPECT_EQ(level, (float)gGraphicsCaps.maxAnisoLevel);
    // gGraphicsCaps is global, so the flag is put back for later tests. The check above is an
    // EXPECT, which does not leave the test early.
    gGraphicsCaps.hasAnisoFilter = true;
}

// Each unit records whether its texture coordinates come from the position or the normal. The
// query with a unit reads that record; the one without combines the units.
TEST_F(FixedFunctionTest, TexGenModesSetAndClearTheUnitMasks)
{
    const TextureID id = m_Device->CreateTextureID();
    m_Device->SetTexture(2, id, kTexDim2D);
    m_Device->SetTextureTransform(2, kTexDim2D, kTexGenEyeLinear, true, nullptr);
    EXPECT_TRUE(m_Device->IsPositionRequiredForTexGen(2));
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen(2));
    // Changing the mode must drop the old need as well as add the new one, or the unit would ask
    // for both.
    m_Device->SetTextureTransform(2, kTexDim2D, kTexGenSphereMap, true, nullptr);
    EXPECT_TRUE(m_Device->IsNormalRequiredForTexGen(2));
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen(2));
    EXPECT_TRUE(m_Device->IsNormalRequiredForTexGen());
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen());
    // An unused unit must stop asking for normals, or draws would go on requiring data no texture
    // reads.
    m_Device->ClearTexture(2);
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen(2));
    EXPECT_FALSE(m_Device->IsNormalRequiredForTexGen());
    EXPECT_FALSE(m_Device->IsPositionRequiredForTexGen());
}

TEST_F(FixedFunctionTest, TextureMatricesAreLoadedBeforeTheDraw)
{
    const TextureID id = m_Device->CreateTextureID();
    m_Device->SetTexture(1, id, kTexDim2D);
    Matrix4x4f placement;
    // Unequal scales per axis make a mixed-up matrix visible.
    placement.SetScale(Vector3f(2, 3, 1));
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenDisabled, false, placement.GetPtr());
    // SetTextureTransform records the matrix and BeforeDrawCall brings it to GL, so the check has
    // to come after this call.
    m_Device->BeforeDrawCall(false);
    Matrix4x4f loaded;
    // GL_TEXTURE_MATRIX is read from the active unit, so unit 1 is selected first.
    glActiveTexture(GL_TEXTURE1);
    glGetFloatv(GL_TEXTURE_MATRIX, loaded.GetPtr());
    EXPECT_TRUE(CompareApproximately(loaded, placement, 1e-6f));
    // Loading a texture matrix switches GL's matrix mode. It must be switched back, or a later
    // modelview load would land in the texture matrix.
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);

    // Eye-linear coordinates come from the position: placement x view x world.
    Matrix4x4f view;
    // The world matrix is still the identity, so the expected product below shortens to placement
    // * view.
    view.SetTranslate(Vector3f(0, 0, -3));
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenEyeLinear, false, placement.GetPtr());
    m_Device->BeforeDrawCall(false);
    glActiveTexture(GL_TEXTURE1);
    glGetFloatv(GL_TEXTURE_MATRIX, loaded.GetPtr());
    EXPECT_TRUE(CompareApproximately(loaded, placement * view, 1e-6f));

    // An unsupported mode is reported at draw time and loads the identity, which must replace the
    // placement matrix left from the step before.
    m_Device->SetTextureTransform(1, kTexDim2D, kTexGenCubeReflect, false, placement.GetPtr());
    m_Device->BeforeDrawCall(false);
    EXPECT_TRUE(LoggedError("TexGen cube modes are not supported by OpenGLES!"));
    glActiveTexture(GL_TEXTURE1);
    glGetFloatv(GL_TEXTURE_MATRIX, loaded.GetPtr());
    EXPECT_TRUE(loaded.IsIdentity());
}

// The matrix maps a normal's -1..1 to the texture's 0..1 by halving and adding 0.5: for (1, 0, 0),
// x gives 0.5 + 0.5 = 1 and y gives 0 + 0.5 = 0.5.
TEST_F(FixedFunctionTest, SphereMapMatrixMapsUnitNormalsIntoTheTexture)
{
    const TextureID id = m_Device->CreateTextureID();
    m_Device->SetTexture(0, id, kTexDim2D);
    Matrix4x4f world;
    world.SetScale(Vector3f(4, 4, 4)); // a scaled world matrix must not shrink the map
    m_Device->SetWorldMatrix(world.GetPtr());
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenSphereMap, true, nullptr);
    m_Device->BeforeDrawCall(false);
    Matrix4x4f loaded;
    glActiveTexture(GL_TEXTURE0);
    glGetFloatv(GL_TEXTURE_MATRIX, loaded.GetPtr());
    const Vector3f right = loaded.MultiplyPoint3(Vector3f(1, 0, 0));
    const Vector3f up = loaded.MultiplyPoint3(Vector3f(0, 1, 0));
    EXPECT_NEAR(right.x, 1.0f, 1e-6f);
    EXPECT_NEAR(right.y, 0.5f, 1e-6f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

TEST_F(FixedFunctionTest, TexturedSquareShowsTheTextureTexels)
{
    // 2x2 texture: red, green / blue, white (rows bottom to top).
    const std::vector<uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const TextureID id = MakeTexture(*m_Device, 2, 2, texels);
    m_Device->SetTexture(0, id, kTexDim2D);
    m_Device->SetTextureTransform(0, kTexDim2D, kTexGenDisabled, true, nullptr);
    // Replacing outputs the texel itself, so neither the current colour nor lighting can change
    // the exact values checked below.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    ClearTo(0, 0, 0);
    DrawImmediateQuad(0, 1, 1, 1);
    // The samples lie on either side of the centre at 32, one in each quarter. Nearest filtering
    // keeps a quarter uniform, which allows a tolerance of 0.
    EXPECT_PIXEL_NEAR(Pixel(10, 10), 255, 0, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(50, 10), 0, 255, 0, 0);
    EXPECT_PIXEL_NEAR(Pixel(10, 50), 0, 0, 255, 0);
    EXPECT_PIXEL_NEAR(Pixel(50, 50), 255, 255, 255, 0);
}
