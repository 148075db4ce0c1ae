// Game-object bounds from the renderer or the mesh filter's mesh, through the rendering hooks.
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Transform/Transform.h"
#include "tests/GameCode/GameCodeTestSupport.h"
#include <map>

namespace
{
// Renderers, mesh filters and meshes as the tests describe them.
struct FakeRendering
{
    // The hooks read these maps with operator[], so whatever a test leaves out is added with a
    // default: a renderer is invisible and a mesh filter has no mesh.
    std::map<Object*, bool> visible;
    std::map<Object*, AABB> localBox;
    std::map<Object*, AABB> worldBox;
    std::map<Object*, Object*> sharedMesh;
    std::map<Object*, AABB> meshBox;
    static FakeRendering* s_Current;

    FakeRendering()
    {
        // The lambdas below capture nothing and find the maps through this pointer, so it has to
        // be set before they are installed.
        s_Current = this;
        RenderingServiceHooks hooks;
        hooks.isRendererVisible = [](Quelt::Component* renderer) { return s_Current->visible[renderer]; };
        hooks.getRendererLocalAABB = [](Quelt::Component* renderer, AABB& box)
        { box = s_Current->localBox[renderer]; };
        hooks.getRendererWorldAABB = [](Quelt::Component* renderer, AABB& box)
        { box = s_Current->worldBox[renderer]; };
        hooks.getMeshFilterSharedMesh = [](Quelt::Component* filter)
        { return s_Current->sharedMesh[filter]; };
        hooks.getMeshLocalAABB = [](Object* mesh, AABB& box) { box = s_Current->meshBox[mesh]; };
        SetRenderingServiceHooks(hooks);
    }
    ~FakeRendering()
    {
        // Default hooks replace the lambdas before the pointer is cleared, because the lambdas use
        // it without a check.
        SetRenderingServiceHooks(RenderingServiceHooks());
        s_Current = nullptr;
    }
};
FakeRendering* FakeRendering::s_Current = nullptr;

void ExpectBox(const AABB& box, const Vector3f& center, const Vector3f& extent)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(box.m_Center[axis], center[axis], 1e-5f) << "center " << axis;
        EXPECT_NEAR(box.m_Extent[axis], extent[axis], 1e-5f) << "extent " << axis;
    }
}

class GameObjectBoundsTest : public ::testing::Test
{
protected:
    // Runs before the fixture's members are destroyed, so the fake rendering still answers while
    // the game objects go. The mesh is deleted last because mesh filters may still be mapped to
    // it.
    void TearDown() override
    {
        for (Quelt::GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject, true);
        DestroySingleObject(m_Mesh);
    }
    Quelt::GameObject& Make(const char* first, const char* second = nullptr)
    {
        // The component list ends at the first null, so Make("MeshFilter") asks for one component
        // and Make(nullptr) for none.
        m_GameObjects.push_back(CreateGameObject("bounds", first, second, nullptr));
        return *m_GameObjects.back();
    }

    FakeRendering m_Rendering;
    Object* m_Mesh = Object::Produce(ClassID(Mesh));
    std::vector<Quelt::GameObject*> m_GameObjects;
};
} // namespace

