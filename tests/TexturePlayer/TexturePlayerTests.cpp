// plovex plays the bundle of tests/TexturePlayer/texture.json once; its probe script logs what
// Texture2D gives for picture files made with ImageMagick at build time, for PNG encoding, atlas
// packing and the pixel members; the game is landscape (480 x 320 on a turned 320 x 480 surface), and a
// second script asks for screenshots and reads the screen back. These tests read the lines and files.
#include "tests/ScriptedPlayer/PlovexRun.h"
#include "tests/Support/PictureCompare.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// One per process: the program's shards could play the bundle at once.
const std::string& Home()
{
    static const std::string home = std::string(QUELT_BUNDLE) + "/home-" + std::to_string(getpid());
    return home;
}

std::string SurfacePicture()
{
    return Home() + "/surface.png";
}

const ProcessResult& PlayedOnce()
{
    static const ProcessResult run = []
    {
        std::filesystem::remove_all(Home());
        std::filesystem::create_directories(Home());
        return RunPlovex(QUELT_BUNDLE, 4, {"--screenshot", SurfacePicture(), "--report-draws"},
                         {"QUELT_TEXTURE_IMAGES=" QUELT_TEXTURE_IMAGES, "XDG_DATA_HOME=" + Home()});
    }();
    return run;
}

std::vector<std::string> Lines(const std::string& mark)
{
    return MarkedLines(PlayedOnce().output, mark + ": ");
}

std::string Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (const std::string& line : lines)
        if (line.rfind(prefix + " ", 0) == 0)
            return line;
    return "missing: " + prefix;
}
} // namespace

TEST(TexturePlayer, ThePlayerRunsTheProbe)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
}

