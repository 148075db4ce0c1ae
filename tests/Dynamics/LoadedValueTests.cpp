// Values read from data pass the checks their setters make: a component whose bytes carry a value its
// setter would refuse (NaN, an infinity, -1e30, or INT_MAX where the setter clamps) loads with the
// default instead, logs one line for it, and still gets its kit object.
#include "tests/Dynamics/DynamicsTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectBytes.h"

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/GameCode/GameObjectUtility.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
class LoadedValues : public PhysicsTest
{
};

// The one place in the bytes that holds `marker` (a value set for the purpose) becomes `value`.
template <class T> void Patch(std::vector<UInt8>& bytes, T marker, T value)
{
    size_t found = bytes.size(), count = 0;
    for (size_t at = 0; at + sizeof(T) <= bytes.size(); ++at)
        if (std::memcmp(bytes.data() + at, &marker, sizeof(T)) == 0)
        {
            found = at;
            ++count;
        }
    ASSERT_EQ(count, 1u) << "the marker is not unique";
    std::memcpy(bytes.data() + found, &value, sizeof(T));
}

const float kLoadedNaN = std::numeric_limits<float>::quiet_NaN();
const float kLoadedInf = std::numeric_limits<float>::infinity();

// A field of a component that loads with a bad value: the marker is given through the setter, turned
// into the bad value in the written bytes, and the field's default is expected after attaching.
struct Case
{
    const char* what;
    int classID;
    float marker, bad;
    std::function<void(Object&, float)> set;
    std::function<float(Object&)> get;
    float expected; // the field's default
};

// Loads the component with the case's bad value and attaches it to `object` as loading attaches it:
// the default and one line.
void AttachWithBadValue(const Case& c, Object& component, Quelt::GameObject& object)
{
    component.Reset();
    c.set(component, c.marker);
    std::vector<UInt8> bytes = WriteObjectToBytes(component);
    Patch(bytes, c.marker, c.bad);
    ASSERT_TRUE(ReadObjectFromBytes(component, bytes));
    LogCapture log;
    object.AddComponent(static_cast<Quelt::Component&>(component));
    EXPECT_EQ(c.get(component), c.expected);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("outside what its setter takes"), std::string::npos)
        << log.Messages()[0];
}

