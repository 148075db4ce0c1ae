// Lens flares: the cells of the texture layouts, and the per-camera visibility of flare sources as
// the manager fades it in and out (camera at (0, 0, -10) looking along +z, far plane 100).
#include "Runtime/Camera/Flare.h"
#include "Runtime/Transform/Transform.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"

namespace
{
class FlareTest : public RenderLoopTest
{
protected:
    void TearDown() override
    {
        for (Camera* camera : m_Registered)
            FlareManager::Get().RemoveCamera(*camera);
        RenderLoopTest::TearDown();
    }

    Camera& RegisteredCamera()
    {
        Camera& camera = MakeCamera();
        FlareManager::Get().AddCamera(camera);
        m_Registered.push_back(&camera);
        return camera;
    }

    LensFlare& MakeSource(const Vector3f& position, int layer = 0)
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        m_GameObjects.push_back(gameObject);
        auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject->AddComponent(*transform);
        transform->SetPosition(position);
        auto* flare = static_cast<LensFlare*>(Object::Produce(ClassID(LensFlare)));
        flare->Reset();
        gameObject->AddComponent(*flare);
        gameObject->SetLayer(layer);
        gameObject->Activate();
        return *flare;
    }

    std::vector<Camera*> m_Registered;
};
} // namespace

TEST(FlareLayout, CellsFollowTheLayoutTablesWithTheirHalfTexelInsets)
{
    const Vector2f half(0.01f, 0.02f);
    const struct
    {
        int layout, image;
        float u0, u1, t0, t1;
    } cases[] = {
        {0, 0, 0.01f, 0.99f, 0.02f, 0.48f},  // the large image, inset on all sides
        {0, 3, 0.01f, 0.49f, 0.77f, 0.98f},  // small: column 0, row 1
        {1, 0, 0.0f, 0.99f, 0.0f, 0.48f},    // large: only the far sides inset
        {1, 1, 0.0f, 0.49f, 0.5f, 0.73f},    // medium
        {1, 2, 0.0f, 0.49f, 0.75f, 0.98f},   // medium
        {1, 4, 0.76f, 0.99f, 0.52f, 0.605f}, // small: column 1, row 0
        {3, 3, 0.51f, 0.99f, 0.52f, 0.98f},  // a 2 x 2 grid
        {2, 1, 0.01f, 0.99f, 1.02f, 1.98f},  // past the cells: outside the texture
    };
    for (const auto& c : cases)
    {
        float u0, u1, t0, t1;
        Flare::GetLayoutCell(c.layout, c.image, half, u0, u1, t0, t1);
        SCOPED_TRACE(std::to_string(c.layout) + " " + std::to_string(c.image));
        EXPECT_NEAR(u0, c.u0, 1e-6f);
        EXPECT_NEAR(u1, c.u1, 1e-6f);
        EXPECT_NEAR(t0, c.t0, 1e-6f);
        EXPECT_NEAR(t1, c.t1, 1e-6f);
    }
}

TEST_F(FlareTest, VisibilityFadesInOnScreenAndOutOffScreenPerCamera)
{
    Camera& camera = RegisteredCamera();
    LensFlare& inViewSource = MakeSource(Vector3f(0, 0, 10));
    const int inView = inViewSource.GetHandle();
    const int ownLayerIgnored = MakeSource(Vector3f(0, 0, 10), 1).GetHandle();
    const int beyondFar = MakeSource(Vector3f(0, 0, 200)).GetHandle();
    const int behind = MakeSource(Vector3f(0, 0, -20)).GetHandle();
    FlareManager& manager = FlareManager::Get();
    // Frames of 1/30 s: up by 0.1, down by 0.05.
    for (int frame = 0; frame < 4; ++frame)
        manager.Update(camera, 0.1f, 0.05f);
    EXPECT_NEAR(manager.GetVisibility(camera, inView), 0.4f, 1e-5f);
    EXPECT_EQ(manager.GetVisibility(camera, ownLayerIgnored), 0.0f);
    EXPECT_EQ(manager.GetVisibility(camera, beyondFar), 0.0f);
    EXPECT_EQ(manager.GetVisibility(camera, behind), 0.0f);
    for (int frame = 0; frame < 10; ++frame)
        manager.Update(camera, 0.1f, 0.05f);
    EXPECT_EQ(manager.GetVisibility(camera, inView), 1.0f);

    // A second camera keeps its own value; one that never registered has none.
    Camera& other = RegisteredCamera();
    EXPECT_EQ(manager.GetVisibility(other, inView), 0.0f);
    Camera& unregistered = MakeCamera();
    EXPECT_EQ(manager.GetVisibility(unregistered, inView), -1.0f);

    // Moved just past the viewport's left edge (at depth 20): it fades out at half the speed.
    const float halfWidth = 20.0f * std::tan(30.0f * 3.14159265f / 180.0f) * camera.GetAspect();
    inViewSource.QueryComponent<Transform>()->SetPosition(Vector3f(-halfWidth - 0.01f, 0, 10));
    for (int frame = 0; frame < 4; ++frame)
        manager.Update(camera, 0.1f, 0.05f);
    EXPECT_NEAR(manager.GetVisibility(camera, inView), 0.8f, 1e-5f);
}

// A flare layer registers its object's camera while active, so that camera's view of a source fades
// in, and takes it out again when deactivated; one on an object without a camera registers nothing
// and comes and goes unharmed.
TEST_F(FlareTest, AFlareLayerRegistersItsObjectsCameraAndWithoutOneNothing)
{
    const int source = MakeSource(Vector3f(0, 0, 10)).GetHandle();
    FlareManager& manager = FlareManager::Get();
    Camera& camera = MakeCamera();
    Quelt::GameObject& viewer = camera.GetGameObject();
    viewer.Deactivate();
    auto* layer = static_cast<FlareLayer*>(Object::Produce(ClassID(FlareLayer)));
    layer->Reset();
    viewer.AddComponent(*layer);
    viewer.Activate();
    manager.Update(camera, 0.1f, 0.05f);
    EXPECT_NEAR(manager.GetVisibility(camera, source), 0.1f, 1e-5f);
    viewer.Deactivate();
    EXPECT_EQ(manager.GetVisibility(camera, source), -1.0f) << "no longer registered";

    auto* bare = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    bare->Reset();
    m_GameObjects.push_back(bare);
    auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    bare->AddComponent(*transform);
    auto* lonely = static_cast<FlareLayer*>(Object::Produce(ClassID(FlareLayer)));
    lonely->Reset();
    bare->AddComponent(*lonely);
    bare->Activate();
    bare->Deactivate();
    bare->Activate();
    EXPECT_EQ(manager.GetVisibility(camera, source), -1.0f);
}
