// Wheel shapes: a four-wheeled box on a floor, at rest, driven, braked, steered and in the air.
#include <cmath>
#include <set>

#include "tests/PhysicsKit/KitCookingBytes.h"
#include "tests/PhysicsKit/KitTestScene.h"

namespace PhysicsKitTest
{
namespace
{
constexpr float kCarMass = 100.0f;

struct Car
{
    Actor* body = nullptr;
    Wheel* wheels[4] = {};
};

ShapeDescription WheelShape(const Vector3f& position)
{
    ShapeDescription shape;
    shape.type = kShapeWheel;
    shape.radius = 0.3f;
    shape.localPose.position = position;
    shape.wheel.suspensionTravel = 0.3f;
    shape.wheel.spring = 8000.0f;
    shape.wheel.damper = 800.0f;
    shape.wheel.targetValue = 0.5f;
    shape.wheel.inverseWheelMass = 0.1f; // 10 kg
    return shape;
}

Car MakeCar(KitScene& kit, float height)
{
    std::vector<ShapeDescription> shapes{KitScene::Box(Vector3f(1.0f, 0.25f, 2.0f), "chassis")};
    for (float x : {-0.9f, 0.9f})
        for (float z : {-1.5f, 1.5f})
            shapes.push_back(WheelShape(Vector3f(x, -0.25f, z)));
    Car car;
    car.body = kit.Dynamic(shapes, Vector3f(0.0f, height, 0.0f), kCarMass, "car");
    EXPECT_NE(car.body, nullptr);
    for (int i = 0; i < 4; ++i)
        car.wheels[i] = car.body->GetShape(i + 1)->GetWheel();
    return car;
}

void Floor(KitScene& kit)
{
    kit.Static(KitScene::Box(Vector3f(100.0f, 0.5f, 100.0f), "floor"), Vector3f(0.0f, -0.5f, 0.0f), "floor");
}

float Speed(const Actor& actor)
{
    return Magnitude(actor.GetLinearVelocity());
}
} // namespace

TEST(WheelTests, AtRestEachWheelCarriesAQuarterAndTheBodyAddsNoMassOrRayTarget)
{
    KitScene kit;
    Floor(kit);
    Car car = MakeCar(kit, 0.8f);
    EXPECT_FLOAT_EQ(car.body->GetMass(), kCarMass);
    kit.Step(150);
    const float quarter = kCarMass * 9.81f / 4.0f;
    for (Wheel* wheel : car.wheels)
    {
        ASSERT_NE(wheel, nullptr);
        const WheelContact contact = wheel->GetContact();
        ASSERT_NE(contact.otherShape, nullptr);
        EXPECT_EQ(NameOf(*contact.otherShape), "floor");
        EXPECT_NEAR(contact.contactForce, quarter, 0.05f * quarter);
        EXPECT_NEAR(contact.normal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(contact.longitudinalDirection.z), 1.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(contact.lateralDirection.x), 1.0f, 1e-3f);
    }
    // Held on its springs, clear of the floor; the chassis does not creep.
    const Vector3f p = car.body->GetGlobalPose().position;
    EXPECT_GT(p.y, 0.25f + 0.1f);
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(p.z, 0.0f, 0.01f);
    // A ray through a wheel's place meets the floor, not the wheel.
    QueryHit hit;
    ASSERT_TRUE(kit.scene().RaycastClosest(Vector3f(0.9f, 3.0f, 1.5f), Vector3f(0, -1, 0), 10.0f, ~0u, hit));
    EXPECT_NE(hit.shape->GetType(), kShapeWheel);
    EXPECT_FALSE(
        car.body->GetShape(1)->Raycast(Vector3f(-0.9f, 3.0f, -1.5f), Vector3f(0, -1, 0), 10.0f, hit));
}

// A wheel's ray passes triggers, the floor's and its own body's: a car whose first wheel has a trigger
// of its own body in the ray's way, standing in a trigger slab on the floor, rests on the floor as
// one without them does.
TEST(WheelTests, TheRayDownPassesTriggersOfTheFloorAndOfItsOwnBody)
{
    KitScene kit;
    Floor(kit);
    ShapeDescription slab = KitScene::Box(Vector3f(5.0f, 0.1f, 5.0f), "slab");
    slab.flags = kShapeTrigger;
    kit.Static(slab, Vector3f(0.0f, 0.1f, 0.0f), "slab");
    std::vector<ShapeDescription> shapes{KitScene::Box(Vector3f(1.0f, 0.25f, 2.0f), "chassis")};
    for (float x : {-0.9f, 0.9f})
        for (float z : {-1.5f, 1.5f})
            shapes.push_back(WheelShape(Vector3f(x, -0.25f, z)));
    ShapeDescription sensor = KitScene::Box(Vector3f(0.05f, 0.05f, 0.05f), "sensor");
    sensor.flags = kShapeTrigger;
    sensor.localPose.position = Vector3f(-0.9f, -0.45f, -1.5f); // under the first wheel
    shapes.push_back(sensor);
    Actor* body = kit.Dynamic(shapes, Vector3f(0.0f, 0.8f, 0.0f), kCarMass, "car");
    ASSERT_NE(body, nullptr);
    kit.Step(150);
    const float quarter = kCarMass * 9.81f / 4.0f;
    for (int i = 0; i < 4; ++i)
    {
        const WheelContact contact = body->GetShape(i + 1)->GetWheel()->GetContact();
        ASSERT_NE(contact.otherShape, nullptr) << i;
        EXPECT_EQ(NameOf(*contact.otherShape), "floor") << i;
        EXPECT_NEAR(contact.contactForce, quarter, 0.05f * quarter) << i;
    }
}

TEST(WheelTests, MotorSpeedsTheCarBrakesStopItAndSteeringTurnsItBySign)
{
    for (float steer : {0.0f, 0.5236f, -0.5236f})
    {
        KitScene kit;
        Floor(kit);
        Car car = MakeCar(kit, 0.7f);
        kit.Step(50);
        for (Wheel* wheel : car.wheels)
            ASSERT_TRUE(wheel->SetMotorTorque(30.0f));
        // The front pair (z = 1.5) steers.
        ASSERT_TRUE(car.wheels[1]->SetSteerAngle(steer));
        ASSERT_TRUE(car.wheels[3]->SetSteerAngle(steer));
        car.body->WakeUp(0.4f);
        kit.Step(100);
        const Vector3f v = car.body->GetLinearVelocity();
        EXPECT_GT(Speed(*car.body), 1.0f) << steer;
        for (Wheel* wheel : car.wheels)
            EXPECT_GT(wheel->GetAxleSpeed(), 1.0f) << steer;
        if (steer == 0.0f)
        {
            EXPECT_GT(v.z, 1.0f);
            EXPECT_NEAR(v.x, 0.0f, 0.05f);
        }
        else
        {
            // Turning about up by the steer's sign: forward (+Z) swings towards +X for a positive angle.
            const Vector3f heading = car.body->GetGlobalPose().rotation * Vector3f(0, 0, 1);
            EXPECT_GT(heading.x * steer, 0.1f) << steer;
            EXPECT_GT(v.x * steer, 0.1f) << steer;
            EXPECT_GT(car.body->GetAngularVelocity().y * steer, 0.1f) << steer;
        }
        for (Wheel* wheel : car.wheels)
        {
            ASSERT_TRUE(wheel->SetMotorTorque(0.0f));
            ASSERT_TRUE(wheel->SetBrakeTorque(200.0f));
        }
        kit.Step(250);
        EXPECT_LT(Speed(*car.body), 0.05f) << steer;
        for (Wheel* wheel : car.wheels)
            EXPECT_NEAR(wheel->GetAxleSpeed(), 0.0f, 0.2f) << steer;
    }
}

TEST(WheelTests, InTheAirThereIsNoContactAndTheAxleFollowsMotorAndBrake)
{
    KitScene kit;
    Car car = MakeCar(kit, 20.0f);
    ASSERT_TRUE(car.wheels[0]->SetMotorTorque(1.0f));
    kit.Step(10);
    EXPECT_EQ(car.wheels[0]->GetContact().otherShape, nullptr);
    // Inertia 10 kg x 0.3^2 / 2 = 0.45: 1 N m for 0.2 s.
    EXPECT_NEAR(car.wheels[0]->GetAxleSpeed(), 0.2f / 0.45f, 0.001f);
    ASSERT_TRUE(car.wheels[0]->SetMotorTorque(0.0f));
    ASSERT_TRUE(car.wheels[0]->SetBrakeTorque(1000.0f));
    kit.Step(1);
    EXPECT_EQ(car.wheels[0]->GetAxleSpeed(), 0.0f); // stopped, never reversed
}

TEST(WheelTests, RefusesValuesAWheelCannotHold)
{
    KitScene kit;
    Car car = MakeCar(kit, 5.0f);
    Wheel& wheel = *car.wheels[0];
    const float nan = std::nanf("");
    TireFunction flat;
    flat.asymptoteSlip = flat.extremumSlip; // the asymptote must lie beyond the extremum
    TireFunction negative;
    negative.stiffnessFactor = -1.0f;
    const struct
    {
        const char* name;
        bool accepted;
    } cases[] = {
        {"brake -1", wheel.SetBrakeTorque(-1.0f)},
        {"brake nan", wheel.SetBrakeTorque(nan)},
        {"motor inf", wheel.SetMotorTorque(INFINITY)},
        {"steer nan", wheel.SetSteerAngle(nan)},
        {"travel -1", wheel.SetSuspensionTravel(-1.0f)},
        {"spring -1", wheel.SetSuspension(-1.0f, 0.0f, 0.0f)},
        {"damper -1", wheel.SetSuspension(1.0f, -1.0f, 0.0f)},
        {"inverse mass 0", wheel.SetInverseWheelMass(0.0f)},
        {"flat curve", wheel.SetLongitudinalTireFunction(flat)},
        {"negative stiffness", wheel.SetLateralTireFunction(negative)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.accepted) << c.name;
    const WheelDescription kept = wheel.GetDescription();
    EXPECT_EQ(kept.brakeTorque, 0.0f);
    EXPECT_EQ(kept.suspensionTravel, 0.3f);
    EXPECT_EQ(kept.spring, 8000.0f);

    ShapeDescription bad = WheelShape(Vector3f());
    bad.wheel.lateral = flat;
    EXPECT_EQ(car.body->CreateShape(bad), nullptr);
    bad = WheelShape(Vector3f());
    bad.flags = kShapeTriggerOnEnter;
    EXPECT_EQ(car.body->CreateShape(bad), nullptr);
}

TEST(WheelTests, ReleasingTheGroundClearsTheContact)
{
    KitScene kit;
    Actor* floor = kit.Static(KitScene::Box(Vector3f(100.0f, 0.5f, 100.0f), "floor"),
                              Vector3f(0.0f, -0.5f, 0.0f), "floor");
    Car car = MakeCar(kit, 0.7f);
    kit.Step(5);
    ASSERT_NE(car.wheels[0]->GetContact().otherShape, nullptr);
    kit.scene().ReleaseActor(*floor);
    EXPECT_EQ(car.wheels[0]->GetContact().otherShape, nullptr);
    kit.Step(1);
    EXPECT_EQ(car.wheels[0]->GetContact().otherShape, nullptr);
}

} // namespace PhysicsKitTest

namespace PhysicsKitTest
{
namespace
{
// A driven, steered car: its pose and axle speeds after a fixed number of steps.
std::vector<float> DriveOnce()
{
    KitScene kit;
    Floor(kit);
    Car car = MakeCar(kit, 0.7f);
    for (Wheel* wheel : car.wheels)
        wheel->SetMotorTorque(25.0f);
    car.wheels[1]->SetSteerAngle(0.3f);
    car.wheels[3]->SetSteerAngle(0.3f);
    kit.Step(200);
    const Pose pose = car.body->GetGlobalPose();
    std::vector<float> values{pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                              pose.rotation.y, pose.rotation.z, pose.rotation.w};
    for (Wheel* wheel : car.wheels)
        values.push_back(wheel->GetAxleSpeed());
    return values;
}
} // namespace

TEST(WheelTests, ADrivenCarStepsAlikeInTwoFreshScenes)
{
    const std::vector<float> first = DriveOnce(), second = DriveOnce();
    EXPECT_EQ(first, second);
    EXPECT_GT(std::fabs(first[0]), 1.0f) << "it turned off its straight line";
}

} // namespace PhysicsKitTest

namespace PhysicsKitTest
{
namespace
{
// A mesh floor (x below 0) meeting a box floor (x above 0) at the same height, so rays at the seam
// meet both at one distance.
struct Course
{
    Course()
    {
        KitCookingBytes bytes;
        EXPECT_TRUE(CookTriangleMesh(KitGrid(30, 30.0f).Cooking(), bytes));
        mesh = CreateTriangleMesh(bytes);
        kit = std::make_unique<KitScene>();
        ShapeDescription floor;
        floor.type = kShapeMesh;
        floor.triangleMesh = mesh;
        floor.userData = KitScene::Box(Vector3f(), "mesh floor").userData;
        kit->Static(floor, Vector3f(-15.0f, 0.0f, 0.0f), "mesh floor");
        kit->Static(KitScene::Box(Vector3f(30.0f, 0.5f, 15.0f), "box floor"), Vector3f(30.0f, -0.5f, 0.0f),
                    "box floor");
    }
    ~Course()
    {
        kit.reset();
        ReleaseTriangleMesh(*mesh);
    }

