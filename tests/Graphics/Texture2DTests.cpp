// Textures and 2-D textures: storage, upload of power-of-two and padded textures, readability, the
// global texture controls, threaded integration and the serialized layout.
#include "tests/Graphics/GraphicsTestFixture.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "tests/Support/ConsoleCapture.h"

#include <GLES/glext.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A transfer of the tests' own: writes fields into a byte buffer (recording their names) and reads
// them back in the same order.
class ByteTransfer
{
public:
    // A writer starts with an empty buffer, while a reader takes the bytes of a finished writer.
    // The buffer holds no names or field marks, so the reader must repeat the writer's calls in
    // the same order.
    explicit ByteTransfer(bool reading, std::vector<uint8_t> bytes = {})
        : m_Reading(reading), bytes(std::move(bytes))
    {
    }
    bool IsReading() const { return m_Reading; }

    // The name is recorded before the value is handled, so a type with its own Transfer is listed
    // ahead of its members. Such types recurse, sized containers get a length prefix, and other
    // values are copied as raw bytes.
    template <class T> void Transfer(T& value, const char* name, int)
    {
        names.push_back(name);
        if constexpr (requires { value.Transfer(*this); })
            value.Transfer(*this);
        else if constexpr (requires { value.size(); })
        {
            // The same lines serve both directions: a read replaces size with the stored count
            // before the resize, while a write resizes to the length it already has. The count
            // also serves as a byte count, so elements must be one byte wide, as in a string.
            unsigned size = (unsigned)value.size();
            Raw(&size, sizeof(size));
            value.resize(size);
            Raw(value.data(), size);
        }
        else
            Raw(&value, sizeof(T));
    }
    // Pads with zeros up to the next multiple of 4 when writing and steps over the same bytes when
    // reading: position 30 takes two bytes, position 32 none. The name is recorded even when no
    // padding is needed.
    void Align()
    {
        names.push_back("(align)");
        while (m_Position % 4 != 0)
        {
            uint8_t zero = 0;
            Raw(&zero, 1);
        }
    }
    // Moves only the byte count; the block itself follows through TransferTypelessData, which
    // records no name. The pair therefore leaves a single entry in names.
    void TransferTypeless(unsigned* size, const char* name, int)
    {
        names.push_back(name);
        Raw(size, sizeof(unsigned));
    }
    void TransferTypelessData(unsigned size, void* data, int) { Raw(data, size); }

    std::vector<std::string> names;
    bool m_Reading;
    std::vector<uint8_t> bytes;

private:
    // m_Position advances in both directions, which lets Align compute the same padding for a
    // reader as for the writer. ASSERT_LE returns from the enclosing function, so Raw has to
    // return void.
    void Raw(void* data, size_t size)
    {
        if (m_Reading)
        {
            ASSERT_LE(m_Position + size, bytes.size());
            std::memcpy(data, bytes.data() + m_Position, size);
        }
        else
            bytes.insert(bytes.end(), (uint8_t*)data, (uint8_t*)data + size);
        m_Position += size;
    }
    size_t m_Position = 0;
};
} // namespace

class Texture2DTest : public GraphicsDeviceTest
{
protected:
    // Destroys the textures while the base fixture is still set up, then lets it tear down.
    void TearDown() override
    {
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        m_Textures.clear();
        GraphicsDeviceTest::TearDown();
    }

