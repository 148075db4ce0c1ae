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
    LoadingLogCapture log;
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
    LoadingLogCapture log;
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
