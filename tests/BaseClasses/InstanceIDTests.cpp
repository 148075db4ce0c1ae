/*
 * Checks how objects get their instance IDs, how the ID table and the two reference kinds find
 * them, and what is told to the outside when they are destroyed. The hooks are plain functions, so
 * each fixture points a global at its own recorder, installs the hooks, and undoes both in the
 * reverse order. Tests then act on real objects and compare the recorded calls with the exact
 * calls expected. Objects live in process-wide tables, so counts are mostly taken relative to what
 * was there before, and each test destroys what it makes.
 */
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "tests/BaseClasses/TestClasses.h"
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace
{
// A persistent manager stand-in: records calls and produces "loaded" objects for chosen IDs.
struct FakePersistentManager
{
    // An ID that is not entered here makes the read answer null, which is how tests play an object
    // the file does not have.
    std::map<int, int> loadableClassByID; // instance ID -> class ID to produce
    // Failed reads are recorded as well as successful ones, so an empty list proves that nothing
    // was asked for at all.
    std::vector<int> readCalls;
    std::vector<int> threadedReadCalls;
    // The mode is kept as an int so that expectations can compare plain pairs, such as 3000 with
    // kDestroyFromFile.
    std::vector<std::pair<int, int>> unpersistCalls;
    std::vector<int> availableIDs;
};
// The hook functions take no user data, so this is their only way to the running test's recorder.
// They use it without a null check, so it must be set whenever the hooks can be called.
FakePersistentManager* gFake = nullptr;

Object* FakeRead(int instanceID)
{
    gFake->readCalls.push_back(instanceID);
    auto found = gFake->loadableClassByID.find(instanceID);
    return found == gFake->loadableClassByID.end() ? nullptr : Object::Produce(found->second, instanceID);
}
// Records the ID and fails every time. Its separate list lets a test tell which of the two read
// hooks a lookup went through.
Object* FakeReadThreaded(int instanceID)
{
    gFake->threadedReadCalls.push_back(instanceID);
    return nullptr;
}
bool FakeAvailable(int instanceID)
{
    return std::find(gFake->availableIDs.begin(), gFake->availableIDs.end(), instanceID) !=
           gFake->availableIDs.end();
}
void FakeUnpersist(int instanceID, UnpersistMode mode)
{
    gFake->unpersistCalls.emplace_back(instanceID, mode);
}

class InstanceIDs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the hooks are installed, since any call through them dereferences it.
        gFake = &m_Fake;
        PersistentManagerHooks hooks;
        hooks.readObject = &FakeRead;
        hooks.readObjectThreaded = &FakeReadThreaded;
        hooks.isObjectAvailable = &FakeAvailable;
        hooks.makeObjectUnpersistent = &FakeUnpersist;
        SetPersistentManagerHooks(hooks);
    }
    void TearDown() override
    {
        // Default hooks go in first; clearing the pointer while the fakes were still installed
        // would leave them a null recorder to write to.
        SetPersistentManagerHooks(PersistentManagerHooks());
        gFake = nullptr;
    }
    FakePersistentManager m_Fake;
};

// Counts what passes through it.
class CountingAllocator : public BaseAllocator
{
public:
    // Only counts and passes the request on, so the memory is real and must come back through
    // Deallocate below, which frees it with the same default allocator.
    void* Allocate(size_t size) override
    {
        ++allocations;
        return g_DefaultAllocator.Allocate(size);
    }
    void Deallocate(void* pointer) override
    {
        ++deallocations;
        g_DefaultAllocator.Deallocate(pointer);
    }
    bool Locked() const override { return false; }
    // Claims every pointer, including those it did not hand out, so it cannot be used to tell
    // whose memory something is.
    bool Belongs(const void*) const override { return true; }
    int allocations = 0;
    int deallocations = 0;
};
} // namespace

