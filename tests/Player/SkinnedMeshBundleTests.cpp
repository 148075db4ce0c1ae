// plovex on a bundle with a skinned mesh renderer built by the data builder: the quad's one bone stands
// 0.7 units to the right of its bind pose, so the quad is drawn there and not where its vertices lie,
// through the player's own start-up, loading, skinning walk and render loop.
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The camera at z = -3 clears to blue and looks at a red quad in the plane z = 0. All four
// vertices hang on bone 0 with weight 1 and the bind pose is the identity, so skinning moves the
// quad by the bone's position alone: x from -0.25..0.25 becomes 0.45..0.95. The two spans do not
// overlap, so one pixel in each tells a skinned quad from an unskinned one. The renderer's own
// transform stays at the origin, and Cull Off keeps the winding out of the result.
const char* const kProject = R"({ "files": [ { "file": "mainData", "objects": [
    { "class": "GameObject", "key": "camera",
      "fields": { "m_Name": "Camera", "m_IsActive": 1,
                  "m_Component": [ [4, { "ref": "cameraTransform" }], [20, { "ref": "cameraComponent" }] ] } },
    { "class": "Transform", "key": "cameraTransform",
      "fields": { "m_GameObject": { "ref": "camera" }, "m_LocalPosition": { "x": 0, "y": 0, "z": -3 } } },
    { "class": "Camera", "key": "cameraComponent",
      "fields": { "m_GameObject": { "ref": "camera" }, "m_Enabled": 1, "m_ClearFlags": 2,
                  "field of view": 60, "near clip plane": 0.3, "far clip plane": 100,
                  "m_BackGroundColor": { "r": 0, "g": 0, "b": 1, "a": 1 } } },
    { "class": "GameObject", "key": "skin",
      "fields": { "m_Name": "Skin", "m_IsActive": 1,
                  "m_Component": [ [4, { "ref": "skinTransform" }], [137, { "ref": "skinRenderer" }] ] } },
    { "class": "Transform", "key": "skinTransform", "fields": { "m_GameObject": { "ref": "skin" } } },
    { "class": "SkinnedMeshRenderer", "key": "skinRenderer",
      "fields": { "m_GameObject": { "ref": "skin" }, "m_Enabled": true, "m_Quality": 1,
                  "m_Materials": [ { "ref": "red" } ], "m_Mesh": { "ref": "quad" },
                  "m_Bones": [ { "ref": "boneTransform" } ] } },
    { "class": "GameObject", "key": "bone",
      "fields": { "m_Name": "Bone", "m_IsActive": 1, "m_Component": [ [4, { "ref": "boneTransform" }] ] } },
    { "class": "Transform", "key": "boneTransform",
      "fields": { "m_GameObject": { "ref": "bone" }, "m_LocalPosition": { "x": 0.7, "y": 0, "z": 0 } } },
    { "class": "Mesh", "key": "quad",
      "fields": { "m_Name": "Quad", "vertices": [[-0.25, -0.25, 0], [-0.25, 0.25, 0], [0.25, 0.25, 0], [0.25, -0.25, 0]],
                  "triangles": [0, 1, 2, 0, 2, 3],
                  "boneWeights": [ {"weights": [1], "bones": [0]}, {"weights": [1], "bones": [0]},
                                   {"weights": [1], "bones": [0]}, {"weights": [1], "bones": [0]} ],
                  "bindposes": [ [1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1] ] } },
    { "class": "Shader", "key": "solid",
      "fields": { "m_Name": "Test/Solid Red",
                  "m_Script": "Shader \"Test/Solid Red\" { SubShader { Pass { Cull Off Color (1, 0, 0, 1) } } }" } },
    { "class": "Material", "key": "red", "fields": { "m_Name": "Red", "m_Shader": { "ref": "solid" } } } ] } ] })";
} // namespace

TEST(PlovexSkinnedMesh, TheMeshIsDrawnWhereItsBoneHasMovedIt)
{
    const std::string bundle = BuildTestBundle("skinned-mesh", kProject);
    ASSERT_FALSE(bundle.empty());
    const std::string screenshot = bundle + "/frame.png";
    const ProcessResult run = RunPlovex(
        {"--headless", "--frames", "3", "--fixed-dt", "--screenshot", screenshot, "--bundle", bundle});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Filename:"), std::string::npos) << "nothing logged:\n" << run.output;

    Picture image;
    ASSERT_TRUE(ReadPicture(screenshot, image));
    // 3 units away at 60 degrees the half-height is tan 30 x 3.
    const float halfHeight = 1.7320508f;
    // The field of view is vertical, so the width follows from the picture's shape. The command
    // line asks for no size, which is why it is taken from the image and not written down here.
    const float halfWidth = halfHeight * image.width / image.height;
    auto pixel = [&](float worldX)
    {
        // World x = 0 falls on the middle column and plus or minus halfWidth on the edges. In a
        // 640x480 picture, for example, halfWidth is about 2.31 and x = 0.7 gives 0.5 + 0.7 / 4.62
        // = 0.65, column 417. An x at or beyond the edge would run into a neighbouring row. The
        // row is the middle one, at y = 0, which the quad covers from -0.25 to 0.25.
        const int column = static_cast<int>((0.5f + worldX / (2 * halfWidth)) * image.width);
        return &image.rgba[(image.height / 2 * image.width + column) * 4];
    };
    // Both pointers look into image.rgba, so the picture must stay unchanged while they are in
    // use. 0.7 is the centre of the moved quad, 0 the centre of its bind pose.
    const unsigned char* moved = pixel(0.7f);
    const unsigned char* rest = pixel(0.0f);
    EXPECT_GT(moved[0], 240) << "the skinned quad is not where its bone put it";
    EXPECT_LT(moved[2], 20);
    // The origin has to show the clear colour itself, low red and high blue, so an empty black
    // picture fails as well.
    EXPECT_LT(rest[0], 20) << "the quad was drawn unskinned";
    EXPECT_GT(rest[2], 240);
}