    // The fixture owns what this returns and destroys it in TearDown. A test that destroys a
    // texture itself must create it another way, or it would be destroyed twice.
    Texture2D* NewTexture()
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
        texture->Reset();
        m_Textures.push_back(texture);
        return texture;
    }

    // Fills every texel of level 0 of an RGBA32 texture; column `lastColumn` gets `edge`.
    static void FillRGBA(Texture2D* texture, const uint8_t rgba[4], int lastColumn = -1,
                         const uint8_t* edge = nullptr)
    {
        // Rows are walked at the data width, not the rounded-up GL width, with four bytes per
        // texel and no gap between rows. The default lastColumn of -1 matches no x, so edge is
        // then unused.
        uint8_t* p = texture->GetRawImageData();
        for (int y = 0; y < texture->GetDataHeight(); ++y)
            for (int x = 0; x < texture->GetDataWidth(); ++x, p += 4)
                std::memcpy(p, x == lastColumn && edge ? edge : rgba, 4);
    }

    void DrawWith(TextureID texture)
    {
        // Nearest filtering keeps neighbouring texels from blending, so a sampled pixel shows a
        // pure colour and the tests can use a tolerance of 1.
        m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false);
        m_Device->SetTexture(0, texture, kTexDim2D);
        ClearTo(0, 0, 0);
        DrawImmediateQuad(0, 1, 1, 1);
    }

    static GLint Anisotropy(TextureID texture)
    {
        // Asks GL itself rather than the texture's settings, so the tests see what was really
        // applied. The texture stays bound to the active unit afterwards.
        glBindTexture(GL_TEXTURE_2D, (GLuint)texture.m_ID);
        GLint level = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &level);
        return level;
    }

    std::vector<Texture2D*> m_Textures;
};

TEST_F(Texture2DTest, InitTextureChecksSizeAndFormat)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool ok;
        const char* error;
    };
    // The bounds are tested from both sides: 10000 and 0 are accepted, 10001 and -1 are refused. A
    // zero width is valid and logs nothing.
    const Case cases[] = {
        {-1, 4, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {10001, 4, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {4, 10001, kTexFormatRGBA32, false, "Texture has out of range widht / height"},
        {4, 4, 13, false, "TextureFormat is invalid!"},
        {0, 4, kTexFormatRGBA32, true, nullptr},
        {10000, 1, kTexFormatAlpha8, true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        // Without this, an error from an earlier case could satisfy or spoil the check of the next
        // one.
        m_Log->Clear();
        Texture2D* texture = NewTexture();
        EXPECT_EQ(texture->InitTexture(c.width, c.height, c.format, 0, 1), c.ok);
        if (c.error)
            EXPECT_TRUE(LoggedError(c.error));
        else
            EXPECT_TRUE(CapturedErrors().empty());
    }
    Texture2D* texture = NewTexture();
    // 100 x 60 rounds up to 128 x 64 on the GL side, while the stored data keeps its own size. The
    // data halves 100, 50, 25, 12, 6, 3, 1 in seven levels; the GL width halves from 128 to 1 in
    // eight.
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGB24, Texture2D::kMipmapMask, 1));
    EXPECT_EQ(texture->GetGLWidth(), 128);
    EXPECT_EQ(texture->GetGLHeight(), 64);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 128);
    EXPECT_EQ(texture->GetCompleteImageSize(), CalculateImageMipMapSize(100, 60, kTexFormatRGB24));
    EXPECT_EQ(texture->CountDataMipmaps(), 7);
    EXPECT_EQ(texture->CountMipmaps(), 8);
    EXPECT_FALSE(texture->IsPowerOfTwo());
}

// A new texture's pixels read as zero before anything is written (the allocator may hand back used
// heap, and under AddressSanitizer it fills new blocks with a marker byte).
TEST_F(Texture2DTest, NewTexturesStartWithZeroedPixels)
{
    Texture2D* texture = NewTexture();
    // Dirty the heap with a freed block of the same size first.
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1));
    // 0xAB is nonzero in every byte, so any reused byte that is not cleared lowers the count of
    // zeros below 16384.
    std::memset(texture->GetRawImageData(), 0xAB, 64 * 64 * 4);
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1));
    const uint8_t* pixels = texture->GetRawImageData();
    EXPECT_EQ(std::count(pixels, pixels + 64 * 64 * 4, 0), 64 * 64 * 4);
}

