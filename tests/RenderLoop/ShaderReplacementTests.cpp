// Drawing with a replacement shader chosen by tag: which objects draw, with which sub-shader, in
// which order.
#include "External/vorlex/ShaderTags.h"
#include "Runtime/Camera/ShaderReplacement.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include <cmath>

namespace
{
// Checks drawing with a replacement shader in two ways: by building and sorting the replacement
// list by hand, then by rendering through the camera and counting draws and pixels. Five quads
// with white materials differ in their RenderType tag and depth, while the replacement has one
// sub-shader for each of two tag values. Camera::Cull has to run before the list is built, because
// the loop reads the camera's visible list. Both halves use the same scene, so the list's three
// records and the three recorded draws must agree.
std::string TaggedShader(const std::string& name, const std::string& tags)
{
    return "Shader \"" + name + "\" { SubShader { " + tags + " Pass { Color (1, 1, 1, 1) } } }";
}
} // namespace

TEST_F(RenderLoopTest, AReplacementShaderDrawsObjectsByTheirTagValueNearestFirstWithinASubShader)
{
    Camera& camera = MakeCamera();
    Mesh* quad = MakeQuadMesh(0.3f);
    Quelt::Material* opaque = MakeMaterial(TaggedShader("T/A", "Tags { \"RenderType\" = \"Opaque\" }"));
    Quelt::Material* cutout = MakeMaterial(TaggedShader("T/B", "Tags { \"RenderType\" = \"Cutout\" }"));
    Quelt::Material* other = MakeMaterial(TaggedShader("T/C", "Tags { \"RenderType\" = \"Other\" }"));
    Quelt::Material* untagged = MakeMaterial(TaggedShader("T/D", ""));
    // Sub-shader 0 takes "Cutout", sub-shader 1 "Opaque"; its passes paint red and green.
    Quelt::Material* replacementHolder =
        MakeMaterial("Shader \"T/Replace\" { SubShader { Tags { \"RenderType\" = \"Cutout\" } Pass { Color "
                     "(1, 0, 0, 1) } } "
                     "SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (0, 1, 0, 1) } } }");
    Shader* replacement = replacementHolder->GetShader();
    // The indexes expected below, 0 for Cutout and 1 for Opaque, mean something only if both
    // sub-shaders were parsed, so the test stops here otherwise.
    ASSERT_EQ(replacement->GetParsedShader()->GetSubShaderCount(), 2);

    // The far opaque quad is made before the near one, so creation order alone would not give the
    // expected z 2 before z 10.
    MakeRenderer("farOpaque", quad, opaque, Vector3f(-1, 0, 10));
    MakeRenderer("nearOpaque", quad, opaque, Vector3f(1, 0, 2));
    MakeRenderer("cutout", quad, cutout, Vector3f(0, 1, 20));
    MakeRenderer("other", quad, other, Vector3f(0, -1, 0));
    MakeRenderer("untagged", quad, untagged, Vector3f(0, -1, 3));
    Renderer::UpdateAllRenderers();
    m_RenderManager->SetCurrentCamera(&camera);
    camera.Cull();

    std::vector<RODataReplacement> list;
    const int tag = GetShaderTagID("RenderType");
    for (SceneSlot* slot : camera.GetVisibleList())
    {
        BaseRenderer& renderer = *slot->m_Node->m_Renderer;
        // The distance passed is the negated z, -2 for the near opaque quad and -10 for the far
        // one, and the larger value must sort first.
        AddReplacementObject(list, renderer.GetMaterial(0), replacement, false, tag, slot,
                             -slot->m_Node->m_AABB.GetCenter().z, 0);
    }
    std::stable_sort(list.begin(), list.end(), &ReplacementObjectLess);
    std::vector<std::pair<int, int>> order; // (sub-shader, z)
    for (const RODataReplacement& record : list)
        order.push_back({record.subShaderIndex,
                         static_cast<int>(std::lround(record.slot->m_Node->m_AABB.GetCenter().z))});
    // The cutout leads although it is the farthest, since the sub-shader index outranks distance.
    // "Other" and the untagged quad match no sub-shader and leave no record.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 20}, {1, 2}, {1, 10}}));

    // Through the camera: the replacement's colours, not the objects' white.
    DrawRecorder recorder;
    camera.Render(Camera::kRenderFlagSetRenderTarget, replacement, "RenderType");
    EXPECT_EQ(DrawRecorder::Draws().size(), 3u);
    // Without a tag every object draws with the first sub-shader.
    DrawRecorder::Draws().clear();
    camera.Render(Camera::kRenderFlagSetRenderTarget, replacement, "");
    EXPECT_EQ(DrawRecorder::Draws().size(), 5u);
    int red = 0, white = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const HeadlessGLES::Pixel p = Pixel(x, y);
            red += p.r == 255 && p.g == 0 && p.b == 0;
            white += p.r == 255 && p.g == 255 && p.b == 255;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(white, 0);
}