namespace
{
struct Colour
{
    int r, g, b, a;
};

bool ParseColour(const std::string& line, const std::string& key, Colour& out)
{
    const size_t at = line.find(" " + key + "=");
    return at != std::string::npos && std::sscanf(line.c_str() + at + key.size() + 2, "%d,%d,%d,%d", &out.r,
                                                  &out.g, &out.b, &out.a) == 4;
}

::testing::AssertionResult Near(const Colour& seen, const Colour& expected, int tolerance)
{
    if (std::abs(seen.r - expected.r) <= tolerance && std::abs(seen.g - expected.g) <= tolerance &&
        std::abs(seen.b - expected.b) <= tolerance && std::abs(seen.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seen.r << "," << seen.g << "," << seen.b << "," << seen.a;
}

// The placeholder's stored rows, bottom first: a red question mark on white.
const char* const kPlaceholder = "...RR.../...RR.../......../...RR.../....RR../.RR..RR./.RR..RR./..RRRR..";
} // namespace

// Each picture file: its size and format after LoadImage, and the texels at its top left (red: the
// channel and row order), top right and bottom right (grey). JPEG is lossy, hence the tolerance.
TEST(TexturePlayer, LoadImageDecodesEveryKindOfPicture)
{
    struct Case
    {
        const char* file;
        const char* sizeAndFormat;
        Colour top, right, bottom;
        int tolerance;
    };
    const Colour red{255, 0, 0, 255}, blue{0, 0, 255, 255}, grey{127, 127, 127, 255};
    const Case cases[] = {
        {"rgb.png", "16x16 ARGB32", red, blue, grey, 0},
        {"rgb16.png", "16x16 ARGB32", red, blue, grey, 0},
        {"interlaced.png", "16x16 ARGB32", red, blue, grey, 0},
        // Greyscale becomes RGB with equal channels (the luma of red and blue).
        {"grey.png", "16x16 ARGB32", {54, 54, 54, 255}, {18, 18, 18, 255}, grey, 1},
        // The palette's transparent entry keeps alpha 0.
        {"palette.png", "16x16 ARGB32", red, {0, 0, 0, 0}, grey, 0},
        // File gamma 1.0 on a screen gamma of 2.0: 127 becomes 255 x (127 / 255)^0.5 = 180.
        {"gamma.png", "16x16 ARGB32", red, blue, {180, 180, 180, 255}, 1},
        {"colour.jpg", "16x16 RGB24", red, blue, grey, 4},
        {"grey.jpg", "16x16 RGB24", {54, 54, 54, 255}, {18, 18, 18, 255}, grey, 2},
        // Cut halfway through the picture data: the top rows are there, the rest is the library's.
        {"cut-whole.jpg", "64x64 RGB24", red, red, {128, 128, 128, 255}, 4},
    };
    const std::vector<std::string> lines = Lines("load");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string line = Starting(lines, c.file);
        EXPECT_NE(line.find(std::string(" ok=True ") + c.sizeAndFormat + " "), std::string::npos) << line;
        Colour top{}, right{}, bottom{};
        ASSERT_TRUE(ParseColour(line, "top", top) && ParseColour(line, "right", right) &&
                    ParseColour(line, "bottom", bottom))
            << line;
        EXPECT_TRUE(Near(top, c.top, c.tolerance));
        EXPECT_TRUE(Near(right, c.right, c.tolerance));
        EXPECT_TRUE(Near(bottom, c.bottom, c.tolerance));
    }
}

// Bytes that are no picture the loaders take (CMYK JPEG, cut PNG, a PNG declaring a chunk longer than
// itself, seven bytes, no array) and a JPEG wider than any texture leave the placeholder, and LoadImage
// still answers true.
TEST(TexturePlayer, WhatNoLoaderTakesBecomesThePlaceholder)
{
    const std::vector<std::string> lines = Lines("load");
    for (const char* file : {"cmyk.jpg", "wide.jpg", "cut-whole.png", "long-text.png", "seven.bin", "null"})
    {
        const std::string line = Starting(lines, file);
        EXPECT_NE(line.find(" ok=True 8x8 RGB24 "), std::string::npos) << line;
        EXPECT_NE(line.find(std::string(" rows=") + kPlaceholder), std::string::npos) << line;
    }
}

TEST(TexturePlayer, EncodeToPNGRoundTrips)
{
    EXPECT_EQ(Starting(Lines("encode"), "bytes=True"), "bytes=True size=16x16 same=True");
}

// Atlas rectangles in the atlas's 0-1 space, each case worked by hand.
TEST(TexturePlayer, PackTexturesPlacesTheSources)
{
    const std::vector<std::string> lines = Lines("pack");
    const char* const expected[] = {
        // Four 64 x 64: the quarters of 128 x 128.
        "quarters atlas=128x128 ARGB32 [0,0,0.5,0.5] [0.5,0,0.5,0.5] [0,0.5,0.5,0.5] [0.5,0.5,0.5,0.5]",
        // 300 x 200 under 256: packed as 150 x 200, the atlas grows from 256 x 128 to 256 x 256.
        "halved atlas=256x256 ARGB32 [0,0,0.5859375,0.78125]",
        // A repeated source shares one place; null gets an empty rectangle.
        "repeated atlas=64x64 ARGB32 [0,0,1,1] [0,0,0,0] [0,0,1,1]",
        // The unreadable source is left out (and logged once), the others still packed.
        "unreadable atlas=128x64 ARGB32 [0,0,0.5,1] [0,0,0,0] [0.5,0,0.5,1]",
        // So is a source whose pixels scripts may not read.
        "read-disallowed atlas=128x64 ARGB32 [0,0,0.5,1] [0,0,0,0] [0.5,0,0.5,1]",
        // A maximum of 1000 packs as 512: two 400 x 400 shrink twice by a quarter, to 225.
        "uneven-maximum atlas=512x512 ARGB32 [0,0,0.4394531,0.4394531] [0.4394531,0,0.4394531,0.4394531]",
        // Padding 2: the second 10 x 10 starts 12 rows up after the atlas grew to 16 x 32.
        "padded atlas=16x32 ARGB32 [0,0,0.625,0.3125] [0,0.375,0.625,0.3125]",
        // Only null: nothing packed, the atlas untouched, one empty rectangle.
        "nothing atlas=2x2 ARGB32 [0,0,0,0]",
        // Forty 8 x 8 in at most 8 x 8: 100 shrink rounds do not fit them, null.
        "too-many failed",
    };
    ASSERT_EQ(lines.size(), std::size(expected)) << PlayedOnce().output;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
    const std::string& output = PlayedOnce().output;
    const std::string refusal = "Texture atlas needs textures to have Readable flag set!";
    // Once for each refused source (not per shrinking round): the unreadable and the read-disallowed one.
    size_t count = 0;
    for (size_t at = output.find(refusal); at != std::string::npos; at = output.find(refusal, at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
}

TEST(TexturePlayer, PixelMembersCheckTheirArguments)
{
    const std::vector<std::string> lines = Lines("api");
    // 64 x 32 with mip maps: 7 levels, 2048 and 512 colours; a block whose size overflows gives null;
    // a negative side gives the native message and an empty array.
    EXPECT_EQ(Starting(lines, "levels=7"), "levels=7 all=2048 level1=512 huge=True negative=0");
    EXPECT_NE(PlayedOnce().output.find("Width and height must be positive"), std::string::npos);
    // A rectangle larger than the texture: the read's message and no colours. A level the texture lacks:
    // the read's message and the rectangle's colours (one for a 1 x 1 texture's level 3).
    EXPECT_EQ(Starting(lines, "outside=0"), "outside=0 level=16 tiny-level3=1");
    EXPECT_NE(PlayedOnce().output.find("Texture rectangle is out of bounds (0 + 20000 > 32)"),
              std::string::npos);
    EXPECT_NE(PlayedOnce().output.find("Invalid mip level"), std::string::npos);
    const std::string invalid =
        "QueltEngine.QueltException: Failed to create texture because of invalid parameters.";
    EXPECT_EQ(Starting(lines, "create-wide"), "create-wide " + invalid);
    EXPECT_EQ(Starting(lines, "create-format"), "create-format " + invalid);
    EXPECT_EQ(Starting(lines, "create-empty"), "create-empty no exception");
    // Apply(true, true) drops the pixels: reading raises, loading a picture still works.
    EXPECT_NE(
        Starting(lines, "after-unreadable").find("QueltEngine.QueltException: Texture '' is not readable"),
        std::string::npos);
    EXPECT_EQ(Starting(lines, "load-unreadable"), "load-unreadable no exception");
}

namespace
{
// The PNG header's colour type (2 RGB, 6 RGBA); -1 when the file is no PNG.
int PNGColourType(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char header[26] = {};
    if (!file.read(header, sizeof(header)) || std::string(header + 12, 4) != "IHDR")
        return -1;
    return static_cast<unsigned char>(header[25]);
}
} // namespace

// CaptureScreenshot writes at the frame's end, under the last name asked for in the frame, an RGB PNG
// of the game's window in the game's orientation: the surface plovex saves, turned back (landscape
// left: window pixel (x, y), bottom-left origin, is drawn at surface pixel (y, 479 - x)).
TEST(TexturePlayer, CaptureScreenshotWritesTheGamesView)
{
    ASSERT_EQ(PlayedOnce().status, 0) << PlayedOnce().output;
    const std::string line = Starting(Lines("screen"), "size=480x320");
    const size_t folderAt = line.find("folder=");
    ASSERT_NE(folderAt, std::string::npos) << PlayedOnce().output;
    const std::string folder = line.substr(folderAt + 7);
    EXPECT_FALSE(std::filesystem::exists(folder + "/replaced.png"))
        << "the first request of the frame was kept";
    const std::string shotPath = folder + "/shot.png";
    EXPECT_EQ(PNGColourType(shotPath), 2);
    Picture shot, surface;
    ASSERT_TRUE(ReadPicture(shotPath, shot));
    ASSERT_TRUE(ReadPicture(SurfacePicture(), surface));
    ASSERT_EQ(shot.width, 480);
    ASSERT_EQ(shot.height, 320);
    ASSERT_EQ(surface.width, 320);
    ASSERT_EQ(surface.height, 480);
    int differing = 0;
    for (int row = 0; row < shot.height; ++row)
        for (int x = 0; x < shot.width; ++x)
        {
            const int y = shot.height - 1 - row;
            const int surfaceX = y;
            const int surfaceRow = surface.height - 1 - (shot.width - 1 - x);
            const unsigned char* a = &shot.rgba[(static_cast<size_t>(row) * shot.width + x) * 4];
            const unsigned char* b =
                &surface.rgba[(static_cast<size_t>(surfaceRow) * surface.width + surfaceX) * 4];
            differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        }
    EXPECT_EQ(differing, 0);
    // The red square near the game's top left, in the picture's top rows.
    const unsigned char* red = &shot.rgba[(static_cast<size_t>(320 - 256) * 480 + 72) * 4];
    EXPECT_EQ(std::vector<int>(red, red + 3), (std::vector<int>{255, 0, 0}));
    // A folder that does not exist: logged, nothing written.
    EXPECT_NE(PlayedOnce().output.find("Failed to store screen shot"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

// ReadPixels of window rectangles around the red square, the green square and the bottom-left
// corner reads those places of the game's view, not of the turned surface.
TEST(TexturePlayer, ScreenReadPixelsReadsTheWindowRectangle)
{
    EXPECT_EQ(Starting(Lines("screen"), "read"), "read 255,0,0 0,255,0 0,0,255") << PlayedOnce().output;
}

// Materials, textures and shaders from scripts, on a shader with a colour, a texture and a float in
// the transparent queue with a "Kind" tag.
TEST(TexturePlayer, MaterialsGiveDefaultsKeepValuesAndCopyIndependently)
{
    const std::vector<std::string> lines = Lines("material");
    const char* const expected[] = {
        // Names the material never had read as black, 0, scale 1, offset 0, identity and null.
        "absent colour=0,0,0,0 float=0 scale=1,1 offset=0,0 identity=True texture=True has=False,True",
        "defaults colour=1,1,1,1 shininess=0.5 queue=3000 tag=Glass missing=[] fallback=none",
        // A vector is stored as a colour and reads back either way.
        "set vector=0.25,0.5,0.75,1 colour=0.25,0.5,0.75,1 shininess=2 scale=2,3 offset=0.5,0.25 matrix=True",
        "texture set=True cleared=True",
        // A queue a script set survives a change of shader; an untouched material reads its shader's.
        "queue kept=2500 plain=2000 passes=1",
        "pass -1=False pass count=False",
        // The weight is clamped to [0, 1].
        "lerp 1.5=10 -1=0 0.25=2.5",
        // Copies of one source are independent of it and of each other.
        "copies 1,0,0,1 1,1,1,1 1,1,1,1",
        "copied shininess=10",
    };
    ASSERT_EQ(lines.size(), std::size(expected)) << PlayedOnce().output;
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]);
    const std::string& output = PlayedOnce().output;
    EXPECT_NE(output.find("Trying to access pass -1, but material"), std::string::npos);
    EXPECT_NE(output.find("Trying to copy properties from null material."), std::string::npos);
    const std::vector<std::string> api = Lines("api");
    EXPECT_EQ(Starting(api, "material-null-name"),
              "material-null-name System.ArgumentNullException: Value cannot be null.");
    EXPECT_EQ(Starting(api, "material-null-get"),
              "material-null-get System.ArgumentNullException: Value cannot be null.");
}

// After a grab pass's SetPass the drawing calls find no pass set up, even with a normal pass set
// before: each logs its request for SetPass first, and nothing else is logged.
TEST(TexturePlayer, AfterAGrabPassTheDrawingCallsAskForSetPassFirst)
{
    const std::string& output = PlayedOnce().output;
    const size_t begin = output.find("grab: begin normal=True passes=1 set=False");
    const size_t end = output.find("grab: end");
    ASSERT_NE(begin, std::string::npos) << output;
    ASSERT_NE(end, std::string::npos);
    std::vector<std::string> logged;
    std::istringstream between(output.substr(begin, end - begin));
    for (std::string line; std::getline(between, line);)
        if (!line.empty() && line.rfind("grab: ", 0) != 0 && line.rfind("Quelt", 0) != 0 &&
            line.rfind("(Filename", 0) != 0 && line != " ")
            logged.push_back(line);
    EXPECT_EQ(logged, (std::vector<std::string>{"Render requires material.SetPass before!",
                                                "DrawMesh requires material.SetPass before!"}));
}

TEST(TexturePlayer, TextureAndShaderSettingsReadBack)
{
    const std::vector<std::string> texture = Lines("texture");
    // 300 x 200 is stored on a 512 x 256 device texture: the texel size is of that.
    EXPECT_EQ(Starting(texture, "filter=Point"),
              "filter=Point wrap=Clamp aniso=4 bias=0.5 texel=0.001953125,0.00390625 native=True");
    EXPECT_EQ(Starting(texture, "limit=1"), "limit=1 back=0 aniso=Forced");
    const std::vector<std::string> shader = Lines("shader");
    EXPECT_EQ(Starting(shader, "find=True"), "find=True queue=3000 supported=True");
    EXPECT_EQ(Starting(shader, "lod=150"), "lod=150 global=300");
    const std::vector<std::string> api = Lines("api");
    EXPECT_NE(Starting(api, "texture-width").find("texture-width System.Exception: "), std::string::npos);
    EXPECT_EQ(Starting(api, "shader-null-texture"), "shader-null-texture System.NullReferenceException:");
}

// A 16-pixel cubemap: faces are images 0 to 5; a face outside them or a level outside 0 to 31 is
// refused with a message and an empty array (a level shifts the side unchecked otherwise).
// Changing the master texture limit uploads an unreadable texture again from its file: at 3 its
// 8 x 8 quadrants draw as the 1 x 1 level (their average), back at 0 as quadrants.
TEST(TexturePlayer, TheMasterTextureLimitReloadsAnUnreadableTextureFromItsFile)
{
    const std::string quadrants = "90,60,240;250,250,10;200,30,60;20,180,90";
    EXPECT_EQ(Starting(Lines("limit"), "before=" + quadrants),
              "before=" + quadrants + " limited=140,130,100;140,130,100;140,130,100;140,130,100 restored=" +
                  quadrants + " size=8x8")
        << PlayedOnce().output;
}

// The meshes and materials the engine makes for itself are found and destroyed by a script: a renderer
// drawing a stretched cube from its scaled copy, the plain blit and a text mesh's next layout make new
// ones and show the same as before (they read and wrote the freed ones: under ASan, a use after free).
TEST(TexturePlayer, MeshesAndMaterialsTheEngineMadeAreMadeAgainOnceAScriptDestroysThem)
{
    const std::string seen = "middle=255,0,0 side=255,0,0 halo=True blit=0,255,0 text=True";
    EXPECT_EQ(Starting(Lines("hidden"), "before"), "before " + seen) << PlayedOnce().output;
    EXPECT_EQ(Starting(Lines("hidden"), "after"), "after " + seen) << PlayedOnce().output;
    EXPECT_EQ(Starting(Lines("hidden"), "destroyed"), "destroyed meshes=True materials=True");
}

TEST(TexturePlayer, CubemapFacesAndLevelsAreChecked)
{
    const std::vector<std::string> lines = Lines("cubemap");
    EXPECT_EQ(Starting(lines, "size=16x16"), "size=16x16 format=ARGB32 face5=1,0,0,1 level2=16 level10=1");
    EXPECT_EQ(Starting(lines, "face2=0,0,1,1"), "face2=0,0,1,1 face6=0 level32=0 negative=0");
    const std::string& output = PlayedOnce().output;
    EXPECT_NE(output.find("GetPixels called on an undefined image (valid values are 0 - 5"),
              std::string::npos);
    EXPECT_NE(output.find("SetPixels called on an undefined image (valid values are 0 - 5"),
              std::string::npos);
    EXPECT_NE(output.find("Texture has non-power of two size"), std::string::npos);
    EXPECT_EQ(
        Starting(Lines("api"), "cubemap-oblong"),
        "cubemap-oblong QueltEngine.QueltException: Failed to create texture because of invalid parameters.");
}

// A camera renders a rig of six coloured walls into cubemaps: each face shows the wall along its axis
// (+X, -X, +Y, -Y, +Z, -Z), the top of a face first and its left as seen from the centre; a face mask
// renders only its faces; a format other than ARGB32 or RGB24 and a null cubemap are refused; a cube
// render texture is rendered into as well.
TEST(TexturePlayer, RenderToCubemapFillsTheFacesOfACubemap)
{
    const std::vector<std::string> lines = Lines("cuberender");
    EXPECT_EQ(Starting(lines, "all=True"),
              "all=True 0=255,0,0 1=0,255,0 2=0,0,255 3=255,0,255 4=255,255,255 5=128,128,128")
        << PlayedOnce().output;
    EXPECT_EQ(Starting(lines, "markers"), "markers up=255,255,0 down=255,0,0 right=0,255,255 left=255,0,0");
    EXPECT_EQ(Starting(lines, "after"), "after fov=True aspect=1.5");
    EXPECT_EQ(Starting(lines, "one=True"),
              "one=True 0=255,0,0 1=51,51,51 2=51,51,51 3=51,51,51 4=51,51,51 5=51,51,51");
    EXPECT_EQ(Starting(lines, "alpha=False"), "alpha=False null=False");
    // Into a cube render texture: face 0 shows the +X wall; a flat render texture is refused.
    EXPECT_EQ(Starting(lines, "target=True"),
              "target=True face0=255,0,0 flat=False active=True target-after=True");
    const std::string& output = PlayedOnce().output;
    EXPECT_NE(output.find("Render texture must be a cubemap"), std::string::npos);
    EXPECT_NE(output.find("Unsupported cubemap format - needs to be ARGB32 or RGB24"), std::string::npos);
    EXPECT_NE(output.find("Cubemap must not be null"), std::string::npos);
}

// A lens flare seen by a camera with a flare layer (--fixed-dt: every render one 0.02 s fade step)
// reaches its full brightness within a third of a second, goes dark within two thirds once a box
// collider (not drawn) stands between them, and comes back when the box is gone.
TEST(TexturePlayer, ALensFlareFadesInAndHidesBehindACollider)
{
    const std::vector<std::string> lines = Lines("flare");
    ASSERT_EQ(Starting(lines, "steps"), "steps third=17 twoThirds=34") << PlayedOnce().output;
    auto series = [&](const std::string& name)
    {
        std::vector<int> values;
        std::string text = Starting(lines, name);
        text = text.substr(std::min(text.size(), name.size() + 1));
        for (size_t at = 0; at < text.size();)
        {
            const size_t comma = std::min(text.find(',', at), text.size());
            values.push_back(std::atoi(text.substr(at, comma - at).c_str()));
            at = comma + 1;
        }
        return values;
    };
    const size_t third = 17, twoThirds = 34;
    for (const char* name : {"in", "back"})
    {
        const std::vector<int> in = series(name);
        ASSERT_EQ(in.size(), third + 1) << name;
        EXPECT_TRUE(std::is_sorted(in.begin(), in.end())) << name;
        EXPECT_GT(in[0], 0) << name << ": the first step shows it faintly";
        EXPECT_LT(in[third - 2], in[third - 1]) << name << ": still fading a step before a third of a second";
        EXPECT_EQ(in[third - 1], in[third]) << name << ": full at a third of a second";
        EXPECT_GT(in[third], 150) << name;
    }
    const std::vector<int> out = series("out");
    ASSERT_EQ(out.size(), twoThirds + 1);
    const std::vector<int> in = series("in");
    EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend()));
    EXPECT_LT(out[0], in[third]) << "the collider hides it from the first step on";
    EXPECT_GT(out[twoThirds - 2], 0) << "it fades rather than vanishes";
    EXPECT_EQ(out[twoThirds - 1], 0) << "dark at two thirds of a second";
    EXPECT_EQ(out[twoThirds], 0);
}

// The player draws no gizmos: set colour and matrix read back white and the identity.
TEST(TexturePlayer, GizmosDrawNothingAndReadFixedState)
{
    EXPECT_EQ(Starting(Lines("gizmos"), "color=1,1,1,1"), "color=1,1,1,1 identity=True");
}

// StaticBatchingUtility.Combine on a root of six 4-vertex quads (two materials, one mirrored) and one
// whose renderer has no material: one combined mesh of 28 vertices with a sub-mesh per quad, all seven
// point at it (the quad without material no longer stops the pass), the quad outside the root keeps
// its mesh, a second pass changes nothing, the device counts fewer draws, and the frame looks as before,
// the mirrored quad too.
TEST(TexturePlayer, StaticBatchingCombinesTheRootAndKeepsThePicture)
{
    const std::vector<std::string> lines = Lines("batch");
    EXPECT_EQ(
        Starting(lines, "combined"),
        "combined name=Combined Mesh (Batch Root) vertices=28 subMeshes=7 quad0=True,True quad1=True,True "
        "quad2=True,True quad3=True,True quad4=True,True quad5=True,True bare=True,True outside=False,False");
    EXPECT_EQ(Starting(lines, "again"), "again same=True");
    // The mirrored quad drew from a scaled copy of its own mesh before batching; batched it must draw
    // its part of the combined mesh (violet on the blue background, in a 16-bit surface).
    EXPECT_EQ(Starting(lines, "mirrored"), "mirrored before=132,0,255 after=132,0,255");
    EXPECT_EQ(Starting(lines, "pixels"), "pixels differing=0 of 20000");
    // The bundle has dynamic batching off: the seven drawn quads took seven draws on frame 2 and take
    // three from frame 3 on (four orange and two violet sub-meshes in a call each, the quad outside).
    int draws[4] = {};
    for (const std::string& line : Lines("plovex"))
    {
        int frame = 0, count = 0;
        if (std::sscanf(line.c_str(), "frame %d draws %d", &frame, &count) == 2 && frame >= 1 && frame <= 3)
            draws[frame] = count;
    }
    EXPECT_EQ(draws[2] - draws[3], 4) << draws[2] << " draws unbatched, " << draws[3] << " batched";
    // The mirrored quad's triangles are read backwards from its vertex offset; the others in order.
    const std::string subMeshes = Starting(lines, "subMeshes");
    int reversed = 0, forward = 0;
    for (size_t at = subMeshes.find('['); at != std::string::npos; at = subMeshes.find('[', at + 1))
    {
        int i[6];
        ASSERT_EQ(std::sscanf(subMeshes.c_str() + at, "[%d %d %d %d %d %d]", &i[0], &i[1], &i[2], &i[3],
                              &i[4], &i[5]),
                  6)
            << subMeshes;
        const int o = std::min({i[0], i[1], i[2], i[3], i[4], i[5]});
        const std::vector<int> seen(i, i + 6);
        if (seen == std::vector<int>{o + 3, o + 2, o, o + 2, o + 1, o})
            ++reversed;
        else if (seen == std::vector<int>{o, o + 1, o + 2, o, o + 2, o + 3})
            ++forward;
    }
    EXPECT_EQ(reversed, 1) << subMeshes;
    EXPECT_EQ(forward, 6) << subMeshes;
}

// Frustum planes of the identity are the clip cube's faces, normalised and pointing inwards; boxes are
// tested against every plane given (touching counts as inside, a frustum corner is conservative).
TEST(TexturePlayer, GeometryPlanesAndBoxTests)
{
    const std::vector<std::string> lines = Lines("geometry");
    EXPECT_EQ(Starting(lines, "identity"),
              "identity (1,0,0,1)(-1,0,0,1)(0,1,0,1)(0,-1,0,1)(0,0,1,1)(0,0,-1,1)");
    EXPECT_EQ(Starting(lines, "scaled-left"), "scaled-left (1,0,0,0.5)");
    EXPECT_EQ(Starting(lines, "boxes"),
              "boxes inside=True outside-right=False touching=True corner=True null=True empty=True");
    EXPECT_EQ(Starting(lines, "two-planes"), "two-planes far-z=True far-x=False");
    EXPECT_EQ(Starting(lines, "many-32"), "many-32 False");
    EXPECT_EQ(Starting(lines, "many-33"), "many-33 False");
    EXPECT_EQ(Starting(lines, "many-40"), "many-40 False");
    EXPECT_EQ(Starting(lines, "camera"), "camera ahead=True behind=False beyond-far=False");
    EXPECT_EQ(Starting(Lines("api"), "geometry-null-camera"),
              "geometry-null-camera System.NullReferenceException: Object reference not set to an instance "
              "of an object");
    EXPECT_EQ(Starting(lines, "short"), "short (0,0,0,0)(0,0,0,0)");
    EXPECT_NE(PlayedOnce().output.find("Extracting frustum planes needs an array of at least 6 planes"),
              std::string::npos);
}

// Light settings keep the clamps of the light (intensity [0, 8], range 0 for negative or NaN, spot angle
// [1, 179]); GetLights keeps registered lights of the type on the layer, a layer outside 0..31 none.
TEST(TexturePlayer, LightSettingsAndGetLights)
{
    const std::vector<std::string> lines = Lines("light");
    EXPECT_EQ(Starting(lines, "settings"),
              "settings intensity=8,0 range=0,0,7.5 spot=179,30 color=0.25,0.5,1,1 "
              "mode=2 shadows=2,0.25,0.5,2,3 mask=-2 attenuate=True constantBias=0");
    EXPECT_EQ(Starting(lines, "cookie"), "cookie kept=True cleared=True");
    EXPECT_EQ(Starting(lines, "pixel-lights"), "pixel-lights 3");
    EXPECT_EQ(Starting(lines, "found"), "found layer0-point=[pointA;] layer3-point=[pointA;pointB;pointD;] "
                                        "layer0-spot=[spotC;] directional=[] layer40=[] layer-1=[]");
    EXPECT_EQ(Starting(Lines("api"), "light-destroyed"), "light-destroyed System.NullReferenceException:");
}

// Quality levels stay within 0..5 (steps past an end change nothing), the level's values keep their
// clamps, the queued-frame limit is at most 10 and -1 for any negative value; render settings read back
// what was set, and a destroyed skybox material reads as none.
TEST(TexturePlayer, QualityAndRenderSettings)
{
    const std::vector<std::string> lines = Lines("settings");
    EXPECT_EQ(Starting(lines, "levels"), "levels 5,5,0,0,1");
    EXPECT_EQ(Starting(lines, "values"), "values cascades=2,1,4,4, distance=0 pixel-lights=5 queued=10,-1,3, "
                                         "texture-limit=1 back=True");
    EXPECT_EQ(Starting(lines, "render"), "render fog-flipped=True mode=1 color=0.5,0.25,0,1 linear=2,20 "
                                         "density=0.125 ambient=0.125,0.25,0.5,1 halo=0.75 flare=0.5 "
                                         "skybox-kept=True skybox-null=True skybox-destroyed=True");
}

TEST(TexturePlayer, ScreenResolutionsAndBorderColour)
{
    EXPECT_EQ(Starting(Lines("resolution"), "list=0,0"),
              "list=0,0 rate=60 width-kept=True bordered-created=False");
}

// Keywords and global texture environments from scripts; null names change nothing and raise nothing.
TEST(TexturePlayer, ShaderKeywordsAndGlobalTextureSettingsTakeNullNames)
{
    EXPECT_EQ(Starting(Lines("api"), "shader-globals"), "shader-globals no exception");
}

TEST(TexturePlayer, SkyboxMaterialReadsBack)
{
    EXPECT_EQ(Starting(Lines("skybox"), "kept=True"), "kept=True destroyed=True found=True");
}

namespace
{
size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}
} // namespace

// GL outside rendering: bad modes raise, the GPU projection is the input, modelview reads back, the
// pixel matrix needs a rendering camera, and the stacks log their overflow and underflow once each.
TEST(TexturePlayer, GLModesMatricesAndStacks)
{
    const std::vector<std::string> api = Lines("api");
    for (const char* mode : {"gl-begin-0", "gl-begin-2", "gl-begin-6"})
        EXPECT_EQ(Starting(api, mode),
                  std::string(mode) + " QueltEngine.QueltException: Invalid mode for GL.Begin");
    const std::vector<std::string> lines = Lines("gl");
    EXPECT_EQ(Starting(lines, "gpu-projection"), "gpu-projection True,True");
    EXPECT_EQ(Starting(lines, "modelview"),
              "modelview kept=True pixel-matrix-untouched=True identity=True restored=True");
    const std::string& output = PlayedOnce().output;
    const size_t start = output.find("gl: stack-test start"), end = output.find("gl: stack-test end");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string between = output.substr(start, end - start);
    EXPECT_EQ(Occurrences(between, "Matrix stack full depth reached"), 3u);
    EXPECT_EQ(Occurrences(between, "Matrix stack empty"), 3u);
}

// GL drawing after the camera: the quad fills the middle of the unit square, the line one pixel row.
TEST(TexturePlayer, GLDrawsAQuadAndALineAfterTheCamera)
{
    EXPECT_EQ(Starting(Lines("gl"), "drawn"),
              "drawn middle=ffff00 outside=0000ff line-column=0000ff,0000ff,00ff00,0000ff,0000ff,");
}

// A script lighting its own drawing: Graphics.SetupVertexLights sets the render settings' ambient with
// red, green and blue halved (0.4, 0.8, 0.4 gives 51,102,51), numbers only the lights of the list from 0
// (empty and destroyed entries take no number, so eight of them before the lamp leave it light 0), and
// switches every other light off: a null or empty list after a lit one shows the ambient alone. The lit
// square's middle pixel; the lamp (0.4, 0, 0.6) adds 102,0,153.
TEST(TexturePlayer, ScriptVertexLightsNumberTheLightsAfterTheHalvedAmbient)
{
    const Colour ambientOnly{51, 102, 51, 255}, lamp{153, 102, 204, 255};
    const struct
    {
        const char* name;
        Colour expected;
    } cases[] = {
        {"pair", lamp}, {"null", ambientOnly}, {"lit-again", lamp}, {"empty", ambientOnly}, {"gaps", lamp}};
    const std::vector<std::string> lines = Lines("vertexlights");
    ASSERT_EQ(lines.size(), 1u) << PlayedOnce().output;
    const std::string line = " " + lines[0];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Colour seen{0, 0, 0, 255};
        const std::string key = std::string(" ") + c.name + "=";
        const size_t at = line.find(key);
        ASSERT_NE(at, std::string::npos) << line;
        ASSERT_EQ(std::sscanf(line.c_str() + at + key.size(), "%d,%d,%d", &seen.r, &seen.g, &seen.b), 3)
            << line;
        // The screen keeps 5 bits of red and blue, 6 of green.
        EXPECT_TRUE(Near(seen, c.expected, 5));
    }
}

