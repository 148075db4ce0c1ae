// The kit's cooking: triangle meshes and convex hulls through a byte stream, the single-triangle
// rule, what a cook and a load refuse, and the count of live kit meshes.
#include "Platform/Physics/PhysicsKit.h"
#include "tests/PhysicsKit/KitCookingBytes.h"
#include "tests/PhysicsKit/KitTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace PhysicsKit;

// A unit square in the plane y = 0 with its corners listed in order around the edge.
const std::vector<Vector3f> kQuad = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1),
                                     Vector3f(0, 0, 1)};
// The winding makes both triangles face up: for 0, 2, 1 the cross product of (1, 0, 1) and (1, 0,
// 0) is (0, 1, 0).
const std::vector<uint32_t> kQuadTriangles = {0, 2, 1, 0, 3, 2};

// The indices are copied into a vector, three to a triangle, so that whole lists can be compared
// in one expectation.
std::vector<uint32_t> Indices(const TriangleMesh& mesh)
{
    return std::vector<uint32_t>(mesh.GetTriangles(), mesh.GetTriangles() + 3 * mesh.GetTriangleCount());
}

TEST(KitCooking, ATriangleMeshComesBackAsCookedAndFlippedWhenAsked)
{
    for (bool flip : {false, true})
    {
        CookingMesh mesh = KitCookingMesh(kQuad, kQuadTriangles);
        mesh.flipNormals = flip;
        KitCookingBytes bytes;
        ASSERT_TRUE(CookTriangleMesh(mesh, bytes));
        TriangleMesh* loaded = CreateTriangleMesh(bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetPointCount(), 4u);
        EXPECT_EQ(loaded->GetPoints()[2].x, 1.0f);
        // Flipping swaps the last two corners of each triangle: 0, 2, 1 becomes 0, 1, 2 and 0, 3,
        // 2 becomes 0, 2, 3. The points keep their order.
        EXPECT_EQ(Indices(*loaded), flip ? (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}) : kQuadTriangles);
        // The count covers the whole process, so the exact 1 holds only if earlier tests have
        // released their meshes.
        EXPECT_EQ(GetLiveMeshCount(), 1u);
        ReleaseTriangleMesh(*loaded);
        EXPECT_EQ(GetLiveMeshCount(), 0u);
    }
}

TEST(KitCooking, ASingleTriangleIsCookedTwice)
{
    const std::vector<uint32_t> one = {0, 2, 1};
    KitCookingBytes bytes;
    ASSERT_TRUE(CookTriangleMesh(KitCookingMesh(kQuad, one), bytes));
    TriangleMesh* loaded = CreateTriangleMesh(bytes);
    ASSERT_NE(loaded, nullptr);
    // One triangle goes in and two identical ones come out, so code that reads such a mesh has to
    // expect a triangle count of 2.
    EXPECT_EQ(Indices(*loaded), (std::vector<uint32_t>{0, 2, 1, 0, 2, 1}));
    ReleaseTriangleMesh(*loaded);
}

TEST(KitCooking, AConvexHullKeepsOnlyTheCornersOfItsPoints)
{
    std::vector<Vector3f> points;
    // The three low bits of i choose the signs of x, y and z: i = 5 has bits 1 and 4 set and gives
    // (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    points.push_back(Vector3f(0.1f, 0.2f, 0.3f)); // inside
    // A convex cook refuses a mesh without triangles as well, so one is supplied. It does not
    // limit the hull, which still takes in all the points.
    const std::vector<uint32_t> triangle = {0, 1, 2};
    CookingMesh mesh = KitCookingMesh(points, triangle);
    mesh.flipNormals = true;
    KitCookingBytes bytes;
    ASSERT_TRUE(CookConvexMesh(mesh, bytes));
    ConvexMesh* hull = CreateConvexMesh(bytes);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetPointCount(), 8u);
    EXPECT_TRUE(hull->IsFlipped());
    // The inner point has x = 0.1, so finding only 1 or -1 here shows that it was dropped and not
    // one of the corners.
    for (uint32_t i = 0; i < hull->GetPointCount(); ++i)
        EXPECT_EQ(std::fabs(hull->GetPoints()[i].x), 1.0f);
    ReleaseConvexMesh(*hull);
    EXPECT_EQ(GetLiveMeshCount(), 0u);
}