TEST_F(InstanceIDs, TheFirstRunTimeObjectsGetMinus12AndMinus14AndIDsDescendByTwo)
{
    // The absolute values come from a record made at startup, because objects made in a test body
    // need not be the first of the process. The objects below are therefore checked only for sign,
    // evenness and distance.
    EXPECT_EQ(GetStartupRecord().firstInstanceID, -12);
    EXPECT_EQ(GetStartupRecord().secondInstanceID, -14);

    Object* a = Object::Produce(ClassID(GameObject));
    Object* b = Object::Produce(ClassID(GameObject));
    EXPECT_LT(a->GetInstanceID(), 0);
    // The remainder of a negative odd number is -1 in C++, so comparing with 0 works for negative
    // IDs too.
    EXPECT_EQ(a->GetInstanceID() % 2, 0);
    // Holds only if nothing else takes a run-time ID between the two calls; for example, -12 must
    // be followed by -14.
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() - 2);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST_F(InstanceIDs, DoneLoadingManagersMovesRunTimeIDsBelowMinus10000Once)
{
    Object* before = Object::Produce(ClassID(GameObject));
    // The move must not have happened yet in this process. If it had, the first ID would already
    // lie below -10000 and the rest would prove nothing, so the test stops here.
    ASSERT_GT(before->GetInstanceID(), -10000);
    Object::DoneLoadingManagers();
    Object* after = Object::Produce(ClassID(GameObject));
    // The step of two is taken from -10000, so the first ID handed out after the move is -10002.
    EXPECT_EQ(after->GetInstanceID(), -10002);
    // A second call must leave the counter alone. Moving it again would hand out -10002 a second
    // time, while the object above still holds that ID.
    Object::DoneLoadingManagers();
    Object* next = Object::Produce(ClassID(GameObject));
    EXPECT_EQ(next->GetInstanceID(), -10004);
    DestroySingleObject(before);
    DestroySingleObject(after);
    DestroySingleObject(next);
}

TEST_F(InstanceIDs, TableIsPresizedAndFindsLiveObjectsOnly)
{
    // 131072 is 2 to the power of 17. An exact match also means that the objects made so far have
    // not made the table grow.
    EXPECT_EQ(Object::GetInstanceIDTableBucketCount(), 131072u);

    Object* object = Object::Produce(ClassID(GameObject));
    // Copied now because the object is gone by the time of the last lookup.
    const int id = object->GetInstanceID();
    EXPECT_EQ(Object::IDToPointer(id), object);
    EXPECT_EQ(Object::IDToPointerThreadSafe(id), object);
    DestroySingleObject(object);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);

    // The table's empty and deleted markers, and 0, never name an object (and must not trip the table).
    for (int marker : {0, -1, -2})
    {
        EXPECT_EQ(Object::IDToPointer(marker), nullptr);
        EXPECT_EQ(PPtrInstanceIDToObject(marker), nullptr);
        EXPECT_FALSE(IsObjectAvailable(marker));
    }
}

TEST_F(InstanceIDs, PPtrResolvesLiveObjectsAndAsksThePersistentManagerOnlyForPositiveIDs)
{
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>()), nullptr);
    EXPECT_TRUE(m_Fake.readCalls.empty());

    Object* object = Object::Produce(ClassID(GameObject));
    PPtr<Object> live(object);
    EXPECT_EQ(static_cast<Object*>(live), object);
    const int deadID = object->GetInstanceID();
    DestroySingleObject(object);
    // A dead run-time ID is negative and can't be in a file, so the answer is null without a read,
    // as the check below confirms.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>::FromInstanceID(deadID)), nullptr);
    EXPECT_TRUE(m_Fake.readCalls.empty());

    m_Fake.loadableClassByID[4000] = ClassID(GameObject);
    PPtr<Quelt::GameObject> onDisk = PPtr<Quelt::GameObject>::FromInstanceID(4000);
    // The conversion to a raw pointer is what does the lookup: the table has no 4000 yet, so the
    // read hook is called and produces the object.
    Quelt::GameObject* loaded = onDisk;
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetInstanceID(), 4000);
    EXPECT_EQ(static_cast<Quelt::GameObject*>(onDisk), loaded); // now live: no second read
    EXPECT_EQ(m_Fake.readCalls, std::vector<int>{4000});
    // A positive ID that cannot be loaded also ends as null. This comes after the comparison of
    // read calls, which expects 4000 alone.
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>::FromInstanceID(4002)), nullptr);
    DestroySingleObject(loaded);
}

