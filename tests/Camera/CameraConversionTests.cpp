// Camera spaces: viewport, screen and world points converted both ways and checked against the
// camera's own matrices, rays through screen points, frustum planes, and the pixel matrices that
// GUI and image effects draw with, read back from the real device.
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Camera/CameraTestSupport.h"
#include "tests/Support/GfxTestDrawing.h"
#include <GLES/gl.h>
#include <cmath>

namespace
{
const ColorRGBAf kBlack(0.0f, 0.0f, 0.0f, 1.0f);

::testing::AssertionResult VectorsNear(const Vector3f& a, const Vector3f& b, float tolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

// A camera at (1, 2, -10) turned 20 degrees about y and 10 about x, covering the middle half of the
// 64x64 window (16, 0, 32, 64).
Camera& MakeTurnedCamera(Camera& camera, bool orthographic)
{
    Transform& transform = *camera.QueryComponent<Transform>();
    transform.SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
    transform.SetRotation(EulerToQuaternion(Vector3f(10.0f, 20.0f, 0.0f) * (3.14159265f / 180.0f)));
    camera.SetOrthographic(orthographic);
    camera.SetOrthographicSize(4.0f);
    return camera;
}

// The clip-space point of the camera's world-to-clip matrix, in the screen pixels of its viewport.
Vector3f ExpectedScreenPoint(const Camera& camera, const Vector3f& world)
{
    const Matrix4x4f& m = camera.GetWorldToClipMatrix();
    const float w = m.Get(3, 0) * world.x + m.Get(3, 1) * world.y + m.Get(3, 2) * world.z + m.Get(3, 3);
    const Vector3f clip = m.MultiplyPoint3(world) / w;
    const Rectf rect = camera.GetScreenViewportRect();
    const Vector3f inCamera = camera.GetWorldToCameraMatrix().MultiplyPoint3(world);
    // The camera space looks down -z, so the distance in front is -z.
    return Vector3f(rect.x + (clip.x + 1.0f) * rect.width * 0.5f,
                    rect.y + (clip.y + 1.0f) * rect.height * 0.5f, -inCamera.z);
}
} // namespace

TEST_F(CameraTest, WorldScreenAndViewportPointsConvertBothWaysAndMatchTheMatrices)
{
    const Vector3f worldPoints[] = {Vector3f(0, 0, 0), Vector3f(3, -1, 5), Vector3f(-2, 4, 20),
                                    Vector3f(1, 2, 0)};
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        Camera& camera = MakeTurnedCamera(
            MakeCamera(orthographic ? "O" : "P", 0.0f, Rectf(0.25f, 0, 0.5f, 1), kBlack), orthographic);
        ASSERT_EQ(camera.GetScreenViewportRect(), Rectf(16, 0, 32, 64));
        for (const Vector3f& world : worldPoints)
        {
            bool projected = false;
            const Vector3f screen = camera.WorldToScreenPoint(world, &projected);
            ASSERT_TRUE(projected);
            EXPECT_TRUE(VectorsNear(screen, ExpectedScreenPoint(camera, world), 1e-3f));
            EXPECT_TRUE(VectorsNear(camera.ScreenToWorldPoint(screen), world, 2e-3f));

            const Vector3f viewport = camera.WorldToViewportPoint(world);
            EXPECT_TRUE(
                VectorsNear(viewport, Vector3f((screen.x - 16) / 32, screen.y / 64, screen.z), 1e-5f));
            EXPECT_TRUE(VectorsNear(camera.ViewportToScreenPoint(viewport), screen, 1e-3f));
            EXPECT_TRUE(VectorsNear(camera.ViewportToWorldPoint(viewport), world, 2e-3f));
        }
    }
}