TEST(KitCooking, RefusesMeshesItCannotCookAndBytesItCannotLoad)
{
    const std::vector<Vector3f> withNaN = {Vector3f(0, 0, 0), Vector3f(NAN, 0, 0), Vector3f(0, 0, 1)};
    struct Case
    {
        const char* name;
        CookingMesh mesh;
    };
    // The quad has points 0 to 3, which makes 4 the first index out of range.
    const std::vector<uint32_t> past = {0, 1, 4};
    const std::vector<uint32_t> none;
    const std::vector<uint32_t> one = {0, 1, 2};
    const Case cases[] = {
        {"no points", KitCookingMesh({}, kQuadTriangles)},
        {"no triangles", KitCookingMesh(kQuad, none)},
        {"an index past the points", KitCookingMesh(kQuad, past)},
        {"a point not finite", KitCookingMesh(withNaN, one)},
    };
    for (const Case& c : cases)
    {
        // Fresh streams for each case make the check for empty data below meaningful: a refused
        // cook must not have written even a part of its output.
        KitCookingBytes triangles, hull;
        EXPECT_FALSE(CookTriangleMesh(c.mesh, triangles)) << c.name;
        EXPECT_FALSE(CookConvexMesh(c.mesh, hull)) << c.name;
        EXPECT_TRUE(triangles.data.empty() && hull.data.empty()) << c.name;
    }

    KitCookingBytes cooked;
    ASSERT_TRUE(CookTriangleMesh(KitCookingMesh(kQuad, kQuadTriangles), cooked));
    // The good bytes are copied for each bad load, so that spoiling one copy does not affect the
    // other.
    KitCookingBytes wrongKind = cooked;
    EXPECT_EQ(CreateConvexMesh(wrongKind), nullptr) << "triangle-mesh bytes as a hull";
    KitCookingBytes cut = cooked;
    // Dropping the last four bytes leaves the beginning intact, so the load can fail only on
    // noticing that the data ends too early.
    cut.data.resize(cut.data.size() - 4);
    EXPECT_EQ(CreateTriangleMesh(cut), nullptr) << "cut short";
    KitCookingBytes empty;
    EXPECT_EQ(CreateTriangleMesh(empty), nullptr);
    // Refused loads must not leave a half-made mesh in the count.
    EXPECT_EQ(GetLiveMeshCount(), 0u);
}
// A unit cube's hull (its corners and an inner point) on a body of density 2: mass 2 from the hull's
// volume; dropped on the ground it rests on its face, and a ray finds its top.
TEST(KitCooking, AConvexHullShapeHasItsVolumeRestsOnItsFaceAndIsHitByRays)
{
    std::vector<Vector3f> points = {Vector3f(0.1f, 0.0f, 0.0f)};
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    const std::vector<uint32_t> triangle = {0, 1, 2};
    KitCookingBytes bytes;
    ASSERT_TRUE(CookConvexMesh(KitCookingMesh(points, triangle), bytes));
    ConvexMesh* hull = CreateConvexMesh(bytes);
    ASSERT_NE(hull, nullptr);
    {
        // The scene lives in a block of its own, so it and the actor using the hull are gone
        // before the hull is released at the end of the test.
        PhysicsKitTest::KitScene kit;
        kit.Ground();
        ShapeDescription shape;
        shape.type = kShapeConvex;
        shape.convexMesh = hull;
        // No mass is set on the body, so it has to come from the density: a volume of 1 times a
        // density of 2 gives 2.
        BodyDescription body;
        ActorDescription actor;
        actor.globalPose.position = Vector3f(0.0f, 2.0f, 0.0f);
        actor.body = &body;
        actor.density = 2.0f;
        actor.shapes.push_back(shape);
        Actor* gem = kit.scene().CreateActor(actor);
        ASSERT_NE(gem, nullptr);
        EXPECT_NEAR(gem->GetMass(), 2.0f, 0.01f);
        kit.Step(150);
        EXPECT_NEAR(gem->GetGlobalPose().position.y, 0.5f, 0.02f);
        QueryHit hit;
        // The gem rests with its centre at 0.5 and its top at 1.0, so the ray from y = 5 meets it
        // after 4 of its 10 units.
        ASSERT_TRUE(kit.scene().RaycastClosest(Vector3f(0.0f, 5.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), 10.0f,
                                               ~0u, hit));
        EXPECT_EQ(hit.shape, gem->GetShape(0));
        EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);

        // The same description is used again with just the hull taken away, so the missing hull is
        // the one thing that can make the creation fail.
        shape.convexMesh = nullptr;
        actor.shapes = {shape};
        EXPECT_EQ(kit.scene().CreateActor(actor), nullptr) << "a convex shape without a hull";
    }
    ReleaseConvexMesh(*hull);
}
// A static triangle-mesh floor (two triangles, 10 x 10 at y 0): a box rests on it, and a ray names
// the triangle it hits with the point's barycentric weights; on a single triangle (cooked twice) every
// hit is triangle 0.
TEST(KitCooking, ATriangleMeshFloorHoldsABoxAndNamesTheTrianglesRaysHit)
{
    const std::vector<Vector3f> floor = {Vector3f(-5, 0, -5), Vector3f(5, 0, -5), Vector3f(5, 0, 5),
                                         Vector3f(-5, 0, 5)};
    const std::vector<uint32_t> two = {0, 2, 1, 0, 3, 2}, one = {0, 2, 1};
    for (bool single : {false, true})
    {
        KitCookingBytes bytes;
        ASSERT_TRUE(CookTriangleMesh(KitCookingMesh(floor, single ? one : two), bytes));
        TriangleMesh* mesh = CreateTriangleMesh(bytes);
        ASSERT_NE(mesh, nullptr);
        {
            // As with the hull above, the scene has to end before the mesh its floor uses is
            // released.
            PhysicsKitTest::KitScene kit;
            ShapeDescription shape;
            shape.type = kShapeMesh;
            shape.triangleMesh = mesh;
            Actor* ground = kit.Static(shape, Vector3f(0.0f, 0.0f, 0.0f));
            ASSERT_NE(ground, nullptr);
            Actor* box = kit.Dynamic({PhysicsKitTest::KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))},
                                     Vector3f(2.0f, 2.0f, 1.0f));
            kit.Step(150);
            EXPECT_NEAR(box->GetGlobalPose().position.y, 0.5f, 0.02f) << single;
            // The box has done its part and is taken out, so the rays below can meet nothing but
            // the floor.
            kit.scene().ReleaseActor(*box);
            // (3, 0, -1) lies in the first triangle (0, 2, 1): 0.4 of the way to corner 2, 0.4 to 1 along x.
            QueryHit hit;
            ASSERT_TRUE(kit.scene().RaycastClosest(Vector3f(3.0f, 1.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f),
                                                   5.0f, ~0u, hit));
            EXPECT_EQ(hit.shape, ground->GetShape(0));
            EXPECT_EQ(hit.faceIndex, 0);
            // From corner 0 the point lies (8, 4) away in x and z. Solving (8, 4) = u (10, 10) + v
            // (10, 0) gives u = 0.4 from z and then v = 0.4 from x; corner 0 keeps the remaining
            // 0.2.
            EXPECT_NEAR(hit.u, 0.4f, 1e-4f);
            EXPECT_NEAR(hit.v, 0.4f, 1e-4f);
            if (!single)
            {
                // The point (-3, 1) is on the other side of the diagonal from corner 0 to corner
                // 2, which puts it in the second triangle, or in none when there is just one.
                ASSERT_TRUE(kit.scene().RaycastClosest(Vector3f(-3.0f, 1.0f, 1.0f),
                                                       Vector3f(0.0f, -1.0f, 0.0f), 5.0f, ~0u, hit));
                EXPECT_EQ(hit.faceIndex, 1);
            }
            else
            {
                ASSERT_FALSE(kit.scene().RaycastClosest(Vector3f(-3.0f, 1.0f, 1.0f),
                                                        Vector3f(0.0f, -1.0f, 0.0f), 5.0f, ~0u, hit))
                    << "outside the one triangle";
            }
        }
        ReleaseTriangleMesh(*mesh);
    }
    EXPECT_EQ(GetLiveMeshCount(), 0u);
}
} // namespace

