// Textures from pictures: a PNG or JPEG of the Assets folder built into each texture format with its
// mip chain and sampler settings, stored in the texture's layout; and the build errors that name the
// picture.
#include "Runtime/Graphics/Image/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "tests/DataBuilder/AssetBuildTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

namespace
{
// The picture is a raw JSON value, braces included. Extra fields must bring their own leading
// comma, since none is added here. The key "t" is what the failure test expects in the error's
// location.
std::string PictureTexture(const std::string& picture, const std::string& extraFields = "")
{
    return R"({ "class": "Texture2D", "key": "t", "fields": { "m_Name": "Quadrants", "picture": )" + picture +
           extraFields + " } }";
}

// The stored pixel of level 0 at (x, y), rows counted from the bottom.
ColorRGBA32 StoredPixel(const Texture2D& texture, int x, int y)
{
    // Reads from the start of the raw data, which is the first image's largest level; for a volume
    // that is slice 0. The clamp mode has no effect while x and y lie inside the image.
    return GetImagePixel(texture.GetRawImageData(), texture.GetDataWidth(), texture.GetDataHeight(),
                         texture.GetTextureFormat(), kTexWrapClamp, x, y);
}
} // namespace

TEST(DataBuilderTextures, APictureFillsTheTextureInItsOwnLayout)
{
    // Sets filter mode, wrap mode and readability beside the picture, to show that fields the
    // picture does not supply are still taken from the description.
    const DataBuildResult result = BuildAssets(PictureTexture(
        R"({"file": "Textures/quadrants.png", "format": "RGBA32"})",
        R"(, "m_TextureSettings": {"m_FilterMode": 0, "m_WrapMode": 1}, "m_IsReadable": false)"));
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    BuiltFileReader reader;
    LoadedObject<Texture2D> texture = ReadFirstAsset<Texture2D>(result, reader);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 8);
    EXPECT_EQ(texture->GetDataHeight(), 8);
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_TRUE(texture->HasMipMap());
    // Counts faces or slices, not mip levels, so it stays 1 although the texture has a mip chain.
    EXPECT_EQ(texture->GetImageCount(), 1);
    EXPECT_EQ(texture->GetDimension(), kTexDim2D);
    // The whole chain counts: 64 + 16 + 4 + 1 = 85 pixels of 4 bytes, 340 bytes in all.
    EXPECT_EQ(texture->GetCompleteImageSize(), CalculateImageMipMapSize(8, 8, kTexFormatRGBA32));
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    EXPECT_FALSE(texture->IsReadable());
    // The picture's top row is the texture's last.
    EXPECT_EQ(StoredPixel(*texture, 0, 7), ColorRGBA32(200, 30, 60, 255));
    // The four corners lie in four different quadrants, so a flip in either direction or a swap of
    // channels changes at least one of these values.
    EXPECT_EQ(StoredPixel(*texture, 7, 7), ColorRGBA32(20, 180, 90, 200));
    EXPECT_EQ(StoredPixel(*texture, 0, 0), ColorRGBA32(90, 60, 240, 120));
    EXPECT_EQ(StoredPixel(*texture, 7, 0), ColorRGBA32(250, 250, 10, 40));
    // The 1 x 1 level averages the four quadrants.
    const uint8_t* last = texture->GetRawImageData() + CalculateMipMapOffset(8, 8, kTexFormatRGBA32, 3);
    // The levels are 8, 4, 2 and 1 pixels wide, so level 3 is the single pixel. Its red should be
    // 560 / 4 = 140, a plain average that is not weighted by alpha. The tolerance of 2 leaves room
    // for rounding from level to level.
    EXPECT_NEAR(last[0], (200 + 20 + 90 + 250) / 4, 2);
    EXPECT_NEAR(last[3], (255 + 200 + 120 + 40) / 4, 2);
}