TEST_F(CameraTest, ViewportCornersAreTheScreenViewportRectCorners)
{
    Camera& camera = MakeCamera("C", 0.0f, Rectf(0.5f, 0.25f, 1.0f, 0.5f), kBlack);
    // Clipped to the window: (32, 16, 32, 32).
    EXPECT_TRUE(VectorsNear(camera.ViewportToScreenPoint(Vector3f(0, 0, 7)), Vector3f(32, 16, 7), 0));
    EXPECT_TRUE(VectorsNear(camera.ViewportToScreenPoint(Vector3f(1, 1, 7)), Vector3f(64, 48, 7), 0));
    EXPECT_TRUE(VectorsNear(camera.ScreenToViewportPoint(Vector3f(48, 32, -3)), Vector3f(0.5f, 0.5f, -3), 0));
}

TEST_F(CameraTest, PointBehindAPerspectiveCameraStillProjectsWithNegativeDistance)
{
    Camera& camera = MakeCamera("C", 0.0f, Rectf(0, 0, 1, 1), kBlack);
    // The camera sits at the origin looking down +z.
    bool projected = false;
    const Vector3f screen = camera.WorldToScreenPoint(Vector3f(0.5f, 0.25f, -5.0f), &projected);
    EXPECT_TRUE(projected);
    EXPECT_FLOAT_EQ(screen.z, -5.0f);

    // A point in the camera's own plane has no perspective divisor.
    const Vector3f inPlane = camera.WorldToScreenPoint(Vector3f(3.0f, 0.0f, 0.0f), &projected);
    EXPECT_FALSE(projected);
    EXPECT_TRUE(VectorsNear(inPlane, Vector3f::zero, 0));
}

TEST_F(CameraTest, RaysThroughScreenPointsStartOnTheNearPlaneAndPassThroughTheWorldPoint)
{
    Camera& camera = MakeTurnedCamera(MakeCamera("C", 0.0f, Rectf(0.25f, 0, 0.5f, 1), kBlack), false);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera space's z axis points backwards.
    const Vector3f forward = Normalize(-cameraToWorld.GetAxisZ());

    const Ray centre = camera.ScreenPointToRay(Vector2f(32, 32));
    EXPECT_TRUE(VectorsNear(centre.GetDirection(), forward, 1e-4f));
    EXPECT_TRUE(VectorsNear(centre.GetOrigin(), camera.GetPosition() + forward * camera.GetNear(), 1e-4f));

    const Ray viewportCentre = camera.ViewportPointToRay(Vector2f(0.5f, 0.5f));
    EXPECT_TRUE(VectorsNear(viewportCentre.GetDirection(), forward, 1e-4f));

    // Off centre: the world point 30 units in front of the pixel lies on the ray.
    const Ray ray = camera.ScreenPointToRay(Vector2f(20, 50));
    const Vector3f world = camera.ScreenToWorldPoint(Vector3f(20, 50, 30));
    const Vector3f toWorld = world - ray.GetOrigin();
    EXPECT_TRUE(VectorsNear(Normalize(toWorld), ray.GetDirection(), 1e-4f));
}

TEST_F(CameraTest, FarPlaneWorldLengthIsTheFrustumWidthAtTheFarPlane)
{
    Camera& camera = MakeCamera("C", 0.0f, Rectf(0, 0, 1, 1), kBlack);
    camera.SetFar(100.0f);
    // Square window, 60 degrees vertical field of view: the width at distance d is 2 d tan(30).
    EXPECT_NEAR(camera.CalculateFarPlaneWorldSpaceLength(), 2.0f * 100.0f * std::tan(3.14159265f / 6.0f),
                0.05f);
}

TEST(CameraProjection, FrustumPlanesPointInwardsWithUnitNormals)
{
    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1)); // camera space looks down -z; the world here down +z
    Plane planes[6];
    ExtractProjectionPlanes(projection * flip, planes);
    for (const Plane& plane : planes)
        EXPECT_NEAR(Magnitude(plane.GetNormal()), 1.0f, 1e-5f);

    EXPECT_GT(planes[0].GetDistanceToPoint(Vector3f(0, 0, 5)), 0.0f);
    struct Case
    {
        int plane;
        Vector3f outside;
    } cases[] = {{0, Vector3f(-6, 0, 5)}, {1, Vector3f(6, 0, 5)},    {2, Vector3f(0, -6, 5)},
                 {3, Vector3f(0, 6, 5)},  {4, Vector3f(0, 0, 0.5f)}, {5, Vector3f(0, 0, 11)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.plane);
        for (int i = 0; i < 6; ++i)
            EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f(0, 0, 5)), 0.0f);
        EXPECT_LT(planes[c.plane].GetDistanceToPoint(c.outside), 0.0f);
    }
    // Near plane at distance 1 along +z, in world units.
    EXPECT_NEAR(planes[4].GetDistanceToPoint(Vector3f(0, 0, 3)), 2.0f, 1e-4f);
}

