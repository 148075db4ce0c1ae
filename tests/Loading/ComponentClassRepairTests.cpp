// A damaged level file whose component entries name the wrong class: the loaded game object must use
// each component as the class it really is, never as the class the entry claims.
#include "tests/Loading/LoadingTestSupport.h"

#include "Runtime/GameCode/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The game object's entries are swapped: 4 (Transform) points at the test component and 172 (the test
// component) at the transform. File IDs follow the listing.
const char* const kDamagedProject = R"({ "files": [
    { "file": "level1", "objects": [
        { "class": "GameObject", "key": "thing", "id": 1,
          "fields": { "m_Name": "Thing", "m_Component": [ [4, { "ref": "component" }], [172, { "ref": "transform" }] ] } },
        { "class": "LoadTestComponent", "key": "component", "id": 2, "fields": { "m_GameObject": { "ref": "thing" } } },
        { "class": "Transform", "key": "transform", "id": 3, "fields": { "m_GameObject": { "ref": "thing" } } } ] }
] })";

class ComponentClassRepairTest : public LoadingTest
{
};
} // namespace

TEST_F(ComponentClassRepairTest, EntriesNamingAnotherClassTakeTheComponentsOwnClass)
{
    Build(kDamagedProject);
    LogCapture log;
    Quelt::GameObject* thing = PPtr<Quelt::GameObject>::FromInstanceID(InstanceID("level1", 1));
    ASSERT_NE(thing, nullptr);
    thing->CheckConsistency();

    Object* component = Object::IDToPointer(InstanceID("level1", 2));
    Object* transform = Object::IDToPointer(InstanceID("level1", 3));
    ASSERT_NE(component, nullptr);
    ASSERT_NE(transform, nullptr);
    ASSERT_EQ(thing->GetComponentCount(), 2);
    // Both kept in their order, each under its own class.
    EXPECT_EQ(thing->GetComponentPtrAtIndex(0), component);
    EXPECT_EQ(thing->GetComponentClassIDAtIndex(0), int(CLASS_LoadTestComponent));
    EXPECT_EQ(thing->GetComponentClassIDAtIndex(1), ClassID(Transform));
    EXPECT_EQ(thing->QueryComponent<Transform>(), transform);
    EXPECT_EQ(thing->QueryComponent<LoadTestComponent>(), component);
    EXPECT_EQ(log.Count("Component LoadTestComponent was stored as Transform! Using its own class."), 1);
    EXPECT_EQ(log.Count("Component Transform was stored as LoadTestComponent! Using its own class."), 1);
}

namespace
{
// A transform without a game object (as when its game object's entry is damaged) still lists a child
// transform whose own game object loads. File IDs follow the listing.
const char* const kOrphanParentProject = R"({ "files": [
    { "file": "level1", "objects": [
        { "class": "Transform", "key": "orphan", "id": 1,
          "fields": { "m_Children": [ { "ref": "childTransform" } ] } },
        { "class": "GameObject", "key": "child", "id": 2,
          "fields": { "m_Name": "Child", "m_IsActive": 1, "m_Component": [ [4, { "ref": "childTransform" }] ] } },
        { "class": "Transform", "key": "childTransform", "id": 3,
          "fields": { "m_GameObject": { "ref": "child" }, "m_Father": { "ref": "orphan" } } } ] }
] })";

class OrphanTransformTest : public LoadingTest, public ::testing::WithParamInterface<bool>
{
};
} // namespace

// Damaged data can leave a transform without a game object, which the world's teardown then destroys
// on its own, before or after its child's game object. Neither order may leave the child naming a
// destroyed parent or the parent listing a destroyed child.
TEST_P(OrphanTransformTest, DestroyingAParentWithoutGameObjectLeavesTheChildARoot)
{
    const bool orphanFirst = GetParam();
    Build(kOrphanParentProject);
    LogCapture log;
    Quelt::GameObject* child = PPtr<Quelt::GameObject>::FromInstanceID(InstanceID("level1", 2));
    Transform* orphan = PPtr<Transform>::FromInstanceID(InstanceID("level1", 1));
    ASSERT_NE(child, nullptr);
    ASSERT_NE(orphan, nullptr);
    Transform* childTransform = child->QueryComponent<Transform>();
    ASSERT_NE(childTransform, nullptr);
    childTransform->CheckConsistency();
    orphan->CheckConsistency();
    ASSERT_EQ(orphan->GetGameObjectPtr(), nullptr);
    ASSERT_EQ(childTransform->GetParent(), orphan);
    ASSERT_EQ(orphan->GetChildrenCount(), 1);

    const int childID = child->GetInstanceID();
    const int orphanID = orphan->GetInstanceID();
    if (orphanFirst)
    {
        DestroyObjectHighLevel(orphan);
        ASSERT_EQ(Object::IDToPointer(orphanID), nullptr);
        EXPECT_EQ(childTransform->GetParent(), nullptr);
        EXPECT_EQ(&childTransform->GetRoot(), childTransform);
        DestroyObjectHighLevel(child);
    }
    else
    {
        DestroyObjectHighLevel(child);
        EXPECT_EQ(orphan->GetChildrenCount(), 0);
        DestroyObjectHighLevel(orphan);
    }
    EXPECT_EQ(Object::IDToPointer(childID), nullptr);
    EXPECT_EQ(Object::IDToPointer(orphanID), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, OrphanTransformTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "ParentFirst" : "ChildFirst"; });

