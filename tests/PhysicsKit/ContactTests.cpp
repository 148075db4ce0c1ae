// Contact and trigger reports, groups, the layer matrix, ignored pairs, compounds and release.
#include <algorithm>

#include "KitTestScene.h"

namespace PhysicsKitTest
{
namespace
{
// Only neighbouring repeats are merged, so the order of events survives: the lines A A B A come
// out as A B A. A contact that flickered would therefore still show as extra entries.
std::vector<std::string> Distinct(const std::vector<std::string>& lines)
{
    std::vector<std::string> distinct;
    for (const std::string& line : lines)
        if (distinct.empty() || distinct.back() != line)
            distinct.push_back(line);
    return distinct;
}

TEST(KitContacts, ALandingBoxStartsTouchingOnceStaysWithoutFlickerAndEndsWhenLifted)
{
    KitScene kit;
    kit.Ground("ground", 2);
    // With its centre at 1.0 and a half height of 0.5 the box starts half a unit above the
    // ground's top, so it has to fall before the first contact is reported.
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "box")}, Vector3f(0.0f, 1.0f, 0.0f),
                             1.0f, "box", 2);
    kit.Step(150);
    // A copy is kept because Take further down empties the recorder for the later phases of the
    // test.
    std::vector<std::string> lines = kit.recorder.lines;
    ASSERT_FALSE(lines.empty());
    // The ground was made first, so it is the pair's first actor.
    EXPECT_EQ(lines.front().rfind("contact 10 ground box ", 0), 0u) << lines.front();
    // All lines but the first must be plain touches. With 100 lines the count has to be 99; a
    // second start or an end in between would lower it, which is how flicker is caught.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("contact 8 ") == 0; }),
              static_cast<long>(lines.size() - 1));
    ASSERT_GE(kit.recorder.pairs.front().points.size(), 1u);
    // Seen from the ground (first actor), the normal points from the box towards the ground.
    EXPECT_NEAR(kit.recorder.pairs.front().points.front().normal.y, -1.0f, 1e-3f);
    // A box of mass 1 weighs 9.81. The sum has the sign of the normal seen from the ground, so the
    // weight appears as a negative y.
    EXPECT_NEAR(kit.recorder.pairs.back().normalForceSum.y, -9.81f, 0.5f) << "the resting box's weight";
    kit.recorder.Take();

    // Asleep, the pair touches on without reports.
    ASSERT_TRUE(box->IsSleeping());
    kit.Step(5);
    EXPECT_TRUE(kit.recorder.lines.empty());

    // At height 3 the box's underside is at 2.5, far enough up that the two steps below cannot
    // bring it back to the ground.
    box->SetGlobalPosition(Vector3f(0.0f, 3.0f, 0.0f));
    // The box is asleep here and a sleeping pair sends no reports, so it is woken before the steps
    // that have to show the end of the contact.
    box->WakeUp(0.4f);
    // Whatever the move and the wake-up may have recorded is dropped, so the lines compared next
    // come from the two steps alone.
    kit.recorder.Take();
    kit.Step(2);
    EXPECT_EQ(Distinct(kit.recorder.Take()), std::vector<std::string>({"contact 4 ground box 0"}));
}

TEST(KitContacts, GroupPairFlagsChooseWhichEventsAreReported)
{
    struct Case
    {
        uint16_t group;
        std::vector<std::string> expected; // distinct lines while landing and resting
    };
    // The number after "contact" is a sum of event bits: 2 for the start, 8 for touching on, 4 for
    // the end. Group 0 reports nothing, group 1 the start alone, and group 2 both start and touch,
    // so its first line carries 2 + 8 = 10 and the following ones 8.
    const Case cases[] = {
        {0, {}},
        {1, {"contact 2 ground box 4"}},
        {2, {"contact 10 ground box 4", "contact 8 ground box 4"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "group " << c.group);
        KitScene kit;
        // The ground stays in group 0 in each case, so the result depends on the box's group
        // alone.
        kit.Ground("ground", 0);
        // The underside starts only 0.02 above the ground, so the box lands early in the 60 steps
        // and spends the rest of them resting.
        kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "box")}, Vector3f(0.0f, 0.52f, 0.0f), 1.0f,
                    "box", c.group);
        kit.Step(60);
        EXPECT_EQ(Distinct(kit.recorder.lines), c.expected);
    }
}