namespace
{
// The largest vertical speed of a ball sent sliding across a floor of many small triangles.
float WorstBump(bool smooth, bool ballFirst)
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
    // 40 cells of half a unit make a floor from 0 to 20 on both axes. At 50 steps to the second
    // the ball covers at most 18 along x in 150 steps, from 1.1 to 19.1, and so stays on it.
    constexpr int kCells = 40;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x)
            points.push_back(Vector3f(0.5f * x, 0.0f, 0.5f * z));
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x)
        {
            // A row holds kCells + 1 = 41 points. For x = 0, z = 1 this gives a = 41, b = 42, c =
            // 83 and d = 82, with a to c as the diagonal both triangles share.
            const uint32_t a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 2, d = a + kCells + 1;
            triangles.insert(triangles.end(), {a, c, b, a, d, c});
        }
    KitCookingBytes bytes;
    // The function returns a value, and ASSERT macros work only in functions returning void, hence
    // EXPECT.
    EXPECT_TRUE(CookTriangleMesh(KitCookingMesh(points, triangles), bytes));
    TriangleMesh* mesh = CreateTriangleMesh(bytes);
    float worst = 0.0f;
    {
        PhysicsKitTest::KitScene kit;
        ShapeDescription floor;
        floor.type = kShapeMesh;
        floor.triangleMesh = mesh;
        // The smoothing is asked for on the mesh shape; the ball's own description is the same in
        // both runs.
        floor.flags = smooth ? uint32_t(kShapeSmoothSphereCollisions) : 0u;
        if (!ballFirst)
            kit.Static(floor, Vector3f(0, 0, 0), "floor");
        BodyDescription body;
        body.mass = 1.0f;
        body.linearVelocity = Vector3f(6.0f, 0.0f, 2.5f);
        ActorDescription ball;
        // The height equals the ball's radius, so it begins right on the surface and slides
        // without a drop that could pass for a bump.
        ball.globalPose.position = Vector3f(1.1f, 0.2f, 1.3f);
        ball.body = &body;
        ball.shapes.push_back(PhysicsKitTest::KitScene::Ball(0.2f, "ball"));
        Actor* actor = kit.scene().CreateActor(ball);
        if (ballFirst)
            kit.Static(floor, Vector3f(0, 0, 0), "floor");
        for (int i = 0; i < 150; ++i)
        {
            kit.Step();
            // The first eleven steps are left out to let the contact settle. The absolute value
            // counts a dip as much as a hop.
            if (i > 10)
                worst = std::max(worst, std::fabs(actor->GetLinearVelocity().y));
        }
    }
    ReleaseTriangleMesh(*mesh);
    return worst;
}
} // namespace

