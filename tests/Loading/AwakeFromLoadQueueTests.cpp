// The batch wake: fixed order of kinds, instance-ID order within a kind, and items that are gone.
#include "tests/Loading/LoadingTestSupport.h"

#include "Runtime/Serialize/AwakeFromLoadQueue.h"

namespace
{
// Checks which queue a class ID maps to, then the order in which queued objects wake. The fixture
// tests create objects through the fixture, add them to a queue, wake it and compare the wake log
// with the expected order. That log outlives a single test, so the fixture clears it before and
// after each one.
struct QueueCase
{
    int classID;
    AwakeFromLoadQueue::QueueKind queue;
};

class AwakeFromLoadQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearWakeLog(); }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        ClearWakeLog();
    }
    Object* Make(int classID)
    {
        m_Objects.push_back(Object::Produce(classID));
        return m_Objects.back();
    }
    // Holds live objects only, in creation order: TearDown destroys every pointer left here, so a
    // test that destroys an object itself must first take it out.
    std::vector<Object*> m_Objects;
};

// Reduces the wake log to class IDs in wake order, so a whole batch can be compared with one
// expected list.
std::vector<int> WokenClasses()
{
    std::vector<int> classes;
    for (const WakeRecord& record : WakeLog())
        classes.push_back(record.classID);
    return classes;
}
} // namespace

TEST(AwakeFromLoadQueueKinds, ClassesGoToTheirQueue)
{
    // The table also covers a negative ID: -5 must land in the other queue.
    const QueueCase cases[] = {
        {114, AwakeFromLoadQueue::kScriptQueue},
        {156, AwakeFromLoadQueue::kClass156Queue},
        {54, AwakeFromLoadQueue::kRigidbodyQueue},
        {1, AwakeFromLoadQueue::kGameObjectAndComponentQueue},
        {4, AwakeFromLoadQueue::kGameObjectAndComponentQueue}, // Transform, derived from Component
        {ClassID(LoadTestComponent), AwakeFromLoadQueue::kGameObjectAndComponentQueue},
        {ClassID(LoadTestAsset), AwakeFromLoadQueue::kOtherQueue},
        {ClassID(LoadTestLevelManager), AwakeFromLoadQueue::kOtherQueue},
        {2, AwakeFromLoadQueue::kGameObjectAndComponentQueue},
        {-5, AwakeFromLoadQueue::kOtherQueue},
    };
    for (const QueueCase& entry : cases)
        EXPECT_EQ(AwakeFromLoadQueue::QueueForClass(entry.classID), entry.queue) << entry.classID;
}

TEST_F(AwakeFromLoadQueueTest, BatchWakesOthersRigidbodiesComponentsThenScripts)
{
    AwakeFromLoadQueue queue;
    queue.Reserve(8);
    // Added in reverse of the wake order.
    for (int classID : {ClassID(TestScript), ClassID(LoadTestComponent), ClassID(LoadTestComponent),
                        ClassID(TestRigidbody), ClassID(LoadTestAsset)})
        queue.Add(*Make(classID));
    EXPECT_EQ(queue.GetItemCount(), 5u);
    queue.PersistentManagerAwakeFromLoad(kDidLoadThreaded);
    EXPECT_EQ(WokenClasses(),
              (std::vector<int>{ClassID(LoadTestAsset), ClassID(TestRigidbody), ClassID(LoadTestComponent),
                                ClassID(LoadTestComponent), ClassID(TestScript)}));
    // Within a kind by instance ID: the second component (created later) has the lower run-time ID.
    EXPECT_LT(WakeLog()[2].instanceID, WakeLog()[3].instanceID);
    // Index 2 means different things here: in the log it follows the asset and the rigidbody, so
    // it is the first component woken; in m_Objects it follows the script and the first component,
    // so it is the second one made.
    EXPECT_EQ(WakeLog()[2].instanceID, m_Objects[2]->GetInstanceID());
}

TEST_F(AwakeFromLoadQueueTest, PlainWakeKeepsInsertionOrderAndSkipsDestroyedItems)
{
    AwakeFromLoadQueue queue;
    Object* first = Make(ClassID(LoadTestAsset));
    Object* gone = Make(ClassID(LoadTestAsset));
    Object* last = Make(ClassID(LoadTestAsset));
    queue.Add(*first);
    queue.Add(*gone);
    queue.Add(*last);
    const int firstID = first->GetInstanceID();
    const int lastID = last->GetInstanceID();
    // Index 1 is the object destroyed next; left in the list, it would be destroyed again by
    // TearDown.
    m_Objects.erase(m_Objects.begin() + 1);
    DestroySingleObject(gone);
    queue.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Stops the test on a wrong count, since the lines below index entries 0 and 1.
    ASSERT_EQ(WakeLog().size(), 2u);
    EXPECT_EQ(WakeLog()[0].instanceID, firstID);
    EXPECT_EQ(WakeLog()[1].instanceID, lastID);
    EXPECT_EQ(WakeLog()[0].mode, kInstantiateOrCreateFromCodeAwakeFromLoad);
}
