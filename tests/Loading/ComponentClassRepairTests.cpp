// A damaged level file whose component entries name the wrong class: the loaded game object must use
// each component as the class it really is, never as the class the entry claims.
#include "tests/Loading/LoadingTestSupport.h"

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