TEST_F(InstanceIDs, ImmediatePtrResolvesOnceAndKeepsAMissingTargetNull)
{
    Object* object = Object::Produce(ClassID(GameObject));
    ImmediatePtr<Object> pointer;
    pointer.SetInstanceID(object->GetInstanceID());
    EXPECT_FALSE(pointer.IsResolved());
    // The pointer holds one word for both states. Bit 0 set means an ID still waiting to be
    // resolved; a real object address has that bit clear because of its alignment.
    EXPECT_EQ(pointer.GetRawWord() & 1, 1u);
    EXPECT_EQ(pointer.GetInstanceID(), object->GetInstanceID());
    EXPECT_EQ(pointer.GetPtr(), object);
    // Resolving replaces the tagged ID with the bare address, so later calls need no lookup.
    EXPECT_EQ(pointer.GetRawWord(), reinterpret_cast<uintptr_t>(object));
    DestroySingleObject(object);

    ImmediatePtr<Object> missing;
    missing.SetInstanceID(5000);
    EXPECT_EQ(missing.GetPtr(), nullptr);
    // A failed lookup is stored as well: the word becomes 0 and the ID 5000 is no longer held, so
    // nothing is left to retry with.
    EXPECT_EQ(missing.GetRawWord(), 0u);
    m_Fake.loadableClassByID[5000] = ClassID(GameObject); // loadable now, but the pointer stays null
    EXPECT_EQ(missing.GetPtr(), nullptr);
    // Two GetPtr calls but one read, which shows that the second call did not ask again.
    EXPECT_EQ(m_Fake.readCalls.size(), 1u);

    ImmediatePtr<Object> cleared;
    cleared.SetInstanceID(0);
    // ID 0 is stored as a resolved null straight away; a tagged ID would have made the word odd.
    EXPECT_EQ(cleared.GetRawWord(), 0u);
}

// Damaged data may name an object of any class where a field expects one: both reference kinds answer
// null for it, live or loaded on demand, and an ImmediatePtr keeps that null.
TEST_F(InstanceIDs, ReferencesToAnObjectOfAnotherClassAreNull)
{
    Object* component = Object::Produce(ClassID(TestComponentA));
    EXPECT_EQ(
        static_cast<Quelt::GameObject*>(PPtr<Quelt::GameObject>::FromInstanceID(component->GetInstanceID())),
        nullptr);
    // The same ID does resolve when the reference expects a base class of the object, so the null
    // above comes from the class check and not from a failed lookup.
    EXPECT_EQ(
        static_cast<Quelt::Component*>(PPtr<Quelt::Component>::FromInstanceID(component->GetInstanceID())),
        component);
    ImmediatePtr<Quelt::GameObject> owner;
    owner.SetInstanceID(component->GetInstanceID());
    EXPECT_EQ(owner.GetPtr(), nullptr);
    EXPECT_EQ(owner.GetRawWord(), 0u);
    // The mismatch wipes the word, and with it the ID that was set, so the pointer now looks as if
    // it had never named anything.
    EXPECT_EQ(owner.GetInstanceID(), 0);

    m_Fake.loadableClassByID[6000] = ClassID(TestComponentA);
    ImmediatePtr<Quelt::GameObject> loaded;
    loaded.SetInstanceID(6000);
    EXPECT_EQ(loaded.GetPtr(), nullptr);
    // The read took place and the object entered the table before its class was rejected. The
    // reference does not own it, so the test has to look it up and destroy it.
    Object* read = Object::IDToPointer(6000);
    ASSERT_NE(read, nullptr); // loaded, just not used as a game object
    DestroySingleObject(read);
    DestroySingleObject(component);
}

TEST_F(InstanceIDs, DynamicPPtrCastChecksTheClass)
{
    Object* gameObject = Object::Produce(ClassID(GameObject));
    Object* component = Object::Produce(ClassID(TestComponentA));
    EXPECT_EQ(dynamic_pptr_cast<Quelt::GameObject*>(gameObject), gameObject);
    EXPECT_EQ(dynamic_pptr_cast<Quelt::GameObject*>(component), nullptr);
    EXPECT_EQ(dynamic_pptr_cast<Quelt::Component*>(component), component);
    EXPECT_EQ(dynamic_pptr_cast<Object*>(component), component);
    // The check goes one way: an object of a base class is not accepted where a derived class is
    // asked for.
    EXPECT_EQ(dynamic_pptr_cast<TestDerivedA*>(component), nullptr);
    EXPECT_EQ(dynamic_pptr_cast<Object*>(static_cast<Object*>(nullptr)), nullptr);
    DestroySingleObject(gameObject);
    DestroySingleObject(component);
}