TEST(KitCooking, ASmoothMeshLetsASphereSlideOverItsInnerEdges)
{
    // Either creation order (Bullet's pair order follows it).
    for (bool ballFirst : {false, true})
    {
        // The rough run is the control: if the plain floor did not bump the ball, a quiet smooth
        // run would say nothing about the flag.
        const float rough = WorstBump(false, ballFirst), smooth = WorstBump(true, ballFirst);
        EXPECT_LT(smooth, 0.05f) << "rough " << rough << " ball first " << ballFirst;
        EXPECT_GT(rough, 0.5f) << "the floor's seams bump an unsmoothed ball; ball first " << ballFirst;
    }
}

namespace
{
// Cooks and loads in one go. The caller owns the mesh and has to release it after the scenes that
// use it are gone.
TriangleMesh* LoadedMesh(const std::vector<Vector3f>& points, const std::vector<uint32_t>& triangles)
{
    KitCookingBytes bytes;
    EXPECT_TRUE(CookTriangleMesh(KitCookingMesh(points, triangles), bytes));
    return CreateTriangleMesh(bytes);
}

// A closed cube of half size 0.5 as twelve outward triangles.
TriangleMesh* CubeMesh()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    // Two triangles make up each face. Points 0 to 3 have the third bit clear and so lie at z =
    // -0.5; the triangles 0, 1, 3 and 0, 3, 2 cover that face.
    const std::vector<uint32_t> triangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                             2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return LoadedMesh(points, triangles);
}
} // namespace