// Screen reads of the GL picture through rectangles whose floats are fractional (toward zero), NaN (0),
// huge or infinite (saturated, then clipped: far below the screen nothing is read).
TEST(TexturePlayer, ScreenReadRectanglesTruncateSaturateAndTakeNaNAsZero)
{
    EXPECT_EQ(Starting(Lines("gl"), "converted"), "converted ffff00,0000ff,ffff00,untouched,");
}

// The formats scripts name but cannot write pixels in: each makes a 4 x 4 texture of its own format;
// the pixel reader knows none but DXT (white, logged; a zeroed DXT3 block decodes to transparent
// black); the upload converts the float format (which the converter refuses), takes the 16-bit alpha
// and second RGB layout through their fallbacks and decodes the block formats, with the warnings.
TEST(TexturePlayer, TheFormatsScriptsCannotWriteReadAndUploadAsTheEngineTreatsThem)
{
    const std::vector<std::string> lines = Lines("texture-format");
    const char* const expected[] = {"ARGBFloat code=6 read=ARGBFloat size=4x4 pixel=255,255,255,255",
                                    "RGB24Alt code=8 read=RGB24Alt size=4x4 pixel=255,255,255,255",
                                    "Alpha16 code=9 read=Alpha16 size=4x4 pixel=255,255,255,255",
                                    "DXT3 code=11 read=DXT3 size=4x4 pixel=0,0,0,0",
                                    "ETC_RGB4 code=34 read=ETC_RGB4 size=4x4 pixel=255,255,255,255"};
    for (const char* line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    const std::string& output = PlayedOnce().output;
    for (const char* message :
         {"Float blitting is not supported in the standalone player",
          "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or DXT",
          "WARNING: DXT texture format is not supported, decompressing texture",
          "WARNING: ETC texture format is not supported, decompressing texture"})
        EXPECT_NE(output.find(message), std::string::npos) << message;
}

// A render texture made or borrowed without a format takes the device's default, that of the player's
// 16-bit surface; a format given is kept.
TEST(TexturePlayer, RenderTexturesWithoutAFormatTakeTheSurfacesOne)
{
    EXPECT_EQ(Starting(Lines("render-texture-format"), "made=RGB565"),
              "made=RGB565 temporary=RGB565,0 deep=RGB565,16 chosen=RGBA4444");
}

TEST(TexturePlayer, OcclusionAreaCentreAndSize)
{
    EXPECT_EQ(Starting(Lines("occlusion"), "defaults=0,0,0/1,1,1"), "defaults=0,0,0/1,1,1 set=1,2,3/4,5,6");
}

// Lightmaps from scripts: fresh objects per read, far and near textures in place, null arrays and
// elements raising with an empty message and leaving the list, more than 254 kept.
TEST(TexturePlayer, LightmapSettingsFromScripts)
{
    const std::vector<std::string> lines = Lines("lightmaps");
    EXPECT_EQ(Starting(lines, "count=2"), "count=2 fresh=True textures=True");
    EXPECT_EQ(Starting(Lines("api"), "lightmaps-null-element"),
              "lightmaps-null-element System.NullReferenceException:");
    EXPECT_EQ(Starting(Lines("api"), "lightmaps-null"), "lightmaps-null System.NullReferenceException:");
    EXPECT_EQ(Starting(lines, "after-null"), "after-null kept=2");
    EXPECT_EQ(Starting(lines, "many=300"), "many=300 mode=1");
}

// An additive load of a level with three lightmaps (written by the data builder) over the scene's three
// (set by the script): its lightmaps are appended in order, its lightmapped renderers' indices move from
// 1 and 2 to 4 and 5, one without a lightmap keeps none. Drawn with one shader of the three light modes,
// the first shows the fifth lightmap (the quadrants picture: bottom left, bottom right, top left, top
// right) through its lightmap pass, the second the sixth (the same picture, marked RGBM) through its RGBM
// pass (which drops the red), and the one without its vertex lighting: white lit by a red light.
TEST(TexturePlayer, AnAdditiveLoadAppendsItsLightmapsAndItsRenderersDrawTheRightOnes)
{
    const std::vector<std::string> lines = Lines("lightmap-merge");
    EXPECT_EQ(Starting(lines, "merged"),
              "merged count=6 third=null fourth='Flare cells' fifth='Read disallowed' sixth='RGBM quadrants' "
              "lit=4 rgbm=5 plain=-1")
        << PlayedOnce().output;
    const std::string drawn = Starting(lines, "drawn");
    const std::string plain = " plain ";
    ASSERT_NE(drawn.find(plain), std::string::npos) << drawn;
    EXPECT_EQ(drawn.substr(0, drawn.find(plain)),
              "drawn 90,60,240;250,250,10;200,30,60;20,180,90 rgbm 0,60,240;0,250,10;0,30,60;0,180,90");
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(drawn.c_str() + drawn.find(plain) + plain.size(), "%d,%d,%d", &r, &g, &b), 3)
        << drawn;
    EXPECT_GT(r, g + 100) << drawn;
    EXPECT_EQ(g, b) << drawn;
}