// The report follows actors that change group or go: a box moved into a reporting group starts
// reporting, and a reporting box goes on reporting after another of its group is released.
TEST(KitContacts, GroupChangesAndReleasesKeepTheReportsOfTheGroupsStillPopulated)
{
    KitScene kit;
    kit.Ground("ground", 0);
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "box")}, Vector3f(0.0f, 0.52f, 0.0f),
                             1.0f, "box", 0);
    Actor* other = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "other")},
                               Vector3f(3.0f, 0.52f, 0.0f), 1.0f, "other", 2);
    // Both boxes land in these steps, but the ground and "box" are both in group 0, a pair without
    // reports, so just the lines of "other" appear.
    kit.Step(30);
    EXPECT_EQ(Distinct(kit.recorder.Take()),
              std::vector<std::string>({"contact 10 ground other 4", "contact 8 ground other 4"}));
    // Releasing first leaves group 2 without a member until the next line. With the two calls
    // swapped the group would stay populated throughout and the case would not be tested. The
    // release itself adds no end line for "other".
    kit.scene().ReleaseActor(*other);
    box->SetGroup(2);
    // The box may have gone to sleep during the first 30 steps, and a sleeping pair is silent.
    // Although it has long been lying on the ground, its first report in the new group is a start
    // (10), not a plain touch (8).
    box->WakeUp(1.0f);
    kit.Step(5);
    EXPECT_EQ(Distinct(kit.recorder.Take()),
              std::vector<std::string>({"contact 10 ground box 4", "contact 8 ground box 4"}))
        << "the box joined the group whose last other member went";
}

TEST(KitContacts, LayerMatrixAndIgnoredPairsLetShapesPassThrough)
{
    KitScene kit;
    Actor* ground = kit.Ground();
    ShapeDescription onLayer5 = KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f));
    // This is the layer of the shape, which the collision matrix looks up. It is separate from the
    // actor's group, which chooses the contact reports.
    onLayer5.group = 5;
    Actor* layered = kit.Dynamic({onLayer5}, Vector3f(-3.0f, 1.0f, 0.0f));
    Actor* ignored = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(0.0f, 1.0f, 0.0f));
    Actor* resting = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f))}, Vector3f(3.0f, 1.0f, 0.0f));
    // The pair is switched off as (0, 5) and read back as (5, 0), since the matrix has to be
    // symmetric. The ignored shape pair below is checked with its arguments swapped for the same
    // reason.
    kit.scene().SetGroupCollision(0, 5, false);
    EXPECT_FALSE(kit.scene().GetGroupCollision(5, 0));
    kit.scene().SetShapePairIgnored(*ignored->GetShape(0), *ground->GetShape(0), true);
    EXPECT_TRUE(kit.scene().IsShapePairIgnored(*ground->GetShape(0), *ignored->GetShape(0)));
    kit.Step(60);
    EXPECT_LT(layered->GetGlobalPose().position.y, -1.0f);
    EXPECT_LT(ignored->GetGlobalPose().position.y, -1.0f);
    // The third box has neither exemption; it shows that the ground still holds ordinary shapes
    // while the other two fall through.
    EXPECT_NEAR(resting->GetGlobalPose().position.y, 0.5f, 0.01f);
}