// A triangle mesh on a simulated body collides as a GImpact mesh, so it rests on a static mesh floor
// (two tree meshes never collide) as on a box; made kinematic and then simulated again, it still does.
TEST(KitCooking, AMovingTriangleMeshRestsOnMeshAndBoxFloors)
{
    TriangleMesh* cube = CubeMesh();
    TriangleMesh* floorMesh = LoadedMesh(
        {Vector3f(-5, 0, -5), Vector3f(5, 0, -5), Vector3f(5, 0, 5), Vector3f(-5, 0, 5)}, {0, 2, 1, 0, 3, 2});
    // Both meshes are shared by the four combinations. Each pass has its own scene, which ends
    // with the pass, so the meshes are free of users when they are released after the loops.
    for (bool meshFloor : {true, false})
        for (bool toggled : {false, true})
        {
            PhysicsKitTest::KitScene kit;
            if (meshFloor)
            {
                ShapeDescription floor;
                floor.type = kShapeMesh;
                floor.triangleMesh = floorMesh;
                kit.Static(floor, Vector3f(0, 0, 0), "floor");
            }
            else
                kit.Ground();
            ShapeDescription shape;
            shape.type = kShapeMesh;
            shape.triangleMesh = cube;
            BodyDescription body;
            body.mass = 1.0f;
            // A solid unit cube of mass 1 has an inertia of 1/6, about 0.17, around each axis.
            body.massSpaceInertia = Vector3f(0.17f, 0.17f, 0.17f);
            ActorDescription description;
            description.globalPose.position = Vector3f(0.0f, 2.0f, 0.0f);
            description.body = &body;
            description.shapes.push_back(shape);
            Actor* actor = kit.scene().CreateActor(description);
            ASSERT_NE(actor, nullptr);
            if (toggled)
            {
                // The flag is raised and cleared with no step between, so the body has to be fully
                // back to simulated by the first step; otherwise it would stay hanging at height
                // 2.
                actor->RaiseBodyFlag(kBodyKinematic);
                actor->ClearBodyFlag(kBodyKinematic);
            }
            kit.Step(100);
            EXPECT_NEAR(actor->GetGlobalPose().position.y, 0.5f, 0.05f)
                << "mesh floor " << meshFloor << " toggled " << toggled;
        }
    ReleaseTriangleMesh(*cube);
    ReleaseTriangleMesh(*floorMesh);
}