TEST_F(InstanceIDs, FindObjectsOfTypeCountsLiveObjectsOfDerivedClasses)
{
    // Objects made outside this test may be alive, so later counts are compared with these
    // starting values.
    const int allBefore = Object::FindObjectsOfType(ClassID(Object));
    EXPECT_EQ(static_cast<size_t>(allBefore), Object::GetLiveObjectCount());
    const int componentsBefore = Object::FindObjectsOfType(ClassID(TestComponentA));

    Object* a = Object::Produce(ClassID(TestComponentA));
    Object* derived = Object::Produce(ClassID(TestDerivedA));
    Object* b = Object::Produce(ClassID(TestComponentB));

    std::vector<Object*> found;
    // Two more and not three: the object of the class itself and the one of the derived class
    // count, while TestComponentB is unrelated.
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(TestComponentA), &found), componentsBefore + 2);
    EXPECT_NE(std::find(found.begin(), found.end(), a), found.end());
    EXPECT_NE(std::find(found.begin(), found.end(), derived), found.end());
    EXPECT_EQ(std::find(found.begin(), found.end(), b), found.end());
    std::vector<SInt32> ids;
    // An exact count, so no other TestDerivedA object may be alive when this runs.
    EXPECT_EQ(Object::FindAllDerivedObjects(ClassID(TestDerivedA), &ids), 1);
    EXPECT_EQ(ids, std::vector<SInt32>{derived->GetInstanceID()});
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(Object)), allBefore + 3);

    DestroySingleObject(a);
    DestroySingleObject(derived);
    DestroySingleObject(b);
}

namespace
{
// What a walk of the whole table answers for a class: the objects among `candidates` that the table maps
// their ID to and whose class derives from it, besides the objects that were live before.
std::multiset<Object*> ExpectedOfClass(int classID, const std::vector<Object*>& before,
                                       const std::vector<Object*>& candidates)
{
    // A multiset keeps repeats, so a search that answers the same object twice does not pass as
    // equal.
    std::multiset<Object*> expected(before.begin(), before.end());
    for (Object* object : candidates)
    {
        // Reads the ID from the object itself, so the candidates must not include freed objects.
        if (Object::IDToPointer(object->GetInstanceID()) == object && object->IsDerivedFrom(classID))
            expected.insert(object);
    }
    return expected;
}
} // namespace

