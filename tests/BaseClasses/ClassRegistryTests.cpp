/*
 * Checks the class registry against two independent sources: the engine's class table, walked row
 * by row, and fixed examples with known answers. The registry is filled before the tests run, so
 * they read its state, including what was logged during registration, and do not register anything
 * themselves. Lookups are tried with registered, unregistered and out-of-range class IDs, and
 * objects are produced to see that they answer the class they were asked for. A last test covers
 * the bitset's growing and shrinking on its own.
 */
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/BaseClasses/Filter.h"
#include "tests/BaseClasses/TestClasses.h"
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>

namespace
{
// Derivation by walking the class table itself, independent of the registry's matrix.
bool TableDerivesFrom(int classID, int baseClassID)
{
    // Climbs from the class to its base until no row is found; a root's base ID of -1 ends the
    // walk. The starting row is compared as well, so a class counts as derived from itself. For 4
    // and 2, the first row does not match and the second, its direct base, does.
    for (const ClassTableRow* row = FindEngineClassTableRow(classID); row != nullptr;
         row = FindEngineClassTableRow(row->baseClassID))
    {
        if (row->classID == baseClassID)
            return true;
    }
    return false;
}
} // namespace

TEST(ClassRegistry, EveryRowOfTheClassTableIsRegisteredWithItsNameBaseAndAbstractFlag)
{
    for (const ClassTableRow& row : kEngineClassTable)
    {
        SCOPED_TRACE(row.className);
        const Object::RTTI* record = Object::ClassIDToRTTI(row.classID);
        // Stops the test here on a missing record, because the next lines read through the
        // pointer.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->className, row.className);
        EXPECT_EQ(record->isAbstract, row.isAbstract);
        // The table writes -1 for a class without a base, where the registry holds a null pointer.
        EXPECT_EQ(record->base ? record->base->classID : -1, row.baseClassID);
        EXPECT_EQ(Object::StringToClassID(row.className), row.classID);
        EXPECT_EQ(Object::ClassIDToString(row.classID), row.className);
        // The core's own classes are real; TimeManager is claimed by the test program like a later area.
        const bool expectPlaceholder = !IsBaseClassesClassID(row.classID) && row.classID != 5;
        EXPECT_EQ(Object::IsPlaceholderClass(row.classID), expectPlaceholder);
    }
    EXPECT_EQ(GetStartupRecord().placeholdersRecorded, 95);
    // This is one past the highest ID in use: test classes go up to 199, and 200 already counts as
    // outside the matrix in a later test.
    EXPECT_EQ(Object::GetMaximumClassID(), 200u);
}

TEST(ClassRegistry, DerivedFromMatrixAgreesWithTheClassTableForEveryPair)
{
    for (const ClassTableRow& derived : kEngineClassTable)
    {
        for (const ClassTableRow& base : kEngineClassTable)
        {
            // An assertion that ends the test at the first wrong pair, since one broken row could
            // otherwise fail against very many others.
            ASSERT_EQ(Object::IsDerivedFromClassID(derived.classID, base.classID),
                      TableDerivesFrom(derived.classID, base.classID))
                << derived.className << " / " << base.className;
        }
    }
}

