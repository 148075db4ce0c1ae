// A scene with helpers to build static and dynamic boxes and spheres, step at the game's fixed step and
// record the reports as text lines ("enter a b", "contact 2|8 box ground 4") that tests compare.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Physics/PhysicsKit.h"

namespace PhysicsKitTest
{
using namespace PhysicsKit;

// Seconds per step; the tests turn step counts into time with it, so 25 steps are 0.5 s and 50
// steps are 1 s.
constexpr float kStep = 0.02f;

// Names carried in user data, so reports can be written down as text.
struct Named
{
    std::string name;
};

// The user data pointer is cast without a check, so a shape or actor passed here must carry either
// null or a Named made by KitScene::Name.
inline const std::string& NameOf(const Shape& shape)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string unnamed = "?";
    return shape.GetUserData() ? static_cast<Named*>(shape.GetUserData())->name : unnamed;
}

inline const std::string& NameOf(const Actor& actor)
{
    static const std::string unnamed = "?";
    return actor.GetUserData() ? static_cast<Named*>(actor.GetUserData())->name : unnamed;
}

struct Recorder : ContactReport, TriggerReport
{
    void OnContact(const ContactPair& pair, uint32_t events) override
    {
        // The events are written as the decimal value of the flag bits, and the last number is how
        // many contact points the pair had.
        lines.push_back("contact " + std::to_string(events) + " " + NameOf(*pair.actors[0]) + " " +
                        NameOf(*pair.actors[1]) + " " + std::to_string(pair.points.size()));
        pairs.push_back(pair);
    }
    void OnTrigger(Shape& trigger, Shape& other, TriggerStatus status) override
    {
        // Any status other than entered or left is written as "stay".
        const char* word = status == kTriggerEntered ? "enter" : status == kTriggerLeft ? "leave" : "stay";
        lines.push_back(std::string(word) + " " + NameOf(trigger) + " " + NameOf(other));
    }
    // Hands over the lines gathered since the last call and starts afresh. The recorded pairs are
    // dropped too, so a test that needs them must read them before it calls this.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        pairs.clear();
        return taken;
    }

    std::vector<std::string> lines;
    // Copies of the reported pairs, in the same order as the contact lines. Their actor pointers
    // are only good while those actors exist.
    std::vector<ContactPair> pairs;
};

class KitScene
{
public:
    // The scene is made from the SDK, so m_SDK must stay declared before m_Scene: members are
    // initialised in the order of declaration.
    KitScene() : m_SDK(CreateSDK()), m_Scene(m_SDK->CreateScene())
    {
        m_SDK->SetParameter(kSkinWidth, 0.01f);
        m_Scene->SetGravity(Vector3f(0.0f, -9.81f, 0.0f));
        m_Scene->SetContactReport(&recorder);
        m_Scene->SetTriggerReport(&recorder);
        // Both orders of each pair of groups are set, and the flags of the two groups are joined.
        // Groups 0 and 0 report nothing, 0 and 1 report starts and ends, and 2 with anything
        // reports all.
        for (uint16_t a = 0; a < 3; ++a)
            for (uint16_t b = 0; b < 3; ++b)
                m_Scene->SetActorGroupPairFlags(a, b, Flags(a) | Flags(b));
    }

    SDK& sdk() { return *m_SDK; }
    Scene& scene() { return *m_Scene; }

    static ShapeDescription Box(const Vector3f& halfExtents, const char* name = nullptr)
    {
        ShapeDescription shape;
        shape.type = kShapeBox;
        shape.halfExtents = halfExtents;
        shape.userData = Name(name);
        return shape;
    }

    static ShapeDescription Ball(float radius, const char* name = nullptr)
    {
        ShapeDescription shape;
        shape.type = kShapeSphere;
        shape.radius = radius;
        shape.userData = Name(name);
        return shape;
    }

    Actor* Static(const ShapeDescription& shape, const Vector3f& position, const char* name = nullptr,
                  uint16_t group = 0)
    {
        ActorDescription actor;
        actor.globalPose.position = position;
        actor.shapes.push_back(shape);
        actor.userData = Name(name);
        actor.group = group;
        return m_Scene->CreateActor(actor);
    }

    Actor* Dynamic(const std::vector<ShapeDescription>& shapes, const Vector3f& position, float mass = 1.0f,
                   const char* name = nullptr, uint16_t group = 0)
    {
        BodyDescription body;
        body.mass = mass;
        ActorDescription actor;
        actor.globalPose.position = position;
        // The description only points at the local body, which lives until this function returns
        // and so covers the CreateActor call.
        actor.body = &body;
        actor.shapes = shapes;
        actor.userData = Name(name);
        actor.group = group;
        return m_Scene->CreateActor(actor);
    }

    // A unit box on a static 10 x 1 x 10 ground whose top is at y = 0.
    Actor* Ground(const char* name = "ground", uint16_t group = 0)
    {
        return Static(Box(Vector3f(5.0f, 0.5f, 5.0f), name), Vector3f(0.0f, -0.5f, 0.0f), name, group);
    }

    // The assertion returns from this function alone: after a refused step the remaining steps are
    // skipped, but the calling test runs on.
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(m_Scene->Simulate(kStep));
    }

    // Declared before m_SDK, so it is destroyed after it and the report pointers given to the
    // scene stay valid while the SDK shuts down.
    Recorder recorder;

private:
    // Group 0 reports nothing, 1 starts and ends, 2 also every touching step.
    static uint32_t Flags(uint16_t group)
    {
        return group == 0 ? 0u : group == 1 ? (kContactStarted | kContactEnded) : kContactAll;
    }

    static void* Name(const char* name)
    {
        if (!name)
            return nullptr;
        // Kept until the program ends, so user data never outlives its name. Each Named has its
        // own allocation, because growing the vector would otherwise move the names that shapes
        // and actors point to.
        static std::vector<std::unique_ptr<Named>> names;
        names.push_back(std::make_unique<Named>(Named{name}));
        return names.back().get();
    }

    std::unique_ptr<SDK> m_SDK;
    Scene* m_Scene;
};

// Folds a float's bits into an FNV-1a hash, for the pinned hashes of stepped scenes.
inline void HashFloat(uint64_t& hash, float value)
{
    // Works on the exact bits, so 0 and -0 hash differently. Bytes go in from the lowest up by
    // shifting, which gives the same hash whatever the machine's byte order.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 4; ++i)
    {
        hash ^= (bits >> (8 * i)) & 0xFF;
        hash *= 1099511628211ull;
    }
}

// A tolerance of 0 asks for equal components, and a NaN fails at any tolerance.
inline void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace PhysicsKitTest