// The search by class keeps one list per class beside the table; every change of the table must reach the
// lists, or a search answers a freed object or misses a live one. Objects of three classes are made and
// destroyed in a scattered order (each destruction moves another object within its list), and every
// search is compared with what a walk of the table would answer.
TEST_F(InstanceIDs, FindObjectsOfTypeAnswersTheTablesObjectsThroughCreationAndDestruction)
{
    const int classes[] = {ClassID(Object),       ClassID(Component),      ClassID(TestComponentA),
                           ClassID(TestDerivedA), ClassID(TestComponentB), ClassID(GameObject)};
    // The pointers stored here are dereferenced at every check, so none of these objects may be
    // destroyed before the test ends.
    std::map<int, std::vector<Object*>> before;
    for (int classID : classes)
        Object::FindObjectsOfType(classID, &before[classID]);

    const int made[] = {ClassID(TestComponentA), ClassID(TestDerivedA), ClassID(TestComponentB)};
    std::vector<Object*> live;
    // Captures by reference, so each call compares against the objects alive at that moment. The
    // caller must take destroyed objects out of the live list first.
    auto check = [&](const char* step)
    {
        for (int classID : classes)
        {
            SCOPED_TRACE(std::string(step) + ", class " + std::to_string(classID));
            std::vector<Object*> found;
            const int count = Object::FindObjectsOfType(classID, &found);
            EXPECT_EQ(count, static_cast<int>(found.size()));
            // Asking for the count alone must agree with asking for the objects.
            EXPECT_EQ(Object::FindObjectsOfType(classID), count);
            const std::multiset<Object*> expected = ExpectedOfClass(classID, before[classID], live);
            EXPECT_EQ(std::multiset<Object*>(found.begin(), found.end()), expected);
            std::vector<SInt32> ids;
            EXPECT_EQ(Object::FindAllDerivedObjects(classID, &ids), count);
            std::multiset<SInt32> expectedIDs;
            for (Object* object : expected)
                expectedIDs.insert(object->GetInstanceID());
            EXPECT_EQ(std::multiset<SInt32>(ids.begin(), ids.end()), expectedIDs);
        }
    };

    // Twenty objects of each class, interleaved, so neighbours in this list belong to different
    // classes.
    for (int i = 0; i < 60; ++i)
        live.push_back(Object::Produce(made[i % 3]));
    check("made");
    // Every seventh object of the list, wrapping: first, last and middle positions of each class's list.
    for (int round = 0; round < 30; ++round)
    {
        // The list shrinks by one each round, so the index drifts: round 1 takes 7 % 59 = 7, round
        // 8 takes 56 % 52 = 4 and round 9 takes 63 % 51 = 12.
        const size_t victim = (static_cast<size_t>(round) * 7) % live.size();
        DestroySingleObject(live[victim]);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    check("half destroyed");
    // Adds four, three and three objects of the classes to the thirty left, so that lists which
    // have had removals are appended to again.
    for (int i = 0; i < 10; ++i)
        live.push_back(Object::Produce(made[i % 3]));
    check("made again");

    // Walking a search's answer while destroying what it names.
    std::vector<Object*> found;
    // The answer is copied into the caller's vector, so destroying objects in the loop does not
    // disturb the walk. It includes TestDerivedA objects, which leaves only TestComponentB ones
    // alive afterwards.
    Object::FindObjectsOfType(ClassID(TestComponentA), &found);
    for (Object* object : found)
    {
        if (std::find(live.begin(), live.end(), object) == live.end())
            continue; // one of the objects from before this test
        DestroySingleObject(object);
        live.erase(std::find(live.begin(), live.end(), object));
    }
    check("class A destroyed during a walk");
    for (Object* object : live)
        DestroySingleObject(object);
    // Cleared before the check, which would otherwise read IDs from freed objects.
    live.clear();
    check("all destroyed");
}

// Registrations the table absorbs: an object entered twice is found once, and an object whose ID a
// newer object takes over is found no more (the table no longer names it) and, once freed, leaves the
// newer one in place.
TEST_F(InstanceIDs, FindObjectsOfTypeFollowsTheTableWhenAnIDIsEnteredAgain)
{
    const int countA = Object::FindObjectsOfType(ClassID(TestComponentA));
    const int countB = Object::FindObjectsOfType(ClassID(TestComponentB));

    Object* twice = Object::Produce(ClassID(TestComponentA), 4000);
    // Produce has already entered this object, so this is its second registration; the count must
    // rise by one, not two.
    Object::RegisterInstanceID(twice);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(TestComponentA)), countA + 1);

    Object* stale = Object::Produce(ClassID(TestComponentA), 4002);
    // Takes ID 4002 over while the older object is still allocated. From here on the table names
    // only the newer one.
    Object* newer = Object::Produce(ClassID(TestComponentB), 4002);
    EXPECT_EQ(Object::IDToPointer(4002), newer);
    std::vector<Object*> foundA;
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(TestComponentA), &foundA), countA + 1);
    EXPECT_EQ(std::find(foundA.begin(), foundA.end(), stale), foundA.end());
    // The freed object still carries ID 4002, so removing by ID alone would take the newer object
    // out of the table. The entry has to be compared with the object being freed.
    UnloadObject(stale);
    EXPECT_EQ(Object::IDToPointer(4002), newer);
    std::vector<Object*> foundB;
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(TestComponentB), &foundB), countB + 1);
    EXPECT_NE(std::find(foundB.begin(), foundB.end(), newer), foundB.end());

    DestroySingleObject(twice);
    DestroySingleObject(newer);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(TestComponentA)), countA);
    EXPECT_EQ(Object::FindObjectsOfType(ClassID(TestComponentB)), countB);
}

TEST_F(InstanceIDs, CheckInstanceIDsLoadedClearsOnlyLiveIDs)
{
    Object* object = Object::Produce(ClassID(GameObject));
    // One entry for each case: a live object, a positive ID not in memory, a negative ID that no
    // live object has, and zero.
    SInt32 ids[] = {object->GetInstanceID(), 12344, -30000, 0};
    // Works in place: the entry of a live object becomes 0 and the others stay, so what remains
    // nonzero is not loaded.
    Object::CheckInstanceIDsLoaded(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], 12344);
    EXPECT_EQ(ids[2], -30000);
    EXPECT_EQ(ids[3], 0);
    DestroySingleObject(object);
}