namespace
{
// Two game objects whose transforms name each other as father, and a third listed twice by the
// first. File IDs follow the listing.
const char* const kTangledHierarchyProject = R"({ "files": [
    { "file": "level1", "objects": [
        { "class": "GameObject", "key": "a", "id": 1, "fields": { "m_Name": "A", "m_Component": [ [4, { "ref": "ta" }] ] } },
        { "class": "Transform", "key": "ta", "id": 2,
          "fields": { "m_GameObject": { "ref": "a" }, "m_Father": { "ref": "tb" },
                      "m_Children": [ { "ref": "tb" }, { "ref": "tc" }, { "ref": "tc" } ] } },
        { "class": "GameObject", "key": "b", "id": 3, "fields": { "m_Name": "B", "m_Component": [ [4, { "ref": "tb" }] ] } },
        { "class": "Transform", "key": "tb", "id": 4,
          "fields": { "m_GameObject": { "ref": "b" }, "m_Father": { "ref": "ta" }, "m_Children": [ { "ref": "ta" } ] } },
        { "class": "GameObject", "key": "c", "id": 5, "fields": { "m_Name": "C", "m_Component": [ [4, { "ref": "tc" }] ] } },
        { "class": "Transform", "key": "tc", "id": 6,
          "fields": { "m_GameObject": { "ref": "c" }, "m_Father": { "ref": "ta" } } } ] }
] })";

class TangledHierarchyTest : public LoadingTest
{
};
} // namespace

// A loop of fathers is cut where the repair first meets it (which of the two depends on the order the
// objects are read in) and a repeated child entry is dropped, so the hierarchy is a tree again: every
// child names the transform that lists it, walks up end, and destroying it leaves nothing behind.
TEST_F(TangledHierarchyTest, AFatherLoopIsCutAndARepeatedChildIsListedOnce)
{
    Build(kTangledHierarchyProject);
    LogCapture log;
    Transform* ta = PPtr<Transform>::FromInstanceID(InstanceID("level1", 2));
    Transform* tb = PPtr<Transform>::FromInstanceID(InstanceID("level1", 4));
    Transform* tc = PPtr<Transform>::FromInstanceID(InstanceID("level1", 6));
    ASSERT_TRUE(ta != nullptr && tb != nullptr && tc != nullptr);
    for (Transform* transform : {ta, tb, tc})
        transform->CheckConsistency();

    // One of the two became the root, the other its child.
    Transform* root = ta->GetParent() == nullptr ? ta : tb;
    Transform* other = root == ta ? tb : ta;
    EXPECT_EQ(root->GetParent(), nullptr);
    EXPECT_EQ(other->GetParent(), root);
    EXPECT_EQ(tc->GetParent(), ta);
    EXPECT_EQ(&tc->GetRoot(), root);
    int listed = 0;
    for (Transform* transform : {ta, tb, tc})
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            EXPECT_EQ(transform->GetChild(i).GetParent(), transform);
            ++listed;
        }
    }
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(log.Count("CheckConsistency: Transform is its own ancestor; it becomes a root"), 1);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is listed twice"), 1);

    const int ids[] = {InstanceID("level1", 1), InstanceID("level1", 3), InstanceID("level1", 5)};
    DestroyObjectHighLevel(root->GetGameObjectPtr());
    for (int id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
}

namespace
{
// A component naming a game object that does not list it (a damaged entry).
const char* const kUnlistedComponentProject = R"({ "files": [
    { "file": "level1", "objects": [
        { "class": "GameObject", "key": "owner", "id": 1, "fields": { "m_Name": "Owner", "m_Component": [] } },
        { "class": "LoadTestComponent", "key": "stray", "id": 2, "fields": { "m_GameObject": { "ref": "owner" } } } ] }
] })";

class UnlistedComponentTest : public LoadingTest
{
};
} // namespace