    TriangleMesh* mesh = nullptr;
    std::unique_ptr<KitScene> kit;
};

// Four cars over everything a wheel's ray may meet: a compound chassis with a trigger of its own
// under a wheel on the mesh floor, a car whose front wheels stand on a loose plank, a car over a box
// rays pass, a box of a group its wheels do not collide with, a box whose pair with a wheel is ignored
// and an actor without collision, and a car turned to drive across the seam. Every step's contacts and
// axle speeds and the last poses go into the hash.
struct CourseRun
{
    uint64_t hash = 1469598103934665603ull;
    std::set<std::string> grounds[4]; // what each car's wheels stood on
    Vector3f positions[4];
};

CourseRun DriveTheCourse()
{
    Course course;
    KitScene& kit = *course.kit;
    CourseRun run;
    std::vector<Actor*> cars;
    const auto car = [&](const Vector3f& position, const Quaternionf& rotation, bool compound)
    {
        std::vector<ShapeDescription> shapes{KitScene::Box(Vector3f(1.0f, 0.25f, 2.0f), "chassis")};
        for (float x : {-0.9f, 0.9f})
            for (float z : {-1.5f, 1.5f})
                shapes.push_back(WheelShape(Vector3f(x, -0.25f, z)));
        if (compound)
        {
            ShapeDescription roof = KitScene::Box(Vector3f(0.8f, 0.2f, 0.8f), "roof");
            roof.localPose.position = Vector3f(0.0f, 0.45f, -0.3f);
            shapes.push_back(roof);
            ShapeDescription sensor = KitScene::Box(Vector3f(0.05f, 0.05f, 0.05f), "sensor");
            sensor.flags = kShapeTrigger;
            sensor.localPose.position = Vector3f(-0.9f, -0.45f, -1.5f);
            shapes.push_back(sensor);
        }
        Actor* body = kit.Dynamic(shapes, position, kCarMass, "car");
        EXPECT_NE(body, nullptr);
        body->SetGlobalRotation(rotation);
        cars.push_back(body);
        return body;
    };
    const Quaternionf straight(0.0f, 0.0f, 0.0f, 1.0f);
    Actor* meshCar = car(Vector3f(-20.0f, 0.7f, -8.0f), straight, true);
    Actor* plankCar = car(Vector3f(8.0f, 0.75f, -5.0f), straight, false);
    kit.Dynamic({KitScene::Box(Vector3f(1.5f, 0.05f, 0.4f), "plank")}, Vector3f(8.0f, 0.05f, -3.5f), 5.0f,
                "plank");
    Actor* filterCar = car(Vector3f(14.0f, 0.7f, 0.0f), straight, false);
    const float half = std::sqrt(0.5f);
    Actor* seamCar = car(Vector3f(-4.0f, 0.7f, 4.0f), Quaternionf(0.0f, half, 0.0f, half), false);

    // Under the filter car's wheels (x -0.9 / 0.9, z -1.5 / 1.5, in creation order).
    const Vector3f base(14.0f, 0.05f, 0.0f);
    const ShapeDescription bump = KitScene::Box(Vector3f(0.3f, 0.05f, 0.3f), "bump");
    ShapeDescription unseen = bump;
    unseen.flags = kShapeDisableRaycasting;
    kit.Static(unseen, base + Vector3f(-0.9f, 0.0f, -1.5f), "unseen");
    ShapeDescription apart = bump;
    apart.group = 5;
    kit.Static(apart, base + Vector3f(-0.9f, 0.0f, 1.5f), "apart");
    kit.scene().SetGroupCollision(0, 5, false);
    Actor* ignored = kit.Static(bump, base + Vector3f(0.9f, 0.0f, -1.5f), "ignored");
    kit.scene().SetShapePairIgnored(*filterCar->GetShape(3), *ignored->GetShape(0), true);
    Actor* ghost = kit.Static(bump, base + Vector3f(0.9f, 0.0f, 1.5f), "ghost");
    ghost->RaiseFlag(kActorDisableCollision);

    for (Actor* body : {meshCar, plankCar, seamCar})
        for (size_t i = 1; i <= 4; ++i)
            body->GetShape(i)->GetWheel()->SetMotorTorque(8.0f);
    meshCar->GetShape(2)->GetWheel()->SetSteerAngle(0.2f);
    meshCar->GetShape(4)->GetWheel()->SetSteerAngle(0.2f);
    for (int step = 0; step < 250; ++step)
    {
        kit.Step();
        for (size_t c = 0; c < cars.size(); ++c)
            for (size_t i = 1; i <= 4; ++i)
            {
                const Wheel& wheel = *cars[c]->GetShape(i)->GetWheel();
                const WheelContact contact = wheel.GetContact();
                const std::string ground = contact.otherShape ? NameOf(*contact.otherShape) : "air";
                if (step > 0)
                    run.grounds[c].insert(ground);
                for (char letter : ground)
                    HashFloat(run.hash, letter);
                for (const Vector3f& v :
                     {contact.point, contact.normal, contact.longitudinalDirection, contact.lateralDirection})
                    for (float value : {v.x, v.y, v.z})
                        HashFloat(run.hash, value);
                for (float value : {contact.contactForce, contact.longitudinalSlip, contact.lateralSlip,
                                    wheel.GetAxleSpeed()})
                    HashFloat(run.hash, value);
            }
    }
    for (size_t a = 0; a < cars.size(); ++a)
    {
        const Pose pose = cars[a]->GetGlobalPose();
        run.positions[a] = pose.position;
        for (float value : {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                            pose.rotation.y, pose.rotation.z, pose.rotation.w})
            HashFloat(run.hash, value);
    }
    return run;
}
} // namespace

// What each wheel's ray finds on the course, step by step: the filter car's wheels pass the box rays
// pass, the other group's box, the ignored pair and the actor without collision, down to the floor.
TEST(WheelTests, EveryWheelOfTheCourseFindsItsGroundAndStepsToPinnedValues)
{
    const CourseRun run = DriveTheCourse();
    using Names = std::set<std::string>;
    EXPECT_EQ(run.grounds[0], Names({"mesh floor"}));
    EXPECT_EQ(run.grounds[1].count("plank"), 1u); // the plank jolts it off the ground for a moment
    EXPECT_EQ(run.grounds[1].count("box floor"), 1u);
    EXPECT_EQ(run.grounds[2], Names({"box floor"}));
    EXPECT_EQ(run.grounds[3], Names({"box floor", "mesh floor"}));
    // The driven cars moved on: the seam car from the mesh onto the box floor.
    EXPECT_GT(run.positions[0].z, -6.0f);
    EXPECT_GT(run.positions[1].z, 0.0f);
    EXPECT_GT(run.positions[3].x, 1.5f);
#if defined(__x86_64__)
    // Regenerate on purpose when the wheels' stepping changes: print the hash below and paste it in.
    EXPECT_EQ(run.hash, 0xa6b23ce508b52a48ull) << std::hex << "hash 0x" << run.hash;
#endif
}

} // namespace PhysicsKitTest