// Each component is made, given a marker value through its setter, written, and read back with the
// marker's bytes turned into the bad value; then attached as loading attaches it.
TEST_F(LoadedValues, ValuesTheSettersRefuseLoadAsTheDefaultsWithOneLineEach)
{
    auto rigidbody = [](Object& o) -> Rigidbody& { return static_cast<Rigidbody&>(o); };
    const Case cases[] = {
        {"mass NaN", ClassID(Rigidbody), 3.25f, kLoadedNaN,
         [&](Object& o, float v) { rigidbody(o).SetMass(v); },
         [&](Object& o) { return rigidbody(o).GetMass(); }, 1.0f},
        {"mass -1e30", ClassID(Rigidbody), 3.25f, -1e30f,
         [&](Object& o, float v) { rigidbody(o).SetMass(v); },
         [&](Object& o) { return rigidbody(o).GetMass(); }, 1.0f},
        {"drag inf", ClassID(Rigidbody), 0.625f, kLoadedInf,
         [&](Object& o, float v) { rigidbody(o).SetDrag(v); },
         [&](Object& o) { return rigidbody(o).GetDrag(); }, 0.0f},
        {"angular drag -1e30", ClassID(Rigidbody), 0.375f, -1e30f,
         [&](Object& o, float v) { rigidbody(o).SetAngularDrag(v); },
         [&](Object& o) { return rigidbody(o).GetAngularDrag(); }, 0.05f},
        {"box size NaN", ClassID(BoxCollider), 1.75f, kLoadedNaN,
         [](Object& o, float v) { static_cast<BoxCollider&>(o).SetSize(Vector3f(v, 1, 1)); },
         [](Object& o) { return static_cast<BoxCollider&>(o).GetSize().x; }, 1.0f},
        {"sphere radius -inf", ClassID(SphereCollider), 0.875f, -kLoadedInf,
         [](Object& o, float v) { static_cast<SphereCollider&>(o).SetRadius(v); },
         [](Object& o) { return static_cast<SphereCollider&>(o).GetRadius(); }, 0.5f},
        {"capsule centre inf", ClassID(CapsuleCollider), 0.4375f, kLoadedInf,
         [](Object& o, float v) { static_cast<CapsuleCollider&>(o).SetCenter(Vector3f(0, v, 0)); },
         [](Object& o) { return static_cast<CapsuleCollider&>(o).GetCenter().y; }, 0.0f},
        {"controller height NaN", ClassID(CharacterController), 1.875f, kLoadedNaN,
         [](Object& o, float v) { static_cast<CharacterController&>(o).SetHeight(v); },
         [](Object& o) { return static_cast<CharacterController&>(o).GetHeight(); }, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Object* component = Object::Produce(c.classID);
        Quelt::GameObject& object = MakeObject("Loaded", Vector3f(0, 5, 0));
        if (c.classID == ClassID(Rigidbody))
            AddBox(object, Vector3f(1, 1, 1));
        AttachWithBadValue(c, *component, object);
        if (c.classID == ClassID(Rigidbody))
            EXPECT_NE(static_cast<Rigidbody*>(component)->GetActor(), nullptr) << "the kit took the default";
        else
            EXPECT_NE(static_cast<Collider*>(component)->GetShape(), nullptr) << "the kit took the default";
    }
}

namespace
{
template <class Member> struct MemberOwner;
template <class Owner, class Field> struct MemberOwner<Field Owner::*>
{
    using type = Owner;
};
} // namespace

// The same for joints: a joint whose bytes carry a limit, spring, drive or frame its setter would refuse
// loads with the field's default (a record its setter takes whole, whole) and still gets its kit joint.
TEST_F(LoadedValues, JointValuesTheSettersRefuseLoadAsTheDefaultsWithOneLineEach)
{
    using namespace Quelt;
    auto hinge = [](Object& o) -> HingeJoint& { return static_cast<HingeJoint&>(o); };
    auto spring = [](Object& o) -> SpringJoint& { return static_cast<SpringJoint&>(o); };
    auto character = [](Object& o) -> CharacterJoint& { return static_cast<CharacterJoint&>(o); };
    auto configurable = [](Object& o) -> ConfigurableJoint& { return static_cast<ConfigurableJoint&>(o); };
    // A record whose one field is v, the others their defaults.
    auto with = [](auto field, float v)
    {
        typename MemberOwner<decltype(field)>::type record;
        record.*field = v;
        return record;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"anchor NaN", ClassID(HingeJoint), 3.25f, kLoadedNaN,
         [&](Object& o, float v) { hinge(o).SetAnchor(Vector3f(v, 0, 0)); },
         [&](Object& o) { return hinge(o).GetAnchor().x; }, 0.0f},
        {"axis -inf", ClassID(HingeJoint), 0.625f, -kLoadedInf,
         [&](Object& o, float v) { hinge(o).SetAxis(Vector3f(0, v, 1)); },
         [&](Object& o) { return hinge(o).GetAxis().y; }, 0.0f},
        {"break force NaN", ClassID(FixedJoint), 1234.5f, kLoadedNaN,
         [](Object& o, float v) { static_cast<Joint&>(o).SetBreakForce(v); },
         [](Object& o) { return static_cast<Joint&>(o).GetBreakForce(); }, inf},
        {"hinge limits NaN", ClassID(HingeJoint), 33.5f, kLoadedNaN,
         [&](Object& o, float v) { hinge(o).SetLimits(with(&JointLimits::max, v)); },
         [&](Object& o) { return hinge(o).GetLimits().max; }, 0.0f},
        {"hinge spring inf", ClassID(HingeJoint), 7.75f, kLoadedInf,
         [&](Object& o, float v) { hinge(o).SetSpring(with(&JointSpring::spring, v)); },
         [&](Object& o) { return hinge(o).GetSpring().spring; }, 0.0f},
        {"hinge motor NaN", ClassID(HingeJoint), 45.25f, kLoadedNaN,
         [&](Object& o, float v) { hinge(o).SetMotor(with(&JointMotor::targetVelocity, v)); },
         [&](Object& o) { return hinge(o).GetMotor().targetVelocity; }, 0.0f},
        {"spring NaN", ClassID(SpringJoint), 3.25f, kLoadedNaN,
         [&](Object& o, float v) { spring(o).SetSpring(v); },
         [&](Object& o) { return spring(o).GetSpring(); }, 2.0f},
        {"max distance inf", ClassID(SpringJoint), 1.75f, kLoadedInf,
         [&](Object& o, float v) { spring(o).SetMaxDistance(v); },
         [&](Object& o) { return spring(o).GetMaxDistance(); }, 0.5f},
        {"swing axis NaN", ClassID(CharacterJoint), 0.875f, kLoadedNaN,
         [&](Object& o, float v) { character(o).SetSwingAxis(Vector3f(0, v, 0)); },
         [&](Object& o) { return character(o).GetSwingAxis().y; }, 1.0f},
        {"low twist limit spring inf", ClassID(CharacterJoint), 9.5f, kLoadedInf,
         [&](Object& o, float v) { character(o).SetLowTwistLimit(with(&SoftJointLimit::spring, v)); },
         [&](Object& o) { return character(o).GetLowTwistLimit().limit; }, -20.0f},
        {"linear limit NaN", ClassID(ConfigurableJoint), 6.5f, kLoadedNaN,
         [&](Object& o, float v) { configurable(o).SetLinearLimit(with(&SoftJointLimit::spring, v)); },
         [&](Object& o) { return configurable(o).GetLinearLimit().spring; }, 0.0f},
        {"slerp drive spring inf", ClassID(ConfigurableJoint), 11.25f, kLoadedInf,
         [&](Object& o, float v) { configurable(o).SetSlerpDrive(with(&JointDrive::positionSpring, v)); },
         [&](Object& o) { return configurable(o).GetSlerpDrive().positionSpring; }, 0.0f},
        {"target position NaN", ClassID(ConfigurableJoint), 2.125f, kLoadedNaN,
         [&](Object& o, float v) { configurable(o).SetTargetPosition(Vector3f(0, 0, v)); },
         [&](Object& o) { return configurable(o).GetTargetPosition().z; }, 0.0f},
        {"target rotation NaN", ClassID(ConfigurableJoint), 0.8125f, kLoadedNaN,
         [&](Object& o, float v) { configurable(o).SetTargetRotation(Quaternionf(v, 0, 0, 1)); },
         [&](Object& o) { return configurable(o).GetTargetRotation().x; }, 0.0f},
        {"projection distance inf", ClassID(ConfigurableJoint), 0.4375f, kLoadedInf,
         [&](Object& o, float v) { configurable(o).SetProjectionDistance(v); },
         [&](Object& o) { return configurable(o).GetProjectionDistance(); }, 0.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Object* component = Object::Produce(c.classID);
        GameObject& object = MakeObject("Jointed", Vector3f(0, 5, 0));
        AddBox(object, Vector3f(1, 1, 1));
        AddBody(object);
        AttachWithBadValue(c, *component, object);
        EXPECT_NE(static_cast<Joint*>(component)->GetKitJoint(), nullptr) << "the kit took the default";
    }
}

TEST_F(LoadedValues, TheManagersSolverCountIsClampedWithALine)
{
    PhysicsManager& physics = Physics();
    physics.SetSolverIterationCount(77);
    std::vector<UInt8> bytes = WriteObjectToBytes(physics);
    Patch(bytes, SInt32(77), SInt32(INT_MAX));
    LogCapture log;
    ASSERT_TRUE(ReadObjectFromBytes(physics, bytes));
    EXPECT_EQ(physics.GetSolverIterationCount(), 100);
    EXPECT_EQ(log.Messages().size(), 1u);
    physics.SetSolverIterationCount(6);
}
} // namespace