TEST_F(Texture2DTest, NonPowerOfTwoTexturesUploadScaledAndPaddedCopies)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    const uint8_t red[4] = {255, 0, 0, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    // Column 99 is the last one with data. Making it green on a red image lets the test tell
    // repeated edge texels from image content.
    FillRGBA(texture, red, 99, green);
    texture->UpdateImageData();

    EXPECT_TRUE(texture->IsUploaded());
    EXPECT_TRUE(texture->IsUnscaledUploaded());
    EXPECT_NE(texture->GetUnscaledTextureID(), texture->GetTextureID());
    EXPECT_TRUE(m_Device->IsTextureCreated(texture->GetTextureID()));
    EXPECT_TRUE(m_Device->IsTextureCreated(texture->GetUnscaledTextureID()));

    // Padded: the content sits at the left; everything right of column 99 repeats it (green).
    DrawWith(texture->GetUnscaledTextureID());
    // Content covers 100 of 128 columns, about 78 percent of the width. The first sample falls
    // inside it and the second in the padding.
    EXPECT_PIXEL_NEAR(Pixel(20, 20), 255, 0, 0, 1);
    EXPECT_PIXEL_NEAR(Pixel(60, 20), 0, 255, 0, 1);
    // Scaled: the whole image stretched over 128 texels, so the middle is red.
    DrawWith(texture->GetTextureID());
    EXPECT_PIXEL_NEAR(Pixel(40, 20), 255, 0, 0, 1);

    // A power-of-two texture needs no second copy, so the unscaled ID falls back to the ordinary
    // one.
    Texture2D* pot = NewTexture();
    ASSERT_TRUE(pot->InitTexture(128, 64, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    FillRGBA(pot, green);
    pot->UpdateImageData();
    EXPECT_TRUE(pot->IsUploaded());
    EXPECT_FALSE(pot->IsUnscaledUploaded());
    EXPECT_EQ(pot->GetUnscaledTextureID(), pot->GetTextureID());
    EXPECT_FLOAT_EQ(pot->GetTexelSizeY(), 1.0f / 64);
}

TEST_F(Texture2DTest, UnreadableTexturesDropTheirPixelsAfterUpload)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    texture->SetIsReadable(false);
    // Uploading an unreadable texture frees its pixels afterwards, so the data pointer becomes
    // null and the size 0 while the device copy stays.
    texture->UploadTexture(false);
    EXPECT_EQ(texture->GetRawImageData(), nullptr);
    EXPECT_EQ(texture->GetCompleteImageSize(), 0);
    EXPECT_TRUE(texture->IsUploaded());

    // With the pixels gone, a second upload has no source and logs an error, and reading the image
    // back is refused too.
    texture->UploadTexture(false);
    EXPECT_TRUE(LoggedError("No Texture memory available to upload"));
    ImageReference target;
    EXPECT_FALSE(texture->ExtractImage(&target));
    EXPECT_TRUE(LoggedError("Texture is not accessible."));
}

TEST_F(Texture2DTest, AwakeUploadsOnlyTexturesWithPixels)
{
    // Produced and reset but never given a size, so it has no pixels. Awake must skip the upload
    // without logging an error.
    Texture2D* empty = NewTexture();
    empty->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_FALSE(empty->IsUploaded());
    EXPECT_TRUE(CapturedErrors().empty());

    Texture2D* loaded = NewTexture();
    ASSERT_TRUE(loaded->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(loaded->IsUploaded());
}

TEST_F(Texture2DTest, ForcedAnisotropyRaisesEveryFilteredTexture)
{
    // The forced level expected below is 9, so a device with a lower maximum could not show it.
    if (!gGraphicsCaps.hasAnisoFilter || gGraphicsCaps.maxAnisoLevel < 9)
        GTEST_SKIP() << "no anisotropic filtering";
    Texture2D* zero = NewTexture();
    Texture2D* point = NewTexture();
    Texture2D* filtered = NewTexture();
    for (Texture2D* texture : {zero, point, filtered})
    {
        ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
        texture->UploadTexture(false);
    }
    // An aniso of 0 and nearest filtering each exempt a texture from forcing: both stay at 1, even
    // with the point texture's own level at 4, while the filtered one rises to 9.
    zero->GetSettings().m_Aniso = 0;
    point->GetSettings().m_FilterMode = kTexFilterNearest;
    point->GetSettings().m_Aniso = 4;

    Texture::SetAnisoLimit(2);
    EXPECT_EQ(Anisotropy(zero->GetTextureID()), 1);
    EXPECT_EQ(Anisotropy(point->GetTextureID()), 1);
    EXPECT_EQ(Anisotropy(filtered->GetTextureID()), 9);
    // Limit 1 ends the forcing by setting the user range to 1 to 16, and the filtered texture
    // drops back to 1 without a new upload.
    Texture::SetAnisoLimit(1);
    EXPECT_EQ(Anisotropy(filtered->GetTextureID()), 1);
    EXPECT_EQ(gUserMinAniso, 1);
    EXPECT_EQ(gUserMaxAniso, 16);

    TextureSettings::SetAnisoLimits(0, 17);
    EXPECT_TRUE(LoggedError("gUserMinAniso < 1"));
    EXPECT_TRUE(LoggedError("gUserMaxAniso > 16"));
    // The limits are global and outlive the test, so the normal range is put back for the tests
    // that follow.
    TextureSettings::SetAnisoLimits(1, 16);
}

TEST_F(Texture2DTest, MasterTextureLimitReloadsOnlyWhenItChanges)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, Texture2D::kMipmapMask, 1));
    // Setting the current value again must not reload; the texture has not been uploaded yet, so a
    // reload would show in IsUploaded.
    Texture::SetMasterTextureLimit(Texture::GetMasterTextureLimit());
    EXPECT_FALSE(texture->IsUploaded());
    Texture::SetMasterTextureLimit(1);
    EXPECT_TRUE(texture->IsUploaded()); // reloaded: uploaded again from its pixels
    Texture::SetMasterTextureLimit(0);

    // Once the device copy is destroyed, Reload would normally upload again from the pixels; the
    // unreloadable flag makes it leave the texture alone.
    texture->SetIsUnreloadable(true);
    texture->DestroyTexture();
    texture->Reload();
    EXPECT_FALSE(texture->IsUploaded());
}

