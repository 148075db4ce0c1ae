// Skinned mesh renderers on the real device: the frame's skinning walk moves the drawn quad with its
// bone while the bounds keep the first skinned pose, and abandoned skins leave zero bounds.
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/SceneObjects.h"

namespace
{
// Builds skinned quads bound to bones the tests can move, then compares what is drawn with the
// world bounds the renderer reports. MakeSkinned assembles a renderer from a mesh and bone
// transforms; SkinnedQuad and MakeBone supply those, and the objects come from NewObject, which
// records them in m_GameObjects. The first test calls UpdateAllSkinnedMeshes before RunFrame so
// that the frame draws the bone's current pose. The second draws nothing and reads the bounds
// straight after setup.
class SkinnedMeshTest : public RenderLoopTest
{
protected:
    Quelt::GameObject& NewObject(const char* name, const Vector3f& position)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        gameObject->SetName(name);
        m_GameObjects.push_back(gameObject);
        Transform& transform = Attach<Transform>(*gameObject);
        transform.SetPosition(position);
        return *gameObject;
    }
    // A quad of side 2 bound wholly to bone 0, with `bindPoses` identity bind poses.
    Mesh* SkinnedQuad(int bindPoses)
    {
        Mesh* mesh = MakeQuadMesh();
        BoneInfluence weights[4];
        for (BoneInfluence& weight : weights)
            weight.weight[0] = 1.0f;
        mesh->SetBoneWeights(weights, 4);
        std::vector<Matrix4x4f> poses(bindPoses, Matrix4x4f::identity);
        mesh->SetBindposes(poses.data(), bindPoses);
        return mesh;
    }
    SkinnedMeshRenderer& MakeSkinned(Mesh* mesh, const std::vector<Transform*>& bones)
    {
        Quelt::GameObject& gameObject = NewObject("Skinned", Vector3f(0, 0, 0));
        SkinnedMeshRenderer& renderer = Attach<SkinnedMeshRenderer>(gameObject);
        renderer.SetQuality(1);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Quelt::Material>(MakeMaterial(SolidColorShader())), 0);
        // A null bone pointer becomes a null reference and keeps its place, so the missing-bone
        // case still has one bone for its one bind pose.
        std::vector<PPtr<Transform>> references(bones.begin(), bones.end());
        renderer.SetBones(references);
        renderer.SetMesh(mesh);
        // Activated last, so the renderer already has its material, bones and mesh when its object
        // becomes active.
        gameObject.Activate();
        return renderer;
    }
    Transform& MakeBone(const Vector3f& position)
    {
        return *NewObject("Bone", position).QueryComponent<Transform>();
    }
};
} // namespace

TEST_F(SkinnedMeshTest, TheFrameWalkMovesTheDrawnMeshWithItsBoneWhileTheBoundsKeepTheFirstPose)
{
    MakeCamera();
    Transform& bone = MakeBone(Vector3f(0, 0, 0));
    SkinnedMeshRenderer& renderer = MakeSkinned(SkinnedQuad(1), {&bone});
    renderer.GetMaterial(0)->SetColor(Vorlex::FastPropertyName("_Color"), ColorRGBAf(1, 0, 0, 1));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    RunFrame();
    EXPECT_TRUE(PixelNear(Pixel(32, 32), 255, 0, 0));
    EXPECT_TRUE(renderer.IsSkinnedThisFrame());

    // 3 units right is about 17 pixels at this distance.
    bone.SetPosition(Vector3f(3, 0, 0));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    RunFrame();
    EXPECT_TRUE(PixelNear(Pixel(49, 32), 255, 0, 0));
    // At about 5.7 pixels a unit, the quad of half-width 1 now covers roughly columns 43 to 55, so
    // the old centre must be background again.
    EXPECT_TRUE(PixelNear(Pixel(32, 32), 0, 0, 0));
    AABB box;
    renderer.GetWorldAABB(box);
    EXPECT_FLOAT_EQ(box.GetCenter().x, 0.0f) << "the bounds follow the bones only when skinned off screen";

    renderer.SetUpdateWhenOffscreen(true);
    // The bone has not moved since the last walk; only the flag changed, and the bounds are read
    // after another walk with it set.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
    renderer.GetWorldAABB(box);
    // With an identity bind pose the quad is centred on its bone, so the followed bounds are
    // centred at x = 3.
    EXPECT_FLOAT_EQ(box.GetCenter().x, 3.0f);
}

TEST_F(SkinnedMeshTest, AbandonedSkinsLeaveZeroBounds)
{
    // Both bones stand away from the origin, so bounds that followed either of them would not pass
    // for zero bounds.
    Transform& bone = MakeBone(Vector3f(5, 0, 0));
    Transform& other = MakeBone(Vector3f(0, 5, 0));
    const struct
    {
        const char* what;
        Mesh* mesh;
        std::vector<Transform*> bones;
        bool logged;
    } cases[] = {
        {"no mesh", nullptr, {&bone}, false},
        {"no bones", SkinnedQuad(1), {}, false},
        {"a missing bone only", SkinnedQuad(1), {nullptr}, false},
        {"two bones, one bind pose", SkinnedQuad(1), {&bone, &other}, true},
    };
    for (const auto& c : cases)
    {
        // Each case captures its own console, opened before the renderer is set up, so a message
        // logged during setup counts for that case.
        ConsoleCapture console;
        SkinnedMeshRenderer& renderer = MakeSkinned(c.mesh, c.bones);
        AABB box;
        renderer.GetWorldAABB(box);
        EXPECT_EQ(box.GetExtent(), Vector3f(0, 0, 0)) << c.what;
        EXPECT_EQ(box.GetCenter(), Vector3f(0, 0, 0)) << c.what;
        // Compared with the flag in both directions: the mismatch of two bones and one bind pose
        // must be logged, and the other three cases must stay silent about it.
        EXPECT_EQ(
            console.Text().find("Number of bind poses doesn't match number of bones in skinned mesh.") !=
                std::string::npos,
            c.logged)
            << c.what << ": " << console.Text();
    }
}
