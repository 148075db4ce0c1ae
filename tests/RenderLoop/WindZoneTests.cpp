// Wind: the zones' contributions on a box (directional and spherical, the pulse, the sum of active
// zones), and a tree's renderer given "_Wind" when a camera is about to draw it (camera at
// (0, 0, -10) looking along +z).
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/RenderLoop/RenderLoopTestSupport.h"

#include <cmath>

namespace
{
class WindZoneTest : public RenderLoopTest
{
protected:
    WindZone& MakeZone(const Vector3f& position, int mode, float radius = 20.0f)
    {
        Quelt::GameObject& gameObject = NewObject();
        auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
        transform->Reset();
        gameObject.AddComponent(*transform);
        transform->SetPosition(position);
        auto* zone = static_cast<WindZone*>(Object::Produce(ClassID(WindZone)));
        zone->Reset();
        zone->m_Mode = mode;
        zone->m_Radius = radius;
        gameObject.AddComponent(*zone);
        gameObject.Activate();
        return *zone;
    }

    Quelt::GameObject& NewObject()
    {
        auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
        gameObject->Reset();
        m_GameObjects.push_back(gameObject);
        return *gameObject;
    }

    template <class T> T& AddTo(Quelt::GameObject& gameObject)
    {
        gameObject.Deactivate();
        auto* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
        component->Reset();
        gameObject.AddComponent(*component);
        gameObject.Activate();
        return *component;
    }
};

::testing::AssertionResult Near(const Vector4f& seen, const Vector4f& expected)
{
    const float tolerance = 1e-4f;
    if (std::fabs(seen.x - expected.x) <= tolerance && std::fabs(seen.y - expected.y) <= tolerance &&
        std::fabs(seen.z - expected.z) <= tolerance && std::fabs(seen.w - expected.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << seen.x << "," << seen.y << "," << seen.z << "," << seen.w;
}
} // namespace

// At t = 0 on a box centred on x = z = 0 the pulse is 1 + 3 x 0.333 x 0.5 = 1.4995.
TEST_F(WindZoneTest, ZonesBlowAlongTheirAxisOrOutwardWithinTheirRadius)
{
    const float pulse = 1.4995f;
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        Vector3f position;
        int mode;
        float radius;
        Vector4f expected;
    };
    const Case cases[] = {
        {"directional", Vector3f(50, 50, 50), WindZone::kDirectional, 20, Vector4f(0, 0, pulse, pulse)},
        // Inside the box: not weakened; it blows towards a quarter of the box's height above its centre.
        {"spherical inside", Vector3f(0, -0.5f, 0), WindZone::kSpherical, 20, Vector4f(0, pulse, 0, pulse)},
        // 3 from the box's face along x of a radius 6: a = 1 - 9 / 36 = 0.75, blowing along -x.
        {"spherical weakened", Vector3f(4, 0.5f, 0), WindZone::kSpherical, 6,
         Vector4f(-0.75f * pulse, 0, 0, 0.75f * pulse)},
        {"spherical out of reach", Vector3f(30, 0, 0), WindZone::kSpherical, 20, Vector4f(0, 0, 0, 0)},
        // Any mode but 0 is spherical.
        {"mode 7", Vector3f(0, -0.5f, 0), 7, 20, Vector4f(0, pulse, 0, pulse)},
        // A zone at the very point it blows towards blows nowhere, with its turbulence.
        {"spherical at the point", Vector3f(0, 0.5f, 0), WindZone::kSpherical, 20, Vector4f(0, 0, 0, pulse)},
        {"zero radius", Vector3f(0, 0, 0), WindZone::kSpherical, 0, Vector4f(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WindZone& zone = MakeZone(c.position, c.mode, c.radius);
        EXPECT_TRUE(Near(zone.ComputeWindForce(box, 0.0f), c.expected));
        zone.GetGameObject().Deactivate();
    }
    // The phase moves with time and with the box's x and z.
    WindZone& zone = MakeZone(Vector3f(0, 0, 0), WindZone::kDirectional);
    zone.m_WindPulseFrequency = 1.0f;
    const float phase = 2.0f * 3.1415927f + 0.1f * 10.0f;
    const float moved =
        1.0f + (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase)) * 0.333f * 0.5f;
    EXPECT_TRUE(Near(zone.ComputeWindForce(AABB(Vector3f(10, 0, 0), Vector3f(1, 1, 1)), 2.0f),
                     Vector4f(0, 0, moved, moved)));
}

TEST_F(WindZoneTest, TheManagerSumsTheActiveZonesOnly)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    WindManager& manager = WindManager::GetInstance();
    EXPECT_TRUE(Near(manager.ComputeWindForce(box), Vector4f(0, 0, 0, 0))) << "no zone, no wind";
    WindZone& a = MakeZone(Vector3f(0, 0, 0), WindZone::kDirectional);
    WindZone& b = MakeZone(Vector3f(0, -0.5f, 0), WindZone::kSpherical);
    const Vector4f both = manager.ComputeWindForce(box);
    const Vector4f fromA = a.ComputeWindForce(box, 0.0f), fromB = b.ComputeWindForce(box, 0.0f);
    EXPECT_TRUE(
        Near(both, Vector4f(fromA.x + fromB.x, fromA.y + fromB.y, fromA.z + fromB.z, fromA.w + fromB.w)));
    b.SetEnabled(false);
    EXPECT_TRUE(Near(manager.ComputeWindForce(box), fromA));
    b.SetEnabled(true);
    a.GetGameObject().Deactivate();
    EXPECT_TRUE(Near(manager.ComputeWindForce(box), fromB));
    DestroyObject(b.GetGameObject()); // a destroyed zone leaves the list
    EXPECT_EQ(manager.GetZones().size(), 0u);
}

// A tree's renderer, drawn by the camera, holds "_Wind" alone in its property block (what was there
// before is gone); a tree without a mesh renderer is drawn past harmlessly.
TEST_F(WindZoneTest, ATreeGivesItsRendererTheWindWhenACameraDrawsIt)
{
    MakeCamera();
    MakeZone(Vector3f(0, 0, 0), WindZone::kDirectional);
    Quelt::Material* material = MakeMaterial(SolidColorShader());
    MeshRenderer& renderer = MakeRenderer("tree", MakeQuadMesh(), material, Vector3f(0, 0, 5));
    const float old[4] = {9, 9, 9, 9};
    renderer.GetPropertyBlock()->AddPropertyVector(Vorlex::FastPropertyName("_Old"), old);
    Quelt::GameObject& treeObject = renderer.GetGameObject();
    AddTo<Tree>(treeObject);
    Quelt::GameObject& bare = NewObject();
    auto* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform)));
    transform->Reset();
    bare.AddComponent(*transform);
    AddTo<Tree>(bare);
    MessageData data;
    bare.SendMessageAny(kOnWillRenderObject, data);

    RunFrame();
    EXPECT_EQ(renderer.GetPropertyBlock()->GetUsedBytes(), static_cast<int>(sizeof(MaterialPropertyVector)));
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    const Vector4f wind = WindManager::GetInstance().ComputeWindForce(bounds);
    EXPECT_GT(wind.z, 1.0f);
    renderer.GetPropertyBlock()->ApplyToMaterial(material);
    const ColorRGBAf seen = material->GetColor(Vorlex::FastPropertyName("_Wind"));
    EXPECT_TRUE(Near(Vector4f(seen.r, seen.g, seen.b, seen.a), wind));
}