// Destroying the owner takes only the components it lists: a component it does not list must not keep
// naming it afterwards, so the repair detaches it.
TEST_F(UnlistedComponentTest, AComponentItsGameObjectDoesNotListIsDetached)
{
    Build(kUnlistedComponentProject);
    LogCapture log;
    Quelt::GameObject* owner = PPtr<Quelt::GameObject>::FromInstanceID(InstanceID("level1", 1));
    Quelt::Component* stray = PPtr<Quelt::Component>::FromInstanceID(InstanceID("level1", 2));
    ASSERT_TRUE(owner != nullptr && stray != nullptr);
    owner->CheckConsistency();
    stray->CheckConsistency();
    EXPECT_EQ(stray->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(log.Count("CheckConsistency: Component is not listed by its game object; it is detached"), 1);

    const int strayID = stray->GetInstanceID();
    DestroyObjectHighLevel(owner);
    ASSERT_EQ(Object::IDToPointer(strayID), stray);
    EXPECT_EQ(stray->GetGameObjectPtr(), nullptr);
    DestroyObjectHighLevel(stray);
    EXPECT_EQ(Object::IDToPointer(strayID), nullptr);
}

namespace
{
// Game objects whose component lists repeat themselves (damaged entries). "twice" lists its test
// component two times; "pair" lists two transforms, the second a child of the first. File IDs follow
// the listing.
const char* const kRepeatedComponentsProject = R"({ "files": [
    { "file": "level1", "objects": [
        { "class": "GameObject", "key": "twice", "id": 1,
          "fields": { "m_Name": "Twice", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "twiceTransform" }], [172, { "ref": "component" }],
                                       [172, { "ref": "component" }] ] } },
        { "class": "Transform", "key": "twiceTransform", "id": 2, "fields": { "m_GameObject": { "ref": "twice" } } },
        { "class": "LoadTestComponent", "key": "component", "id": 3, "fields": { "m_GameObject": { "ref": "twice" } } },
        { "class": "GameObject", "key": "pair", "id": 4,
          "fields": { "m_Name": "Pair", "m_IsActive": 1,
                      "m_Component": [ [4, { "ref": "first" }], [4, { "ref": "second" }] ] } },
        { "class": "Transform", "key": "first", "id": 5,
          "fields": { "m_GameObject": { "ref": "pair" }, "m_Children": [ { "ref": "second" } ] } },
        { "class": "Transform", "key": "second", "id": 6,
          "fields": { "m_GameObject": { "ref": "pair" }, "m_Father": { "ref": "first" } } } ] }
] })";

class RepeatedComponentTest : public LoadingTest
{
};
} // namespace

// Each repair keeps the first entry and says so in one line. Destroying the repaired game object then
// destroys every component once (a repeated entry was destroyed twice) and ends (the second transform,
// a child of the first on the same game object, led the hierarchy walk back to it without end).
TEST_F(RepeatedComponentTest, TheFirstEntryWinsAndDestroyingTheGameObjectEnds)
{
    Build(kRepeatedComponentsProject);
    LogCapture log;
    Quelt::GameObject* twice = PPtr<Quelt::GameObject>::FromInstanceID(InstanceID("level1", 1));
    Quelt::GameObject* pair = PPtr<Quelt::GameObject>::FromInstanceID(InstanceID("level1", 4));
    ASSERT_TRUE(twice != nullptr && pair != nullptr);
    Object* component = Object::IDToPointer(InstanceID("level1", 3));
    Transform* first = PPtr<Transform>::FromInstanceID(InstanceID("level1", 5));
    Transform* second = PPtr<Transform>::FromInstanceID(InstanceID("level1", 6));
    ASSERT_TRUE(component != nullptr && first != nullptr && second != nullptr);

    ASSERT_EQ(twice->GetComponentCount(), 2);
    EXPECT_EQ(twice->GetComponentPtrAtIndex(1), component);
    EXPECT_EQ(log.Count("Component LoadTestComponent is listed twice by its game object! Removing the second "
                        "entry."),
              1);
    ASSERT_EQ(pair->GetComponentCount(), 1);
    EXPECT_EQ(pair->QueryComponent<Transform>(), first);
    EXPECT_EQ(second->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(log.Count("A game object can only have one Transform! Detaching the second one."), 1);
    EXPECT_EQ(log.Messages().size(), 2u);

    const int componentID = component->GetInstanceID();
    const int secondID = second->GetInstanceID();
    DestroyObjectHighLevel(twice);
    EXPECT_EQ(Object::IDToPointer(componentID), nullptr);
    DestroyObjectHighLevel(pair);
    // The detached transform stays, as any transform without a game object does, now a root.
    ASSERT_EQ(Object::IDToPointer(secondID), second);
    EXPECT_EQ(second->GetParent(), nullptr);
    DestroyObjectHighLevel(second);
    EXPECT_EQ(Object::IDToPointer(secondID), nullptr);
}