TEST(ClassRegistry, DerivationExamples)
{
    // Covers a class with itself (4, 4), ancestors at several distances, unrelated classes, and
    // pairs in both directions: 197 derives from 195, but 195 does not derive from 197.
    struct Case
    {
        int derived, base;
        bool expected;
    } cases[] = {
        {4, 4, true},   {4, 2, true},      {4, 18, true},  {4, 0, true},  {9, 18, false},
        {1, 2, false},  {114, 8, true},    {89, 27, true}, {2, 4, false}, {197, 195, true},
        {197, 2, true}, {195, 197, false}, {52, 6, true},  {78, 9, true}, {29, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Object::IsDerivedFromClassID(c.derived, c.base), c.expected)
            << c.derived << " -> " << c.base;
}

TEST(ClassRegistry, ClassIDsOutsideTheMatrixAreDerivedFromNothing)
{
    // Starts right at the limit, 200, and goes on to both ends of int, where an unchecked ID would
    // index far outside the matrix.
    const int outside[] = {-1, -2, -100, INT_MIN, 200, 201, 40000, INT_MAX};
    for (int classID : outside)
    {
        EXPECT_FALSE(Object::IsDerivedFromClassID(classID, 0)) << classID;
        EXPECT_FALSE(Object::IsDerivedFromClassID(2, classID)) << classID;
        // Even the comparison with itself is false out here, unlike for a class inside the matrix.
        EXPECT_FALSE(Object::IsDerivedFromClassID(classID, classID)) << classID;
        EXPECT_EQ(Object::ClassIDToRTTI(classID), nullptr);
        EXPECT_EQ(Object::Produce(classID), nullptr);
    }
}

TEST(ClassRegistry, FindAllDerivedClassesOfComponentListsConcreteComponentsInAscendingOrder)
{
    std::vector<SInt32> found;
    Object::FindAllDerivedClasses(ClassID(Component), found, true);

    std::vector<SInt32> expected;
    for (const auto& [classID, record] : Object::GetRegisteredClasses())
    {
        // The test program's components, 195 to 199, are admitted by range, because the walk
        // covers the engine's class table alone.
        const bool isComponent = TableDerivesFrom(classID, 2) || (classID >= 195 && classID <= 199);
        if (isComponent && !record.isAbstract)
            expected.push_back(classID);
    }
    EXPECT_EQ(found, expected);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), 2);
    EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
    // Abstract classes must be left out when only concrete ones are asked for, although some of
    // their descendants are listed.
    for (int abstractID : {8, 25, 56, 57, 88, 67, 133, 180, 181, 16})
        EXPECT_EQ(std::count(found.begin(), found.end(), abstractID), 0) << abstractID;

    std::vector<SInt32> withAbstract;
    Object::FindAllDerivedClasses(ClassID(Renderer), withAbstract, false);
    // With the flag off, Renderer itself (25) is listed. It comes after 23, a class derived from
    // it, so the order is by ID and not by depth.
    EXPECT_EQ(withAbstract, (std::vector<SInt32>{23, 25, 26, 96, 120, 137}));
}

