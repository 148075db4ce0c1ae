// Built textures and meshes loaded and drawn on the headless device: a picture reads back pixel for
// pixel within its format's quantisation, and a mesh draws the same image compressed or not.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/DataBuilder/AssetBuildTestSupport.h"
#include "tests/GfxDevice/GfxTestFixture.h"

#include <cmath>
#include <memory>

namespace
{
class BuiltAssetDrawTest : public GfxDeviceTest
{
protected:
    // Loads the object at `fileID` of the built shared-asset file and awakes it on the device, as the
    // player does after reading it.
    template <class T> LoadedObject<T> Load(const DataBuildResult& result, SInt32 fileID)
    {
        const BuiltDataFile* file = FindBuiltFile(result, "sharedassets0.assets");
        m_Readers.push_back(std::make_unique<BuiltFileReader>());
        if (file == nullptr || !m_Readers.back()->Open(file->bytes, "sharedassets0.assets"))
            return LoadedObject<T>();
        LoadedObject<T> object(m_Readers.back()->Read<T>(fileID));
        if (object)
        {
            device = m_Device;
            object->AwakeFromLoad(kDidLoadFromDisk);
        }
        return object;
    }
    void TearDown() override
    {
        device = nullptr;
        GfxDeviceTest::TearDown();
    }
    std::vector<std::unique_ptr<BuiltFileReader>> m_Readers;
};

// The 8-bit value a channel shows after being stored in `bits` bits, within the rounding of either way
// of narrowing.
void ExpectQuantised(int shown, int value, int bits, const std::string& what)
{
    const int step = bits >= 8 ? 0 : 255 / ((1 << bits) - 1) + 1;
    EXPECT_NEAR(shown, value, step) << what;
}
} // namespace

TEST_F(BuiltAssetDrawTest, APictureReadsBackThroughTheDevice)
{
    const struct
    {
        const char* format;
        const char* file;
        int bits[4];       // r, g, b, a; 0: the channel is not stored (shows 255)
        int fileTolerance; // extra difference of a lossy file
    } cases[] = {
        {"RGBA32", "quadrants.png", {8, 8, 8, 8}, 0}, {"ARGB32", "quadrants.png", {8, 8, 8, 8}, 0},
        {"RGB24", "quadrants.png", {8, 8, 8, 0}, 0},  {"ARGB4444", "quadrants.png", {4, 4, 4, 4}, 0},
        {"RGB565", "quadrants.png", {5, 6, 5, 0}, 0}, {"Alpha8", "quadrants.png", {0, 0, 0, 8}, 0},
        {"RGB24", "quadrants.jpg", {8, 8, 8, 0}, 6},
    };
    // Quadrant colours, and where each shows on the 64 x 64 surface (the picture's top at the top).
    const struct
    {
        int x, y;
        int rgba[4];
    } quadrants[] = {{12, 52, {200, 30, 60, 255}},
                     {52, 52, {20, 180, 90, 200}},
                     {12, 12, {90, 60, 240, 120}},
                     {52, 12, {250, 250, 10, 40}}};
    for (const auto& c : cases)
    {
        const std::string name = std::string(c.format) + " from " + c.file;
        const DataBuildResult result =
            BuildAssets(std::string(R"({ "class": "Texture2D", "fields": { "picture": {"file": "Textures/)") +
                        c.file + R"(", "format": ")" + c.format + R"(", "mipMaps": false},
               "m_TextureSettings": {"m_FilterMode": 0, "m_WrapMode": 1} } })");
        ASSERT_TRUE(result.succeeded) << name << JoinErrors(result);
        LoadedObject<Texture2D> texture = Load<Texture2D>(result, 2);
        ASSERT_NE(texture, nullptr) << name;
        ASSERT_TRUE(texture->IsUploaded()) << name;
        m_Device->SetTexture(0, texture->GetTextureID(), kTexDim2D);
        ClearTo(0, 0, 0, 0);
        DrawImmediateQuad(0, 1, 1, 1);
        for (const auto& q : quadrants)
        {
            const HeadlessGLES::Pixel pixel = Pixel(q.x, q.y);
            const int shown[4] = {pixel.r, pixel.g, pixel.b, pixel.a};
            for (int channel = 0; channel < 4; ++channel)
            {
                const std::string what = name + " at " + std::to_string(q.x) + "," + std::to_string(q.y) +
                                         " channel " + std::to_string(channel);
                const bool lossy = c.fileTolerance > 0 && channel < 3;
                if (c.bits[channel] == 0)
                    EXPECT_EQ(shown[channel], 255) << what;
                else if (lossy)
                    EXPECT_NEAR(shown[channel], q.rgba[channel], c.fileTolerance) << what;
                else
                    ExpectQuantised(shown[channel], q.rgba[channel], c.bits[channel], what);
            }
        }
        m_Device->ClearTexture(0);
    }
}