TEST(DataBuilderTextures, EachFormatStoresThePictureWithinItsQuantisation)
{
    const struct
    {
        const char* format;
        TextureFormat code;
        int bytesPerPixel;
        // A 4-bit channel has steps of 255 / 15 = 17 and a 5-bit channel steps of about 8. The
        // formats with whole bytes must give the value back exactly.
        int tolerance; // of the format's coarsest channel
    } cases[] = {{"RGBA32", kTexFormatRGBA32, 4, 0}, {"ARGB32", kTexFormatARGB32, 4, 0},
                 {"RGB24", kTexFormatRGB24, 3, 0},   {"ARGB4444", kTexFormatARGB4444, 2, 17},
                 {"RGB565", kTexFormatRGB565, 2, 8}, {"Alpha8", kTexFormatAlpha8, 1, 0}};
    for (const auto& c : cases)
    {
        // Mip maps are turned off so that the data size below is that of one level.
        const DataBuildResult result = BuildAssets(PictureTexture(
            std::string(R"({"file": "Textures/quadrants.png", "mipMaps": false, "format": ")") + c.format +
            "\"}"));
        ASSERT_TRUE(result.succeeded) << c.format << JoinErrors(result);
        BuiltFileReader reader;
        LoadedObject<Texture2D> texture = ReadFirstAsset<Texture2D>(result, reader);
        ASSERT_NE(texture, nullptr) << c.format;
        EXPECT_EQ(texture->GetTextureFormat(), c.code) << c.format;
        EXPECT_FALSE(texture->HasMipMap()) << c.format;
        // The picture is 8 x 8, so 64 pixels: 256 bytes for RGBA32, 128 for RGB565 and 64 for
        // Alpha8.
        EXPECT_EQ(texture->GetCompleteImageSize(), 64 * c.bytesPerPixel) << c.format;
        if (c.code == kTexFormatRGB565 || c.code == kTexFormatARGB4444)
        {
            // Read the words directly: the pixel reader knows only the byte formats.
            uint16_t word;
            // Row 7, column 0 is the picture's top left pixel, whose red is 200. It starts 2 * 56
            // = 112 bytes in. Copying the bytes avoids reading a 16-bit value through a byte
            // pointer.
            std::memcpy(&word, texture->GetRawImageData() + 2 * (7 * 8 + 0), 2);
            // Red sits in the top five bits of RGB565 and in bits 8 to 11 of ARGB4444, below
            // alpha. For 200, a stored 24 of 31 widens to 197 and a stored 12 of 15 to 204, both
            // within their tolerance.
            const int red =
                c.code == kTexFormatRGB565 ? ((word >> 11) & 31) * 255 / 31 : ((word >> 8) & 15) * 17;
            EXPECT_NEAR(red, 200, c.tolerance) << c.format;
            continue;
        }
        // The bottom right pixel has red 250 and alpha 40, far enough apart to show a mix-up of
        // the two. Alpha8 keeps only the alpha, and RGB24 has none, so each format is checked on a
        // channel it stores.
        const ColorRGBA32 pixel = StoredPixel(*texture, 7, 0);
        if (c.code == kTexFormatAlpha8)
            EXPECT_EQ(pixel.a, 40) << c.format;
        else
            EXPECT_EQ(pixel.r, 250) << c.format;
    }
}

TEST(DataBuilderTextures, AJpegDecodesOpaque)
{
    const DataBuildResult result = BuildAssets(
        PictureTexture(R"({"file": "Textures/quadrants.jpg", "format": "RGB24", "mipMaps": false})"));
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    BuiltFileReader reader;
    LoadedObject<Texture2D> texture = ReadFirstAsset<Texture2D>(result, reader);
    ASSERT_NE(texture, nullptr);
    // One pixel in from the corner, in the second row from the top. JPEG is lossy, hence the
    // tolerance of 6 on each colour.
    const ColorRGBA32 topLeft = StoredPixel(*texture, 1, 6);
    EXPECT_NEAR(topLeft.r, 200, 6);
    EXPECT_NEAR(topLeft.g, 30, 6);
    EXPECT_NEAR(topLeft.b, 60, 6);
    // RGB24 stores no alpha, so the reader has to supply full opacity; this value is exact.
    EXPECT_EQ(topLeft.a, 255);
}