TEST_F(Texture2DTest, LargeThreadedBatchesAreUploadedUnderTheLock)
{
    struct Case
    {
        std::vector<int> heights; // RGBA32, 256 wide: 1 KiB per row
        bool held;
    };
    // Two textures of 300 KiB make a 600 KiB batch that holds the lock, while a single 500 KiB
    // texture does not. As 300 is less than 500, the largest texture alone cannot be what decides.
    const Case cases[] = {{{300, 300}, true}, {{500}, false}};
    for (const Case& c : cases)
    {
        std::vector<Texture2D*> batch;
        for (int height : c.heights)
        {
            Texture2D* texture = NewTexture();
            ASSERT_TRUE(texture->InitTexture(256, height, kTexFormatRGBA32, 0, 1));
            texture->AwakeFromLoadThreaded();
            batch.push_back(texture);
        }
        // AwakeFromLoadThreaded only queues a texture; this call performs the uploads and sets the
        // lock result read next.
        Texture2D::IntegrateLoadedImmediately();
        EXPECT_EQ(Texture2D::DidLastIntegrationHoldUploadLock(), c.held);
        for (Texture2D* texture : batch)
            EXPECT_TRUE(texture->IsUploaded());
    }
}

// A texture destroyed between the loading thread's queueing and the main thread's upload leaves the
// queue: the upload reaches only the live one, and the queue is empty afterwards.
TEST_F(Texture2DTest, DestroyedQueuedTextureLeavesTheUploadQueue)
{
    // The queue is shared by all textures, so the exact counts below hold only if it starts empty.
    ASSERT_EQ(Texture2D::GetQueuedUploadCount(), 0u);
    Texture2D* kept = NewTexture();
    ASSERT_TRUE(kept->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    // Created by hand instead of through NewTexture, because the test destroys it itself and
    // TearDown must not do so again.
    Texture2D* doomed = static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D)));
    doomed->Reset();
    ASSERT_TRUE(doomed->InitTexture(8, 8, kTexFormatRGBA32, 0, 1));
    // Queued ahead of the kept texture, so its removal must leave a later entry in place.
    doomed->AwakeFromLoadThreaded();
    kept->AwakeFromLoadThreaded();
    EXPECT_EQ(Texture2D::GetQueuedUploadCount(), 2u);
    DestroySingleObject(doomed);
    EXPECT_EQ(Texture2D::GetQueuedUploadCount(), 1u);
    Texture2D::IntegrateLoadedImmediately();
    EXPECT_TRUE(kept->IsUploaded());
    EXPECT_EQ(Texture2D::GetQueuedUploadCount(), 0u);
}