namespace
{
constexpr float kRampDegrees = 20.0f;

// A 10 x 10 floor of 4 x 4 cells (32 triangles) centred on the origin, turned about Z by `radians`.
TriangleMesh* TessellatedFloor(float radians)
{
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
    constexpr int kCells = 4;
    for (int i = 0; i <= kCells; ++i)
        for (int j = 0; j <= kCells; ++j)
        {
            // The grid lines fall at -5, -2.5, 0, 2.5 and 5, so a vertex lies exactly at the
            // origin. The test cases choose their positions by this spacing.
            const float x = -5.0f + 10.0f * i / kCells, z = -5.0f + 10.0f * j / kCells;
            points.push_back(Vector3f(x * std::cos(radians), x * std::sin(radians), z));
        }
    for (uint32_t i = 0; i < kCells; ++i)
        for (uint32_t j = 0; j < kCells; ++j)
        {
            // Each row along z has 5 points: for i = 1, j = 2 the cell's corners are a = 7, a + 1
            // = 8, b = 12 and b + 1 = 13.
            const uint32_t a = i * (kCells + 1) + j, b = a + kCells + 1;
            triangles.insert(triangles.end(), {a, a + 1, b + 1, a, b + 1, b});
        }
    return LoadedMesh(points, triangles);
}

// What Drop measures about one body. The values are compared between the mesh and the box floor,
// so both runs must be taken after the same number of steps.
struct Resting
{
    float height = 0.0f; // of the centre above the surface, after a second
    float speed = 0.0f;  // linear, after a second
    // The angular speed at the same moment. It catches a body that rocks in place, which the
    // linear speed could miss.
    float spin = 0.0f;
    float crept = 0.0f; // how far it moved in the second after that
};

// A body dropped from 5 cm above its resting height onto the floor (a tessellated mesh or a box of
// the same top), turned by `yaw` about the surface's normal, at `along` on the slope.
Resting Drop(const ShapeDescription& body, float radians, TriangleMesh* mesh, float yaw, float along,
             float restHeight)
{
    // Each drop has a scene of its own, which is gone on return, so the caller may release the
    // mesh and the hull afterwards.
    PhysicsKitTest::KitScene kit;
    MaterialDescription material; // the engine's default material
    // A slope of 20 degrees needs a friction of at least tan 20, about 0.36, to hold a body, so
    // 0.6 leaves room for it to rest.
    material.dynamicFriction = material.staticFriction = 0.6f;
    kit.scene().SetMaterial(0, material);
    // This is the turn about Z that TessellatedFloor applies to its points. The mesh is therefore
    // placed without a rotation, while the box floor below has to be given this one.
    const Quaternionf tilt(0.0f, 0.0f, std::sin(0.5f * radians), std::cos(0.5f * radians));
    if (mesh)
    {
        ShapeDescription floor;
        floor.type = kShapeMesh;
        floor.triangleMesh = mesh;
        kit.Static(floor, Vector3f(0, 0, 0));
    }
    else
    {
        ActorDescription floor;
        // The box is half a unit thick from centre to top, so shifting it by 0.5 against the
        // tilted normal puts its top through the origin, where the mesh surface lies.
        floor.globalPose = Pose{tilt * Vector3f(0.0f, -0.5f, 0.0f), tilt};
        floor.shapes.push_back(PhysicsKitTest::KitScene::Box(Vector3f(5.0f, 0.5f, 5.0f)));
        kit.scene().CreateActor(floor);
    }
    BodyDescription mass;
    mass.mass = 1.0f;
    ActorDescription description;
    // The position is given in the slope's own axes and then tilted. With along = 1.25 the body
    // starts 1.25 up the slope and 0.375 across it, still measured straight off the surface.
    description.globalPose.position = tilt * Vector3f(along, restHeight + 0.05f, 0.3f * along);
    // The yaw is applied first and the tilt second, so the body turns about the surface's normal
    // and lands flat; the other order would turn it about the world's vertical.
    description.globalPose.rotation =
        tilt * Quaternionf(0.0f, std::sin(0.5f * yaw), 0.0f, std::cos(0.5f * yaw));
    description.body = &mass;
    description.shapes.push_back(body);
    Actor* actor = kit.scene().CreateActor(description);
    Resting result;
    if (!actor)
        return result;
    kit.Step(50);
    const Vector3f at = actor->GetGlobalPose().position;
    // Undoing the tilt brings the centre back into the slope's axes, where y is the distance from
    // the surface whatever the angle.
    result.height = (Inverse(tilt) * at).y;
    result.speed = Magnitude(actor->GetLinearVelocity());
    result.spin = Magnitude(actor->GetAngularVelocity());
    kit.Step(50);
    result.crept = Magnitude(actor->GetGlobalPose().position - at);
    return result;
}
} // namespace