TEST(KitContacts, ACompoundChildOnAnIgnoredLayerFallsThroughWhileItsSiblingRests)
{
    KitScene kit;
    kit.Ground("ground", 2);
    // Two feet under one body: the left one on layer 3, which does not collide with the ground.
    ShapeDescription left = KitScene::Box(Vector3f(0.25f, 0.25f, 0.25f), "left");
    // The feet sit one unit to either side of the body's centre. With the body at 0.3 and a half
    // size of 0.25, both undersides start 0.05 above the ground.
    left.localPose.position = Vector3f(-1.0f, 0.0f, 0.0f);
    left.group = 3;
    ShapeDescription right = KitScene::Box(Vector3f(0.25f, 0.25f, 0.25f), "right");
    right.localPose.position = Vector3f(1.0f, 0.0f, 0.0f);
    Actor* body = kit.Dynamic({left, right}, Vector3f(0.0f, 0.3f, 0.0f), 1.0f, "body", 2);
    kit.scene().SetGroupCollision(0, 3, false);
    kit.Step(10);
    // Without this check an empty recorder would let the loops below pass without testing
    // anything. The pair is one of actors, so only the shapes named in its points tell which foot
    // touched.
    ASSERT_FALSE(kit.recorder.pairs.empty());
    for (const ContactPair& pair : kit.recorder.pairs)
        for (const ContactPoint& point : pair.points)
            EXPECT_EQ(NameOf(*point.shapes[1]), "right");
    // It tips over onto its left side.
    kit.Step(100);
    // Shapes keep the order in which they were described: 0 is the left foot, 1 the right one.
    EXPECT_LT(body->GetShape(0)->GetGlobalPose().position.y,
              body->GetShape(1)->GetGlobalPose().position.y - 0.3f);
}

TEST(KitContacts, TriggerOnAMovingBodyEntersStaysAndLeavesWithoutColliding)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f());
    kit.Static(KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "wall"), Vector3f(), "wall");
    // From x = -0.9 the sensor reaches to -0.4, which is 0.1 past the wall's face at -0.5, while
    // the solid ball of radius 0.1 reaches only to -0.8 and misses it.
    ShapeDescription sensor = KitScene::Ball(0.5f, "sensor");
    sensor.flags = kShapeTrigger;
    Actor* probe = kit.Dynamic({KitScene::Ball(0.1f, "probe"), sensor}, Vector3f(-3.0f, 2.0f, 0.0f));
    probe->SetLinearVelocity(Vector3f(0.0f, -2.0f, 0.0f));
    // The solid ball passes beside the wall; only the trigger ball sweeps through it.
    probe->SetGlobalPosition(Vector3f(-0.9f, 2.0f, 0.0f));
    kit.Step(200);
    const std::vector<std::string> lines = Distinct(kit.recorder.lines);
    EXPECT_EQ(lines,
              std::vector<std::string>({"enter sensor wall", "stay sensor wall", "leave sensor wall"}));
    EXPECT_NEAR(probe->GetLinearVelocity().y, -2.0f, 1e-4f) << "a trigger does not collide";
    EXPECT_LT(probe->GetGlobalPose().position.y, -4.0f);
}

TEST(KitContacts, TriggerFlagsSelectTheReportedStatuses)
{
    KitScene kit;
    kit.scene().SetGravity(Vector3f());
    ShapeDescription zone = KitScene::Box(Vector3f(1.0f, 1.0f, 1.0f), "zone");
    // The flag for staying is left out, so no "stay" line may appear. The raw lines are compared,
    // not the distinct ones, so a repeated enter or leave would fail too.
    zone.flags = kShapeTriggerOnEnter | kShapeTriggerOnLeave;
    kit.Static(zone, Vector3f(), "zone");
    Actor* ball = kit.Dynamic({KitScene::Ball(0.25f, "ball")}, Vector3f(-2.0f, 0.0f, 0.0f));
    ball->SetLinearVelocity(Vector3f(5.0f, 0.0f, 0.0f));
    kit.Step(60);
    EXPECT_EQ(kit.recorder.lines, std::vector<std::string>({"enter zone ball", "leave zone ball"}));
}