TEST_F(Texture2DTest, SerializedLayoutRoundTripsThePixels)
{
    Texture2D* texture = NewTexture();
    texture->SetName("checker");
    ASSERT_TRUE(texture->InitTexture(3, 2, kTexFormatRGB24, 0, 1));
    // 3 x 2 texels of 3 bytes make 18 bytes. The values run from 0 to 170 without repeating, so a
    // shifted or lost byte shows up.
    for (int i = 0; i < 18; ++i)
        texture->GetRawImageData()[i] = (uint8_t)(i * 10);
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->SetLightmapFormat(3);

    ByteTransfer writer(false);
    texture->Transfer(writer);
    // ByteTransfer finds fields by position alone, so this order is the layout. The four names
    // after m_TextureSettings are its members, listed by the nested Transfer.
    const std::vector<std::string> expected = {
        "m_Name",           "m_Width",      "m_Height",           "m_CompleteImageSize",
        "m_TextureFormat",  "m_MipMap",     "m_IsReadable",       "m_ReadAllowed",
        "(align)",          "m_ImageCount", "m_TextureDimension", "m_TextureSettings",
        "m_FilterMode",     "m_Aniso",      "m_MipBias",          "m_WrapMode",
        "m_LightmapFormat", "image data"};
    EXPECT_EQ(writer.names, expected);

    // The copy gets nothing but the bytes. Its GL width of 4 and its power-of-two flag are not
    // among the stored fields, so they must be worked out from the stored width of 3.
    Texture2D* copy = NewTexture();
    ByteTransfer reader(true, writer.bytes);
    copy->Transfer(reader);
    EXPECT_STREQ(copy->GetName(), "checker");
    EXPECT_EQ(copy->GetDataWidth(), 3);
    EXPECT_EQ(copy->GetGLWidth(), 4);
    EXPECT_FALSE(copy->IsPowerOfTwo());
    EXPECT_EQ(copy->GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(copy->GetLightmapFormat(), 3);
    ASSERT_NE(copy->GetRawImageData(), nullptr);
    EXPECT_EQ(std::memcmp(copy->GetRawImageData(), texture->GetRawImageData(), 18), 0);
    copy->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_TRUE(copy->IsUploaded());
}

TEST_F(Texture2DTest, StoredPixelsShorterThanTheSizeAreRefused)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    ByteTransfer writer(false);
    texture->Transfer(writer);
    // Claim a 64-wide image over the same 64 bytes of pixels (m_Width follows the empty name's length).
    std::vector<uint8_t> bytes = writer.bytes;
    const int big = 64;
    // An empty name is stored as its 4-byte length alone, so m_Width starts at byte 4. The header
    // now claims 64 x 4 x 4 = 1024 bytes, but only 64 are stored.
    std::memcpy(&bytes[4], &big, 4);
    ByteTransfer reader(true, bytes);
    Texture2D* copy = NewTexture();
    copy->Transfer(reader);
    EXPECT_EQ(copy->GetRawImageData(), nullptr);
    EXPECT_TRUE(LoggedError("Texture data does not match its size and format"));
    // The refused read left no pixels, so awake has nothing to upload.
    copy->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_FALSE(copy->IsUploaded());
}