// Boxes (landing across the inner edges and corners of the triangles, or inside one), a capsule lying
// down the slope and a hull come to rest on a tessellated floor and a tessellated 20-degree ramp within
// a second, at the height they rest at on a box of the same slope, and stay there.
TEST(KitCooking, BodiesRestOnATessellatedFloorAndRampAsOnABox)
{
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back(Vector3f(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    KitCookingBytes hullBytes;
    ASSERT_TRUE(CookConvexMesh(KitCookingMesh(corners, {0, 1, 2}), hullBytes));
    ConvexMesh* hull = CreateConvexMesh(hullBytes);
    ASSERT_NE(hull, nullptr);
    ShapeDescription box = PhysicsKitTest::KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f));
    ShapeDescription capsule;
    capsule.type = kShapeCapsule;
    capsule.radius = 0.3f;
    capsule.height = 1.0f;
    // A quarter turn about Z lays the capsule's axis, which runs along Y, into the direction of
    // the slope. Lying on its side it rests at its radius, 0.3.
    capsule.localPose.rotation = Quaternionf(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)); // along X
    ShapeDescription gem;
    gem.type = kShapeConvex;
    gem.convexMesh = hull;
    struct Case
    {
        const char* name;
        const ShapeDescription* shape;
        float yaw, along, restHeight;
    };
    // The fourth value is the place along the slope: 0 is a grid vertex, 1.25 the middle of a cell
    // and 2.5 a grid line. A yaw of 0.785 is about 45 degrees. The last value is the height of the
    // centre at rest, half the size for the cubes.
    const Case cases[] = {
        {"box on a vertex", &box, 0.0f, 0.0f, 0.5f},
        {"box turned on a vertex", &box, 0.785f, 0.0f, 0.5f},
        {"box across edges", &box, 0.5f, 1.25f, 0.5f},
        {"box on a diagonal", &box, 0.785f, 2.5f, 0.5f},
        {"capsule along the slope", &capsule, 0.0f, 0.3f, 0.3f},
        {"hull on a vertex", &gem, 0.0f, 0.0f, 0.5f},
        {"hull turned across edges", &gem, 0.5f, 1.25f, 0.5f},
    };
    for (float degrees : {0.0f, kRampDegrees})
    {
        const float radians = degrees * 3.14159265f / 180.0f;
        TriangleMesh* mesh = TessellatedFloor(radians);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << " at " << degrees << " degrees");
            const Resting onMesh = Drop(*c.shape, radians, mesh, c.yaw, c.along, c.restHeight);
            // The same drop onto a box gives the height to compare with, so any small sinking or
            // margin common to both floors does not count as an error.
            const Resting onBox = Drop(*c.shape, radians, nullptr, c.yaw, c.along, c.restHeight);
            EXPECT_LT(onMesh.speed, 0.01f);
            EXPECT_LT(onMesh.spin, 0.05f);
            EXPECT_LT(onMesh.crept, 0.002f);
            EXPECT_NEAR(onMesh.height, onBox.height, 0.01f);
            EXPECT_LT(onBox.speed, 0.01f) << "the box floor holds it too";
        }
        ReleaseTriangleMesh(*mesh);
    }
    // The hull serves both slopes, so unlike the floor mesh it is released only after the last of
    // them.
    ReleaseConvexMesh(*hull);
}