TEST(ClassRegistry, LookupsOfUnregisteredClasses)
{
    EXPECT_EQ(Object::StringToClassID("NoSuchClass"), -1);
    EXPECT_EQ(Object::StringToClassID(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(Object::ClassIDToString(7), "");
    // The root has no base and answers 0, the same value an unregistered class gives, so 0 alone
    // does not tell the two apart.
    EXPECT_EQ(Object::GetSuperCassID(0), 0);
    EXPECT_EQ(Object::GetSuperCassID(7), 0);
    EXPECT_EQ(Object::GetSuperCassID(4), 2);
    EXPECT_FALSE(Object::IsClassRegistered(7));
}

TEST(ClassRegistry, ProduceOfAnAbstractClassAnswersNullAndUsesNoInstanceID)
{
    Object* before = Object::Produce(ClassID(GameObject));
    EXPECT_EQ(Object::Produce(ClassID(Filter)), nullptr);
    EXPECT_EQ(Object::Produce(ClassID(Behaviour)), nullptr); // abstract
    EXPECT_EQ(Object::Produce(ClassID(Object)), nullptr);
    Object* after = Object::Produce(ClassID(GameObject));
    // Instance IDs go down by 2 for each object. The three refused calls in between must take
    // none: had one done so, the difference would be larger than 2.
    EXPECT_EQ(after->GetInstanceID(), before->GetInstanceID() - 2);
    DestroySingleObject(before);
    DestroySingleObject(after);
}

TEST(ClassRegistry, RecordingCallbacksTwiceLogsOnceAndKeepsTheSecondSet)
{
    // The double registration has already happened when this test runs. What it left is checked
    // here: one message, the later name in force, and the earlier name no longer found.
    EXPECT_EQ(CountLogged("ClassID: 196 is already registered. ClassID's have to be unique"), 1);
    EXPECT_EQ(Object::ClassIDToString(196), "TestComponentB");
    EXPECT_EQ(Object::StringToClassID("WrongTestComponentB"), -1);
}

TEST(ClassRegistry, ProducedObjectsAnswerTheirClass)
{
    // A mix of the core's own classes, placeholders, the claimed class 5 and the test program's
    // components, all held to the same answers.
    const int classIDs[] = {1, 2, 17, 18, 49, 52, 78, 4, 5, 21, 29, 114, 195, 197};
    for (int classID : classIDs)
    {
        Object* object = Object::Produce(classID);
        ASSERT_NE(object, nullptr) << classID;
        EXPECT_EQ(object->GetClassID(), classID);
        EXPECT_EQ(object->GetClassName(), Object::ClassIDToString(classID));
        EXPECT_TRUE(object->IsDerivedFrom(classID));
        EXPECT_TRUE(object->IsDerivedFrom(ClassID(Object)));
        EXPECT_EQ(Object::IDToPointer(object->GetInstanceID()), object);
        DestroySingleObject(object);
    }
}

TEST(ClassRegistry, PlaceholdersBehaveAsMembersOfTheirBaseChain)
{
    auto* transform = static_cast<Quelt::Component*>(Object::Produce(ClassID(Transform)));
    ASSERT_NE(transform, nullptr);
    EXPECT_TRUE(Object::IsPlaceholderClass(ClassID(Transform)));
    EXPECT_TRUE(transform->IsDerivedFrom(ClassID(Component)));
    EXPECT_STREQ(transform->GetName(), "Transform"); // detached component: its class name
    DestroySingleObject(transform);

    Object* quality = Object::Produce(ClassID(QualitySettings));
    EXPECT_STREQ(quality->GetName(), "QualitySettings");
    // A placeholder has to pass casts to its base class too, not only report the right name.
    EXPECT_NE(dynamic_pptr_cast<GlobalGameManager*>(quality), nullptr);
    DestroySingleObject(quality);

    // The claimed row is the test program's class, not a placeholder.
    Object* time = Object::Produce(5);
    EXPECT_NE(dynamic_cast<TestClaimedTimeManager*>(time), nullptr);
    EXPECT_STREQ(time->GetName(), "TimeManager");
    DestroySingleObject(time);
}

TEST(DynamicBitset, GrowingFillsNewBitsAndKeepsTheTailOfTheLastBlockClear)
{
    dynamic_bitset bits(5, false);
    bits.set(3);
    bits.resize(40, true);
    EXPECT_EQ(bits.size(), 40u);
    EXPECT_EQ(bits.num_blocks(), 2u);
    EXPECT_FALSE(bits[0]);
    EXPECT_FALSE(bits[2]);
    EXPECT_TRUE(bits[3]);
    EXPECT_FALSE(bits[4]);
    for (size_t i = 5; i < 40; ++i)
        EXPECT_TRUE(bits[i]) << i;
    // Bits 5 to 39 were filled with ones, which makes 35, and bit 3 was set before: 36 in all.
    EXPECT_EQ(bits.blocks()[1], 0xFFu); // bits 32-39 only
    EXPECT_EQ(bits.count(), 36u);

    // Shrinking to 3 drops bit 3 and all those above it. The block must read 0, because leftover
    // bits past the end would spoil counts and whole-block comparisons.
    bits.resize(3);
    EXPECT_EQ(bits.num_blocks(), 1u);
    EXPECT_EQ(bits.blocks()[0], 0u);
    bits.set_all(true);
    // Only the three bits in use are set, 0b111, even though the block has room for 32.
    EXPECT_EQ(bits.blocks()[0], 0x7u);
}