TEST_F(CameraTest, PixelMatrixDrawsInWindowPixels)
{
    FillSurface(0, 0, 0);
    SetupPixelCorrectCoordinates(*m_Device);
    int viewport[4];
    m_Device->GetViewport(viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);

    // A rectangle from pixel (10, 20) to (30, 40) in window coordinates.
    m_Device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    m_Device->ImmediateBegin(kPrimitiveQuads);
    m_Device->ImmediateColor(1, 1, 1, 1);
    m_Device->ImmediateVertex(10, 20, 0);
    m_Device->ImmediateVertex(10, 40, 0);
    m_Device->ImmediateVertex(30, 40, 0);
    m_Device->ImmediateVertex(30, 20, 0);
    m_Device->ImmediateEnd();

    EXPECT_TRUE(PixelIs(Pixel(10, 20), 255, 255, 255));
    EXPECT_TRUE(PixelIs(Pixel(29, 39), 255, 255, 255));
    EXPECT_TRUE(PixelIs(Pixel(9, 20), 0, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(30, 39), 0, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(10, 19), 0, 0, 0));
    EXPECT_TRUE(PixelIs(Pixel(29, 40), 0, 0, 0));
}

TEST_F(CameraTest, PixelMatrixMapsTheRectangleToClipSpaceWithoutTexelOffsets)
{
    Matrix4x4f matrix;
    CalcPixelMatrix(Rectf(10, 20, 100, 50), matrix);
    const Vector3f low = matrix.MultiplyPoint3(Vector3f(10, 20, 0));
    const Vector3f high = matrix.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_TRUE(VectorsNear(low, Vector3f(-1, -1, low.z), 1e-6f));
    EXPECT_TRUE(VectorsNear(high, Vector3f(1, 1, high.z), 1e-6f));

    // This device needs no half-texel offsets, so applying them changes nothing.
    Matrix4x4f offset = matrix;
    ApplyTexelOffsetsToPixelMatrix(*m_Device, true, offset);
    EXPECT_TRUE(MatricesNear(offset, matrix, 0));

    LoadPixelMatrix(Rectf(10, 20, 100, 50), *m_Device, false, false);
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), matrix));

    LoadFullScreenOrthoMatrix(*m_Device, -1.0f, 1.0f, false);
    Matrix4x4f unit;
    unit.SetOrtho(0, 1, 0, 1, -1, 1);
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), unit));
    EXPECT_TRUE(MatricesNear(m_Device->GetViewMatrix(), Matrix4x4f::identity));
}

TEST_F(CameraTest, SavedDeviceMatricesComeBackAfterTheScope)
{
    Matrix4x4f view, world, projection;
    view.SetTranslate(Vector3f(1, 2, 3));
    world.SetScale(Vector3f(2, 2, 2));
    projection.SetPerspective(45, 1, 0.5f, 50);
    m_Device->SetViewMatrix(view.GetPtr());
    m_Device->SetWorldMatrix(world.GetPtr());
    m_Device->SetProjectionMatrix(projection, false);
    {
        DeviceMVPMatricesState saved;
        LoadPixelMatrix(Rectf(0, 0, 64, 64), *m_Device, true, false);
        m_Device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    }
    EXPECT_TRUE(MatricesNear(m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(MatricesNear(m_Device->GetWorldMatrix(), world));
    EXPECT_TRUE(MatricesNear(m_Device->GetProjectionMatrix(), projection));
}