// The encoded file decodes to the texture's pixels with its bottom row last (textures store rows bottom
// to top); formats other than ARGB32 and RGB24 are refused with their message.
TEST_F(Texture2DTest, EncodeToPNGWritesTheTopRowFirstAndRefusesOtherFormats)
{
    Texture2D* texture = NewTexture();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatARGB32, 0));
    texture->SetPixel(0, 0, 0, ColorRGBAf(1, 0, 0, 1));    // bottom left
    // An alpha of 0.5 is 127.5 on the byte scale and may round either way, hence the tolerance of
    // 1 around 128 below.
    texture->SetPixel(0, 1, 1, ColorRGBAf(0, 0, 1, 0.5f)); // top right
    std::vector<uint8_t> file;
    ASSERT_TRUE(texture->EncodeToPNG(file));

    png_image png{};
    // libpng's simplified API expects a zeroed png_image with its version set before reading
    // begins.
    png.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&png, file.data(), file.size()));
    // Set after the header is read, since that step fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it.
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr));
    ASSERT_EQ(png.width, 2u);
    // The decoded rows run top to bottom with 4 bytes per pixel: pixel 1 is the top right and
    // pixel 2, the first of the second row, the bottom left.
    const uint8_t* topRight = &rgba[1 * 4];
    const uint8_t* bottomLeft = &rgba[2 * 4];
    EXPECT_EQ(topRight[2], 255);
    EXPECT_NEAR(topRight[3], 128, 1);
    EXPECT_EQ(bottomLeft[0], 255);
    EXPECT_EQ(bottomLeft[3], 255);

    // RGBA32 holds the same four channels as ARGB32 in another order, and is still refused.
    Texture2D* rgba32 = NewTexture();
    ASSERT_TRUE(rgba32->InitTexture(2, 2, kTexFormatRGBA32, 0));
    ConsoleCapture console;
    EXPECT_FALSE(rgba32->EncodeToPNG(file));
    EXPECT_NE(console.Text().find("Unsupported image format - the texture needs to be ARGB32 or RGB24"),
              std::string::npos);
}

// A volume texture's slices are its images; every side must be a power of two, and this device
// refuses the upload with its logged error.
TEST_F(Texture2DTest, Texture3DStoresPowerOfTwoSlicesAndTheDeviceRefusesItsUpload)
{
    struct Case
    {
        int width, height, depth;
        bool ok;
    };
    // Each refused case breaks one side: a depth of 3, a width of 12, a depth of 0. Zero is not
    // accepted here, unlike the zero width of a 2-D texture.
    const Case cases[] = {{16, 16, 4, true}, {16, 16, 3, false}, {12, 16, 4, false}, {16, 16, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.depth);
        m_Log->Clear();
        Texture3D* volume = static_cast<Texture3D*>(Object::Produce(ClassID(Texture3D)));
        volume->Reset();
        // NewTexture makes only Texture2D objects, so the volume is registered by hand for
        // TearDown to destroy.
        m_Textures.push_back(volume);
        EXPECT_EQ(volume->InitTexture(c.width, c.height, kTexFormatRGBA32, Texture2D::kMipmapMask, c.depth),
                  c.ok);
        // Compares two truth values: the error must be logged when a case is refused and must be
        // absent when it is accepted.
        EXPECT_EQ(LoggedError("Texture has non-power of two size"), !c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(volume->GetDimension(), kTexDim3D);
        EXPECT_EQ(volume->GetImageCount(), 4);
        // This is the size of one slice with its own 2-D mip chain, not of all four slices
        // together.
        EXPECT_EQ(volume->GetCompleteImageSize(), CalculateImageMipMapSize(16, 16, kTexFormatRGBA32));
        // 16 x 16 x 4 halves to 1 x 1 x 1 in five steps.
        EXPECT_EQ(volume->CountMipmaps(), 5);
        volume->UploadTexture(false);
        EXPECT_TRUE(LoggedError("3D textures are not supported by OpenGLES!"));
        // The texture counts as uploaded even though the device logged its refusal, so IsUploaded
        // does not prove that the device holds the volume.
        EXPECT_TRUE(volume->IsUploaded());
    }
}