TEST(TexturePlayer, LensFlareSettingsReadBackAndNullFlaresClear)
{
    EXPECT_EQ(Starting(Lines("lensflare"), "defaults=1"),
              "defaults=1 RGBA(1.000, 1.000, 1.000, 0.000) True True set=3 RGBA(0.500, 0.250, 1.000, 1.000) "
              "True True")
        << PlayedOnce().output;
}

TEST(TexturePlayer, ProjectorSettingsAreStoredUnchanged)
{
    EXPECT_EQ(Starting(Lines("projector"), "defaults=0.1,100,60,1,False,10,0,True"),
              "defaults=0.1,100,60,1,False,10,0,True set=200,-1,True,-1 material-kept=True destroyed=True");
}

namespace
{
// A 32 x 32 map (top row first, rows joined by '/'): black outside the rows and columns given, and the
// bands of letters inside; each band is (letters, count) across and repeated `rows` times down.
struct Band
{
    std::string row;
    int rows;
};
std::string Map(int top, const std::vector<Band>& bands, int left)
{
    std::vector<std::string> rows(32, std::string(32, '.'));
    int y = top;
    for (const Band& band : bands)
        for (int i = 0; i < band.rows; ++i, ++y)
            rows[y].replace(left, band.row.size(), band.row);
    std::string map;
    for (int i = 0; i < 32; ++i)
        map += rows[i] + (i < 31 ? "/" : "");
    return map;
}
} // namespace