TEST_F(InstanceIDs, ProduceWithAGivenIDEntersTheTableByCreationMode)
{
    Object* main = Object::Produce(ClassID(GameObject), 2000, nullptr, kCreateObjectDefault);
    EXPECT_EQ(Object::IDToPointer(2000), main);

    // This mode gives the object its ID but leaves it out of the table, so lookups miss it until
    // RegisterInstanceID is called.
    Object* loading = Object::Produce(ClassID(GameObject), 2002, nullptr, kCreateObjectFromNonMainThread);
    EXPECT_EQ(loading->GetInstanceID(), 2002);
    EXPECT_EQ(Object::IDToPointer(2002), nullptr); // entered only on integration
    Object::RegisterInstanceID(loading);
    EXPECT_EQ(Object::IDToPointer(2002), loading);

    // The NoLock mode leaves the locking to the caller, so both objects are made between this call
    // and the unlock.
    LockObjectCreation();
    Object* locked = Object::Produce(ClassID(GameObject), 2004, nullptr, kCreateObjectDefaultNoLock);
    // ID 0 asks for a fresh run-time ID; the object is then found under the ID it was given.
    Object* lockedRunTime = Object::Produce(ClassID(GameObject), 0, nullptr, kCreateObjectDefaultNoLock);
    UnlockObjectCreation();
    EXPECT_EQ(Object::IDToPointer(2004), locked);
    EXPECT_EQ(Object::IDToPointer(lockedRunTime->GetInstanceID()), lockedRunTime);

    for (Object* object : {main, loading, locked, lockedRunTime})
        DestroySingleObject(object);
}

TEST_F(InstanceIDs, ObjectsAreFreedThroughTheAllocatorThatMadeThem)
{
    // Must outlive the object, whose memory is returned through it.
    CountingAllocator allocator;
    Object* object = Object::Produce(ClassID(GameObject), 0, &allocator);
    EXPECT_EQ(object->GetMemoryAllocator(), &allocator);
    EXPECT_GE(allocator.allocations, 1);
    // Includes whatever the object allocated besides its own block, so the equality below means
    // that every allocation was given back.
    const int componentStorage = allocator.allocations;
    DestroySingleObject(object);
    EXPECT_EQ(allocator.deallocations, componentStorage);
}

TEST_F(InstanceIDs, DestructionTellsThePersistentManagerWhatToForget)
{
    // Both calls accept null and tell the persistent manager nothing.
    DestroySingleObject(nullptr);
    UnloadObject(nullptr);
    EXPECT_TRUE(m_Fake.unpersistCalls.empty());

    Object* runTime = Object::Produce(ClassID(GameObject));
    DestroySingleObject(runTime);
    EXPECT_TRUE(m_Fake.unpersistCalls.empty());

    Object* persistent = Object::Produce(ClassID(GameObject), 3000);
    persistent->SetIsPersistent(true);
    DestroySingleObject(persistent);
    EXPECT_EQ(m_Fake.unpersistCalls, (std::vector<std::pair<int, int>>{{3000, kDestroyFromFile}}));

    Object* unloaded = Object::Produce(ClassID(GameObject), 3002);
    unloaded->SetIsPersistent(true);
    // Unloading frees the memory and the table entry, but the file keeps the object, so the number
    // of unpersist calls stays at one.
    UnloadObject(unloaded);
    EXPECT_EQ(Object::IDToPointer(3002), nullptr);
    EXPECT_EQ(m_Fake.unpersistCalls.size(), 1u);

    // Never loaded for this: the file keeps it and no read happens.
    DestroyWithoutLoadingButDontDestroyFromFile(3004);
    EXPECT_EQ(m_Fake.unpersistCalls.back(), std::make_pair(3004, static_cast<int>(kDontDestroyFromFile)));
    EXPECT_TRUE(m_Fake.readCalls.empty());
}

TEST_F(InstanceIDs, ThreadSafeLookupFromAnotherThreadUsesTheThreadedRead)
{
    Object* object = Object::Produce(ClassID(GameObject));
    Object* liveSeen = nullptr;
    // Starts as a non-null value, so finding null later proves that the worker really stored an
    // answer.
    Object* missingSeen = object;
    std::thread worker(
        [&]
        {
            liveSeen = InstanceIDToObjectThreadSafe(object->GetInstanceID());
            missingSeen = InstanceIDToObjectThreadSafe(7000);
        });
    // Joining first makes the worker's writes to the two pointers and to the recorder visible to
    // the checks below.
    worker.join();
    EXPECT_EQ(liveSeen, object);
    EXPECT_EQ(missingSeen, nullptr);
    // Only the missing ID is listed: the live object came from the table without a read.
    EXPECT_EQ(m_Fake.threadedReadCalls, std::vector<int>{7000});
    EXPECT_TRUE(m_Fake.readCalls.empty());
    DestroySingleObject(object);
}

TEST(ImmediateDestruction, TheBanNestsAndAnUnmatchedEndChangesNothing)
{
    EXPECT_FALSE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(false); // no ban to end: must not make the next ban end early
    SetDisableImmediateDestruction(true);
    // Had the unmatched end been counted as -1, this ban would only bring the depth back to 0 and
    // the check would fail.
    EXPECT_TRUE(GetDisableImmediateDestruction());
    SetDisableImmediateDestruction(true); // a nested delivery
    SetDisableImmediateDestruction(false);
    EXPECT_TRUE(GetDisableImmediateDestruction()) << "the outer delivery still runs";
    SetDisableImmediateDestruction(false);
    EXPECT_FALSE(GetDisableImmediateDestruction());
}