TEST(KitContacts, ReleasedActorsAndShapesLeaveTheTouchingSetsSilently)
{
    KitScene kit;
    kit.Ground("ground", 2);
    // The zone covers x from -2 to 2. The box at 0 lies inside it, while "other" begins at 2.5 and
    // touches the ground alone.
    ShapeDescription zone = KitScene::Box(Vector3f(2.0f, 2.0f, 2.0f), "zone");
    zone.flags = kShapeTrigger;
    kit.Static(zone, Vector3f(0.0f, 0.5f, 0.0f), "zone");
    Actor* box = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "box")}, Vector3f(0.0f, 0.5f, 0.0f),
                             1.0f, "box", 2);
    Actor* other = kit.Dynamic({KitScene::Box(Vector3f(0.5f, 0.5f, 0.5f), "other")},
                               Vector3f(3.0f, 0.5f, 0.0f), 1.0f, "other", 2);
    kit.Step(3);
    // There must have been touches to lose, otherwise the silence after the release would prove
    // nothing.
    ASSERT_FALSE(kit.recorder.Take().empty());
    kit.scene().ReleaseActor(*box);
    // Unlike the box, this actor stays in the scene and loses only its shape, so its contact with
    // the ground ends with a report.
    other->ReleaseShape(*other->GetShape(0));
    kit.Step(3);
    // The box's touches vanish with it; the shapeless actor simply stops touching the ground.
    EXPECT_EQ(kit.recorder.Take(), std::vector<std::string>({"contact 4 ground other 0"}));
    // The ground, the zone and the actor left without shapes remain.
    EXPECT_EQ(kit.scene().GetActorCount(), 3u);
}

TEST(KitContacts, ReportsComeInCreationOrder)
{
    KitScene kit;
    kit.Ground("ground", 2);
    const char* names[] = {"a", "b", "c", "d"};
    std::vector<Actor*> boxes;
    // The boxes are created from x = 3 down to x = -3, so an order by position along x would give
    // d, c, b, a and fail.
    for (int i = 0; i < 4; ++i)
        boxes.push_back(kit.Dynamic({KitScene::Box(Vector3f(0.4f, 0.4f, 0.4f), names[i])},
                                    Vector3f(3.0f - 2.0f * i, 0.4f, 0.0f), 1.0f, names[i], 2));
    kit.Step();
    std::vector<std::string> lines = kit.recorder.Take();
    // The last field is cut off, leaving the event and the two names, since only the order matters
    // here.
    for (std::string& line : lines)
        line = line.substr(0, line.rfind(' '));
    EXPECT_EQ(lines, std::vector<std::string>({"contact 10 ground a", "contact 10 ground b",
                                               "contact 10 ground c", "contact 10 ground d"}));
}

// More pairs than the step keeps room for up front: each step reports every pair afresh (its own
// points and force sums, nothing carried over from the storage of an earlier step).
TEST(KitContacts, ManyRestingPairsReportEachStepAfreshInCreationOrder)
{
    KitScene kit;
    kit.Ground("ground", 2);
    constexpr int kBoxes = 40;
    std::vector<std::string> expected;
    for (int i = 0; i < kBoxes; ++i)
    {
        const std::string name = "box" + std::to_string(100 + i);
        kit.Dynamic({KitScene::Box(Vector3f(0.4f, 0.4f, 0.4f), name.c_str())},
                    Vector3f(-4.0f + (i % 8), 0.4f, -4.0f + 2 * (i / 8)), 1.0f, name.c_str(), 2);
        expected.push_back("contact 8 ground " + name);
    }
    // The start events fall into these two steps and are thrown away, so the steps checked below
    // can expect plain touches (8) from all 40 boxes.
    kit.Step(2);
    kit.recorder.Take();
    for (int step = 0; step < 3; ++step)
    {
        kit.Step();
        std::vector<std::string> lines = kit.recorder.lines;
        // The pairs have to be copied before Take clears the recorder for the next step.
        std::vector<ContactPair> pairs = kit.recorder.pairs;
        kit.recorder.Take();
        for (std::string& line : lines)
            line = line.substr(0, line.rfind(' '));
        ASSERT_EQ(lines, expected) << "step " << step;
        // Leftovers of an earlier step would show in both numbers: 4 points would grow to 8, and a
        // force of -9.81 to -19.62.
        for (const ContactPair& pair : pairs)
        {
            EXPECT_GE(pair.points.size(), 1u);
            EXPECT_LE(pair.points.size(), 4u) << "one manifold's points, none of an earlier step";
            EXPECT_NEAR(pair.normalForceSum.y, -9.81f, 0.5f) << "one step's force, the resting box's weight";
        }
    }
}

} // namespace
} // namespace PhysicsKitTest