// Only the source rectangle's texels are drawn: its outer two texels are the borders, kept at two
// pixels while its middle stretches; without borders the rectangle's texels stretch over the quad.
TEST(TexturePlayer, DrawTextureShowsOnlyTheSourceRectangleWithItsBordersUnstretched)
{
    const std::string corner = "rr" + std::string(20, 'g') + "rr",
                      middle = "gg" + std::string(20, 'b') + "gg";
    EXPECT_EQ(Starting(Lines("drawtexture"), "bordered"),
              "bordered " + Map(4, {{corner, 2}, {middle, 16}, {corner, 2}}, 4))
        << PlayedOnce().output;
    const std::string plainEdge = "rrrr" + std::string(8, 'g') + "rrrr",
                      plainMiddle = "gggg" + std::string(8, 'b') + "gggg";
    EXPECT_EQ(Starting(Lines("drawtexture"), "plain"),
              "plain " + Map(4, {{plainEdge, 4}, {plainMiddle, 8}, {plainEdge, 4}}, 4));
}

// A queued mesh is drawn by its camera's next render whatever its shadow flags, in both forms.
TEST(TexturePlayer, DrawMeshDrawsWhateverTheShadowFlags)
{
    EXPECT_EQ(
        Starting(Lines("drawmeshflags"), "none"),
        "none empty tr False,False drawn matrix drawn tr False,True drawn matrix drawn tr True,False drawn "
        "matrix drawn tr True,True drawn matrix drawn after empty")
        << PlayedOnce().output;
}