TEST_F(GameObjectBoundsTest, AVisibleActiveRendererGivesItsBoxes)
{
    Quelt::GameObject& gameObject = Make("MeshRenderer", "MeshFilter");
    Quelt::Component* renderer = gameObject.QueryComponentImplementation(ClassID(Renderer));
    m_Rendering.visible[renderer] = true;
    m_Rendering.localBox[renderer] = AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    // The transform is left untouched, so a world box centred on 5 instead of 1 can come only from
    // the renderer's world hook and not from a transformed local box.
    m_Rendering.worldBox[renderer] = AABB(Vector3f(5, 0, 0), Vector3f(2, 2, 2));
    m_Rendering.sharedMesh[gameObject.QueryComponentImplementation(ClassID(MeshFilter))] = m_Mesh;

    EXPECT_TRUE(HasAABB(*renderer));
    AABB box;
    EXPECT_TRUE(CalculateLocalAABB(gameObject, box));
    ExpectBox(box, Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(CalculateWorldAABB(gameObject, box));
    ExpectBox(box, Vector3f(5, 0, 0), Vector3f(2, 2, 2));

    // The renderer is still marked visible, so the false answer below is due to the inactive game
    // object alone.
    gameObject.Deactivate();
    EXPECT_FALSE(HasAABB(*renderer));
}

TEST_F(GameObjectBoundsTest, AnInvisibleRendererFallsBackToTheMeshCarriedByTheTransform)
{
    Quelt::GameObject& gameObject = Make("MeshRenderer", "MeshFilter");
    Quelt::Component* renderer = gameObject.QueryComponentImplementation(ClassID(Renderer));
    m_Rendering.visible[renderer] = false;
    // A box that must not appear in any result; seeing nines would mean the invisible renderer had
    // been used.
    m_Rendering.localBox[renderer] = AABB(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    m_Rendering.sharedMesh[gameObject.QueryComponentImplementation(ClassID(MeshFilter))] = m_Mesh;
    m_Rendering.meshBox[m_Mesh] = AABB(Vector3f(0, 1, 0), Vector3f(1, 0.5f, 2));
    Transform& transform = *gameObject.QueryComponent<Transform>();
    transform.SetLocalPosition(Vector3f(10, 0, 0));
    transform.SetLocalScale(Vector3f(2, 2, 2));

    EXPECT_FALSE(HasAABB(*renderer));
    AABB box;
    EXPECT_TRUE(CalculateLocalAABB(gameObject, box));
    ExpectBox(box, Vector3f(0, 1, 0), Vector3f(1, 0.5f, 2));
    EXPECT_TRUE(CalculateWorldAABB(gameObject, box));
    // The mesh box is scaled by 2 and then moved by 10 along x: centre (0, 1, 0) becomes (10, 2,
    // 0) and extent (1, 0.5, 2) becomes (2, 1, 4).
    ExpectBox(box, Vector3f(10, 2, 0), Vector3f(2, 1, 4));
    ExpectBox(CalculateWorldAABB(gameObject), Vector3f(10, 2, 0), Vector3f(2, 1, 4));
}

TEST_F(GameObjectBoundsTest, WithoutRendererOrMeshTheBoxIsZeroAndTheAnswerFalse)
{
    struct Case
    {
        const char* what;
        const char* component;
    };
    const Case cases[] = {{"empty game object", nullptr},
                          {"mesh filter without mesh", "MeshFilter"},
                          {"invisible renderer only", "MeshRenderer"}};
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.what);
        Quelt::GameObject& gameObject = Make(testCase.component);
        // Filled with threes so that the zeros expected below prove the call wrote the box even
        // though it answered false.
        AABB box(Vector3f(3, 3, 3), Vector3f(3, 3, 3));
        EXPECT_FALSE(CalculateLocalAABB(gameObject, box));
        ExpectBox(box, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        // The local call has just zeroed the box, so it is filled again to test the world call on
        // its own.
        box = AABB(Vector3f(3, 3, 3), Vector3f(3, 3, 3));
        EXPECT_FALSE(CalculateWorldAABB(gameObject, box));
        ExpectBox(box, Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    }
}

// Uses no fixture, so no FakeRendering is installed and every request meets an absent hook.
TEST(RenderingServiceHooks, AbsentHooksAnswerNothingVisibleAndNoMesh)
{
    Quelt::GameObject* gameObject = CreateGameObject("bare", "MeshRenderer", "MeshFilter", nullptr);
    Quelt::Component& renderer = *gameObject->QueryComponentImplementation(ClassID(Renderer));
    Quelt::Component& meshFilter = *gameObject->QueryComponentImplementation(ClassID(MeshFilter));
    EXPECT_FALSE(RenderingServices::IsRendererVisible(renderer));
    EXPECT_EQ(RenderingServices::GetMeshFilterSharedMesh(meshFilter), nullptr);
    ExpectBox(RenderingServices::GetRendererWorldAABB(renderer), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // The setters return nothing to compare; the test asks only that they come back with no hook
    // behind them.
    RenderingServices::SetRendererVisible(renderer, true);
    RenderingServices::SetRendererMaterial(renderer, nullptr, 0);
    RenderingServices::SetMeshFilterSharedMesh(meshFilter, nullptr);
    AABB box;
    EXPECT_FALSE(CalculateLocalAABB(*gameObject, box));
    DestroyObjectHighLevel(gameObject);
}