TEST_F(BuiltAssetDrawTest, AMeshDrawsTheSameImageCompressedOrNot)
{
    // A coloured hexagon as a fan of triangles, and the same with compressed geometry.
    std::string vertices = "[0, 0, 0]", colors = "[1, 1, 1, 1]", triangles;
    for (int i = 0; i < 6; ++i)
    {
        const float angle = 3.14159265f / 3 * i + 0.1f;
        vertices += ", [" + std::to_string(0.83f * std::cos(angle)) + ", " +
                    std::to_string(0.77f * std::sin(angle)) + ", 0.25]";
        colors += std::string(", [") + (i % 2 ? "1, 0.2, 0" : "0, 0.4, 1") + ", 1]";
        triangles += (i ? ", " : "") + std::to_string(0) + ", " + std::to_string(1 + (i + 1) % 6) + ", " +
                     std::to_string(1 + i);
    }
    const std::string fields = R"("vertices": [)" + vertices + R"(], "colors": [)" + colors +
                               R"(], "triangles": [)" + triangles + "]";
    const DataBuildResult result =
        BuildAssets(R"({ "class": "Mesh", "fields": { "m_Name": "Plain", )" + fields + R"( } },
                    { "class": "Mesh", "fields": { "m_Name": "Packed", "m_MeshCompression": 2, )" +
                    fields + " } }");
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);

    std::vector<std::vector<uint8_t>> images;
    for (SInt32 fileID : {2, 3})
    {
        LoadedObject<Mesh> mesh = Load<Mesh>(result, fileID);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetMeshCompression(), fileID == 2 ? 0 : 2);
        Vorlex::ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, Vorlex::kVertexCompVertex);
        channels.Bind(kShaderChannelColor, Vorlex::kVertexCompColor);
        UInt32 unavailable = 0;
        VBO* vbo = mesh->GetSharedVBO(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR, unavailable);
        ASSERT_NE(vbo, nullptr);
        ClearTo(0, 0, 0);
        const SubMesh& subMesh = mesh->GetSubMeshes()[0];
        vbo->Draw(channels, subMesh.firstByte, subMesh.indexCount, subMesh.isTriStrip, subMesh.triangleCount,
                  subMesh.firstVertex, subMesh.vertexCount, unavailable, 0);
        images.push_back(m_Surface.ReadPixels());
    }
    EXPECT_PIXEL_NEAR(Pixel(32, 32), 255, 255, 255, 8); // next to the white centre
    EXPECT_PIXEL_NEAR(Pixel(1, 1), 0, 0, 0, 0);         // outside the hexagon
    // Positions differ by at most a millionth of the range: the same pixels are covered, and the
    // colours interpolated over them differ by rounding at most.
    ASSERT_EQ(images[0].size(), images[1].size());
    int covered = 0, largest = 0;
    for (size_t i = 0; i < images[0].size(); ++i)
    {
        largest = std::max(largest, std::abs(images[0][i] - images[1][i]));
        covered += images[0][i] != 0;
    }
    EXPECT_LE(largest, 1);
    EXPECT_GT(covered, 1000);
}