// The render settings' strengths scale a light's halo and flare as soon as a script sets them: a higher
// strength draws brighter, none draws nothing.
TEST(TexturePlayer, HaloAndFlareStrengthsBrightenWhatTheyScale)
{
    const std::string line = Starting(Lines("strength"), "halo");
    int halo[3] = {-1, -1, -1}, flare[3] = {-1, -1, -1};
    ASSERT_EQ(std::sscanf(line.c_str(), "halo 0.25=%d 1=%d 0=%d flare 0.25=%d 1=%d 0=%d", &halo[0], &halo[1],
                          &halo[2], &flare[0], &flare[1], &flare[2]),
              6)
        << line << "\n"
        << PlayedOnce().output;
    for (const int* seen : {halo, flare})
    {
        EXPECT_GT(seen[0], 20) << line;
        EXPECT_GT(seen[1], seen[0] + 40) << line;
        EXPECT_EQ(seen[2], 0) << line;
    }
}

TEST(TexturePlayer, ProjectorOldNamesReachTheSameSettings)
{
    EXPECT_EQ(Starting(Lines("projector-aliases"), "ortho"), "ortho False,True size 2.5,7")
        << PlayedOnce().output;
    // And the projector draws what they set: the cubes its frustum reaches are painted green.
    EXPECT_EQ(Starting(Lines("projector-drawn"), "sizes"), "sizes 1=rgr 3=ggg perspective=rgr");
}