TEST(DataBuilderTextures, PicturesThatCannotBeUsedFailTheBuildNamingTheFile)
{
    namespace fs = std::filesystem;
    // A folder of its own pictures: a PNG one pixel too wide, and a PNG cut short.
    const fs::path folder = fs::temp_directory_path() / "quelt-picture-errors";
    fs::create_directories(folder);
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        // One pixel over the limit of 10000 that the message names. A height of 1 keeps the
        // picture at about 40 KB.
        image.width = 10001;
        image.height = 1;
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(10001 * 4, 128);
        // The zero after the path keeps libpng's 8-bit conversion off, the zero after the pixels
        // is a row stride meaning tightly packed rows, and the last argument is a colour map,
        // which RGBA does not use.
        ASSERT_TRUE(png_image_write_to_file(&image, (folder / "wide.png").string().c_str(), 0, pixels.data(),
                                            0, nullptr));
        std::ifstream whole(fs::path(QUELT_ASSETS_FOLDER) / "Textures/quadrants.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        // Half the file still begins with the PNG signature, so it is recognised as a PNG and
        // fails only in decoding. The stream is a temporary and closes at the end of the
        // statement, so the file is complete before a build reads it.
        std::ofstream(folder / "cut.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        // Has the extension but not the signature, so the "neither a PNG nor a JPEG" message shows
        // that the content decides, not the name.
        std::ofstream(folder / "notes.png") << "not a picture";
    }
    const struct
    {
        std::string picture;
        const char* error;
    } cases[] = {
        {R"({"file": "wide.png"})",
         "the picture \"wide.png\" is 10001 x 1 pixels; a texture holds at most 10000"},
        {R"({"file": "cut.png"})", "the picture \"cut.png\" cannot be decoded"},
        {R"({"file": "notes.png"})",
         "the picture \"notes.png\" cannot be decoded: it is neither a PNG nor a JPEG"},
        {R"({"file": "missing.png"})", "the picture \"missing.png\" cannot be read"},
        {R"({"file": "../outside.png"})", "must be a relative path inside the project folder"},
        {R"({"file": "wide.png", "format": "DXT1"})", "unknown texture format \"DXT1\""},
        {R"({"format": "RGB24"})", "a picture names its \"file\""},
    };
    for (const auto& c : cases)
    {
        // The folder replaces the default one in which picture paths are looked up, so "wide.png"
        // and the others resolve to the files written above.
        const DataBuildResult result = BuildAssets(PictureTexture(c.picture), folder.string());
        EXPECT_FALSE(result.succeeded) << c.picture;
        EXPECT_TRUE(HasError(result, c.error)) << c.picture << "\n" << JoinErrors(result);
        // The closing quote after "picture" is left out so that a longer field path starting with
        // that word matches too.
        EXPECT_TRUE(HasError(result, "object \"t\" (Texture2D), field \"picture")) << JoinErrors(result);
    }
    // Goes back to the default folder with a usable picture, so the clash with m_Width is the only
    // fault.
    const DataBuildResult both =
        BuildAssets(PictureTexture(R"({"file": "Textures/quadrants.png"})", R"(, "m_Width": 4)"));
    EXPECT_TRUE(HasError(both, "\"picture\" sets \"m_Width\" itself")) << JoinErrors(both);
    fs::remove_all(folder);
}

// A volume's picture holds its slices stacked, slice 0 at the top: the 8 x 8 quadrants picture as two
// slices of 8 x 4 gives the top quadrants to slice 0 and the bottom ones to slice 1.
TEST(DataBuilderTextures, AVolumePictureStacksItsSlicesFromTheTop)
{
    // The picture is 8 pixels high, so two slices are 4 rows each, and the volume's height below
    // is that of one slice.
    const DataBuildResult result =
        BuildAssets(R"({ "class": "Texture3D", "key": "t", "fields": { "m_Name": "Slices", "picture": )"
                    R"({"file": "Textures/quadrants.png", "mipMaps": false, "slices": 2} } })");
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    BuiltFileReader reader;
    LoadedObject<Texture3D> volume = ReadFirstAsset<Texture3D>(result, reader);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetDataWidth(), 8);
    EXPECT_EQ(volume->GetDataHeight(), 4);
    ASSERT_EQ(volume->GetImageCount(), 2);
    // The complete image size is that of one slice, here 8 * 4 * 4 = 128 bytes, so adding it once
    // to the data pointer reaches slice 1.
    const int bytes = volume->GetCompleteImageSize();
    const uint8_t* slice1 = volume->GetRawImageData() + bytes;
    // Each slice holds a left and a right quadrant, and one pixel of each is checked. The colour
    // is the same in all rows of a quadrant, so these checks fix the order of the slices but not
    // that of the rows within one.
    EXPECT_EQ(StoredPixel(*volume, 0, 0), ColorRGBA32(200, 30, 60, 255));
    EXPECT_EQ(StoredPixel(*volume, 7, 0), ColorRGBA32(20, 180, 90, 200));
    EXPECT_EQ(GetImagePixel(slice1, 8, 4, kTexFormatRGBA32, kTexWrapClamp, 0, 0),
              ColorRGBA32(90, 60, 240, 120));
    EXPECT_EQ(GetImagePixel(slice1, 8, 4, kTexFormatRGBA32, kTexWrapClamp, 7, 3),
              ColorRGBA32(250, 250, 10, 40));
}

// Pictures that hold no whole set of faces or slices fail the build.
TEST(DataBuilderTextures, FacesAndSlicesMustDivideThePicture)
{
    // The rows separate the rules: 8 rows leave a remainder of 2 for 6 faces, 3 slices break the
    // power of two, and 16 slices satisfy that but need more rows than there are. The last picture
    // would divide evenly, but its class takes no slices. Whole objects are given because the
    // class differs from row to row.
    const struct
    {
        const char* object;
        const char* error;
    } cases[] = {
        {R"({ "class": "Cubemap", "key": "t", "fields": { "picture": {"file": "Textures/quadrants.png"} } })",
         "is 8 pixels high, which is no whole number of 6 faces"},
        {R"({ "class": "Texture3D", "key": "t", "fields": { "picture": {"file": "Textures/quadrants.png", "slices": 3} } })",
         "\"slices\" is a power of two"},
        {R"({ "class": "Texture3D", "key": "t", "fields": { "picture": {"file": "Textures/quadrants.png", "slices": 16} } })",
         "is 8 pixels high, which is no whole number of 16 slices"},
        {R"({ "class": "Texture2D", "key": "t", "fields": { "picture": {"file": "Textures/quadrants.png", "slices": 2} } })",
         "only a Texture3D picture has \"slices\""},
    };
    for (const auto& c : cases)
    {
        const DataBuildResult result = BuildAssets(c.object);
        EXPECT_FALSE(result.succeeded) << c.object;
        EXPECT_TRUE(HasError(result, c.error)) << c.object << "\n" << JoinErrors(result);
    }
}