// ---- script-wrapper cache ------------------------------------------------------------------------------

namespace
{
struct FakeScriptRuntime
{
    struct Handle
    {
        MonoObject* target;
        bool pinned;
        bool weak;
    };
    std::map<UInt32, Handle> handles;
    // Starts above zero because a handle of 0 means that an object holds none.
    UInt32 next = 100;
    std::vector<MonoObject*> clearedWrappers;
    std::vector<MonoObject*> collected; // weak handles to these answer null
};
FakeScriptRuntime* gRuntime = nullptr;

UInt32 FakeNew(MonoObject* object, bool pinned)
{
    gRuntime->handles[gRuntime->next] = {object, pinned, false};
    return gRuntime->next++;
}
UInt32 FakeNewWeak(MonoObject* object, bool trackResurrection)
{
    // Every weak handle the object code asks for must track resurrection; any other request fails
    // the running test.
    EXPECT_TRUE(trackResurrection);
    gRuntime->handles[gRuntime->next] = {object, false, true};
    return gRuntime->next++;
}
MonoObject* FakeTarget(UInt32 handle)
{
    // Throws for a handle that was freed or never given out, so use of a stale handle does not go
    // unnoticed.
    const FakeScriptRuntime::Handle& entry = gRuntime->handles.at(handle);
    const auto& collected = gRuntime->collected;
    // Only weak handles lose their target; a strong one keeps answering even for a wrapper listed
    // as collected.
    if (entry.weak && std::find(collected.begin(), collected.end(), entry.target) != collected.end())
        return nullptr;
    return entry.target;
}
void FakeFree(UInt32 handle)
{
    // Erasing answers 0 for an unknown handle, so freeing one twice fails the test.
    EXPECT_EQ(gRuntime->handles.erase(handle), 1u);
}
void FakeClear(MonoObject* wrapper)
{
    gRuntime->clearedWrappers.push_back(wrapper);
}

class ScriptWrappers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRuntime = &m_Runtime;
        ScriptingHostHooks hooks;
        hooks.gcHandleNew = &FakeNew;
        hooks.gcHandleNewWeakRef = &FakeNewWeak;
        hooks.gcHandleGetTarget = &FakeTarget;
        hooks.gcHandleFree = &FakeFree;
        hooks.clearWrapperNativePointer = &FakeClear;
        SetScriptingHostHooks(hooks);
    }
    void TearDown() override
    {
        SetScriptingHostHooks(ScriptingHostHooks());
        gRuntime = nullptr;
    }
    // Wrappers are just distinct addresses inside the storage below, which the fakes compare and
    // never read. The index must be from 0 to 3.
    MonoObject* Wrapper(int n) { return reinterpret_cast<MonoObject*>(&m_Storage[n]); }

    FakeScriptRuntime m_Runtime;
    alignas(16) char m_Storage[4][16] = {};
};
} // namespace

TEST_F(ScriptWrappers, CachingTakesAPinnedHandleAndDestructionReleasesIt)
{
    Object* object = Object::Produce(ClassID(GameObject));
    object->SetCachedMonoObject(Wrapper(0));
    ASSERT_NE(object->GetMonoObjectHandle(), 0u);
    EXPECT_TRUE(m_Runtime.handles.at(object->GetMonoObjectHandle()).pinned);
    EXPECT_EQ(object->GetCachedMonoObject(), Wrapper(0));

    DestroySingleObject(object);
    // Destruction must free the handle and also clear the wrapper's native pointer, so that the
    // script side does not keep the address of a freed object.
    EXPECT_TRUE(m_Runtime.handles.empty());
    EXPECT_EQ(m_Runtime.clearedWrappers, std::vector<MonoObject*>{Wrapper(0)});
}

TEST_F(ScriptWrappers, WeakHandleRevertsToAStrongOneOnlyWhileTheWrapperLives)
{
    Object* object = Object::Produce(ClassID(GameObject));
    EXPECT_FALSE(object->RevertWeakHandle()); // nothing held

    object->SetCachedMonoObject(Wrapper(1));
    object->SetupWeakHandle();
    // Still one handle: the weak one has replaced the strong one, which was freed.
    ASSERT_EQ(m_Runtime.handles.size(), 1u);
    EXPECT_TRUE(m_Runtime.handles.begin()->second.weak);
    // A weakly held wrapper is not offered as the cached one until the handle is reverted.
    EXPECT_EQ(object->GetCachedMonoObject(), nullptr);
    EXPECT_EQ(m_Runtime.clearedWrappers.size(), 1u);

    EXPECT_TRUE(object->RevertWeakHandle());
    EXPECT_EQ(object->GetCachedMonoObject(), Wrapper(1));
    ASSERT_EQ(m_Runtime.handles.size(), 1u);
    EXPECT_FALSE(m_Runtime.handles.begin()->second.weak);

    object->SetupWeakHandle();
    // Plays the collector taking the wrapper while only the weak handle refers to it.
    m_Runtime.collected.push_back(Wrapper(1));
    EXPECT_FALSE(object->RevertWeakHandle());
    // A failed revert cleans up too: the dead weak handle is freed and the object is left holding
    // none.
    EXPECT_EQ(object->GetMonoObjectHandle(), 0u);
    EXPECT_EQ(object->GetCachedMonoObject(), nullptr);
    EXPECT_TRUE(m_Runtime.handles.empty());
    DestroySingleObject(object);
}

TEST_F(ScriptWrappers, CachingANewWrapperReleasesTheOldHandle)
{
    Object* object = Object::Produce(ClassID(GameObject));
    object->SetCachedMonoObject(Wrapper(0));
    object->SetCachedMonoObject(Wrapper(2));
    EXPECT_EQ(m_Runtime.handles.size(), 1u);
    EXPECT_EQ(m_Runtime.handles.at(object->GetMonoObjectHandle()).target, Wrapper(2));
    // Caching null releases the current handle and takes no new one.
    object->SetCachedMonoObject(nullptr);
    EXPECT_TRUE(m_Runtime.handles.empty());
    DestroySingleObject(object);
}

// ---- small classes under Object ------------------------------------------------------------------------

namespace
{
bool AcceptsOnlyAscii(const char* text)
{
    for (; *text; ++text)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // pass as ASCII.
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    }
    return true;
}
} // namespace

TEST(TextAssetScript, TextTheRuntimeRefusesKeepsOnlyBytesUpTo126UnlessBinary)
{
    ScriptingHostHooks hooks;
    hooks.isValidScriptString = &AcceptsOnlyAscii;
    SetScriptingHostHooks(hooks);

    auto* asset = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset)));
    const std::string mixed = std::string("ab") + char(0x7E) + char(0x7F) + char(0xC3) + char(0xA9) + "z";
    EXPECT_TRUE(asset->SetScript(mixed));
    // The bytes 0xC3 and 0xA9 make the hook refuse the text, and the filter then drops everything
    // above 0x7E. That includes 0x7F, which the hook itself would have accepted.
    EXPECT_EQ(asset->GetScript(), std::string("ab~z"));
    EXPECT_TRUE(asset->SetScript(mixed, true));
    EXPECT_EQ(asset->GetScript(), mixed);
    asset->SetScript("plain text");
    EXPECT_EQ(asset->GetScript(), "plain text");
    // Stores the bytes unfiltered even without the binary flag, unlike SetScript.
    asset->SetScriptDontDirty(mixed);
    EXPECT_EQ(asset->GetScript(), mixed);
    EXPECT_EQ(asset->GetScriptClassName(), "");

    asset->SetName("Readme");
    EXPECT_STREQ(asset->GetName(), "Readme");
    DestroySingleObject(asset);
    // There is no fixture here to restore the hooks, so later tests depend on this line.
    SetScriptingHostHooks(ScriptingHostHooks());
}

TEST(ObjectBase, DefaultsOfTheBaseInterface)
{
    Object* object = Object::Produce(ClassID(EditorExtension));
    object->SetName("ignored");
    EXPECT_STREQ(object->GetName(), "");
    EXPECT_FALSE(static_cast<EditorExtension*>(object)->IsDataTemplate());
    object->SetHideFlags(0x1F);
    // Only the low four bits are kept: 0x1F & 0xF gives 0xF.
    EXPECT_EQ(object->GetHideFlags(), 0xF);
    object->ClearPropertiesForCopySerialized();
    EXPECT_EQ(object->GetHideFlags(), 0);
    EXPECT_FALSE(object->IsPersistent());
    EXPECT_EQ(object->GetTemporaryFlags(), 0);
    DestroySingleObject(object);
}
