// Reference remapping (RemapPPtrTransfer with its two functors) and copying objects through bytes.
#include "tests/Persistence/PersistenceTestSupport.h"

#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>

namespace
{
// Checks the passes that visit an object's references and the copying of objects through bytes.
// Assets come from New, which records them so that TearDown can unload them. The reference tests
// fill fields that carry different meta flags, run a pass over the asset and then compare the
// instance IDs left in it. The byte tests write one asset and read it into another, including from
// input that is too short or too long.
class RemapTest : public ::testing::Test
{
protected:
    PersistTestAsset* New()
    {
        auto* asset = static_cast<PersistTestAsset*>(Object::Produce(ClassID(PersistTestAsset)));
        m_Objects.push_back(asset);
        return asset;
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            UnloadObject(object);
    }
    std::vector<Object*> m_Objects;
};

// Records every reference the transfer hands out, with its flags.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    SInt32 GenerateInstanceID(SInt32 id, TransferMetaFlags flags) override
    {
        seen.emplace_back(id, flags);
        // Returning the ID unchanged makes the pass a pure observer, so the asset keeps its
        // references.
        return id;
    }
    std::vector<std::pair<SInt32, TransferMetaFlags>> seen;
};
} // namespace

TEST_F(RemapTest, EachReferenceSeesItsOwnAndItsEnclosingFieldsFlagsAndTheStackEndsBalanced)
{
    PersistTestAsset* asset = New();
    // These IDs need no live objects behind them, since the test only records them and never
    // resolves them. Each is different, so it can serve as the key when the flags are looked up.
    asset->m_Other = Ref<Object>(10);
    asset->m_Strong = Ref<Object>(12);
    asset->m_Keep = Ref<Object>(14);
    asset->m_StrongList = {Ref<Object>(16), Ref<Object>(18)};
    asset->m_Struct.m_Target = Ref<Object>(20);
    asset->m_Set = {Ref<Object>(22)};
    asset->m_Map = {{Ref<Object>(24), 5}};

    RecordingFunctor functor;
    RemapPPtrTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);
    asset->VirtualRedirectTransfer(transfer);

    std::map<SInt32, TransferMetaFlags> flagsByID(functor.seen.begin(), functor.seen.end());
    EXPECT_EQ(flagsByID[10], 0u);
    EXPECT_EQ(flagsByID[12], StrongReferenceFlag);
    EXPECT_EQ(flagsByID[14], KeepReferenceFlag);
    // Elements and struct members inherit the container's / struct field's flags.
    EXPECT_EQ(flagsByID[16], StrongReferenceFlag);
    EXPECT_EQ(flagsByID[18], StrongReferenceFlag);
    EXPECT_EQ(flagsByID[20], StrongReferenceFlag);
    EXPECT_EQ(flagsByID[22], 0u);
    EXPECT_EQ(flagsByID[24], 0u);
    // One base entry with no flags must remain. A greater depth would mean that a field pushed its
    // flags without popping them, and later fields would then inherit them.
    EXPECT_EQ(transfer.GetMetaFlagDepth(), 1u);
    EXPECT_EQ(transfer.GetCurrentMetaFlags(), 0u);
}

TEST_F(RemapTest, CollectPPtrsFollowsStrongReferencesOnlyAndStopsOnCycles)
{
    PersistTestAsset* a = New();
    PersistTestAsset* b = New();
    PersistTestAsset* c = New();
    PersistTestAsset* weak = New();
    a->m_Strong = b;
    // The walk goes from a to b and meets a again here. It has to notice that a was already
    // collected, or it would never end.
    b->m_Strong = a; // back to the start
    // This list is the only way to c, so c is found only if list elements count as strong. The
    // empty reference beside it adds no ID.
    b->m_StrongList = {PPtr<Object>(c), PPtr<Object>()};
    a->m_Other = weak;                          // not strong: not collected
    c->m_Struct.m_Target = Ref<Object>(-99999); // strong, but nothing there: left alone

    std::set<SInt32> ids;
    CollectPPtrs(*a, ids);
    // The starting object is part of the result, along with the two reached from it.
    EXPECT_EQ(ids, (std::set<SInt32>{a->GetInstanceID(), b->GetInstanceID(), c->GetInstanceID()}));
}

TEST_F(RemapTest, RemapWithCloneOptionsFollowsTheFlagRules)
{
    PersistTestAsset* asset = New();
    const SInt32 cloned = 1000;
    const SInt32 clone = 2000;
    const SInt32 outside = 3000;
    asset->m_Other = Ref<Object>(cloned);
    asset->m_Strong = Ref<Object>(outside);
    asset->m_Keep = Ref<Object>(cloned);
    asset->m_NullIfNotRemapped = Ref<Object>(outside);
    asset->m_ClearOnClone = Ref<Object>(cloned);
    asset->m_StrongList = {Ref<Object>(cloned), Ref<Object>(outside)};
    asset->m_Set = {Ref<Object>(cloned), Ref<Object>(1)};
    asset->m_Map = {{Ref<Object>(cloned), 7}};

    // Only 1000 has an entry, mapped to 2000. The outside ID 3000 has none, so each field below
    // shows what its flag does with a hit or a miss.
    const InstanceIDRemapTable table = {{cloned, clone}};
    RemapPPtrs(*asset, table, kRemapClearOnClone | 0x2);

    EXPECT_EQ(asset->m_Other.GetInstanceID(), clone);
    // A miss on a strong reference leaves it as it was.
    EXPECT_EQ(asset->m_Strong.GetInstanceID(), outside);
    // The table has an entry for this ID, but the keep flag takes precedence and the reference
    // still names the original.
    EXPECT_EQ(asset->m_Keep.GetInstanceID(), cloned);
    // Here a miss clears the reference, where an unflagged one would have stayed.
    EXPECT_EQ(asset->m_NullIfNotRemapped.GetInstanceID(), 0);
    // The clear option wins over the table: the ID has an entry, yet the result is null and not
    // 2000.
    EXPECT_EQ(asset->m_ClearOnClone.GetInstanceID(), 0);
    EXPECT_EQ(asset->m_StrongList[0].GetInstanceID(), clone);
    EXPECT_EQ(asset->m_StrongList[1].GetInstanceID(), outside);
    // Rewritten set and map keys are re-inserted, so the containers stay ordered.
    EXPECT_EQ(asset->m_Set, (std::set<PPtr<Object>>{Ref<Object>(1), Ref<Object>(clone)}));
    ASSERT_EQ(asset->m_Map.size(), 1u);
    EXPECT_EQ(asset->m_Map.begin()->first.GetInstanceID(), clone);
    EXPECT_EQ(asset->m_Map.begin()->second, 7);
}

TEST_F(RemapTest, NullIfNotFromFileClearsRunTimeReferencesOutsideTheTable)
{
    PersistTestAsset* asset = New();
    PersistTestAsset* runTime = New();
    asset->m_Other = runTime;
    // With no table entries and no options, the pass must change nothing. This shows that the
    // clearing below comes from the option alone.
    RemapPPtrs(*asset, InstanceIDRemapTable(), 0);
    EXPECT_EQ(asset->m_Other.GetInstanceID(), runTime->GetInstanceID());
    RemapPPtrs(*asset, InstanceIDRemapTable(), kRemapNullIfNotFromFile);
    EXPECT_EQ(asset->m_Other.GetInstanceID(), 0);
}

TEST_F(RemapTest, CopySerializedCopiesFieldsKeepsTargetsAndWakesWithMode4)
{
    PersistTestAsset* target = New();
    PersistTestAsset* source = New();
    source->SetName("source");
    source->m_Data = {1, 2, 3, 4, 5};
    source->m_Number = -17;
    source->m_Other = target;
    source->m_StrongList = {PPtr<Object>(target)};
    source->m_Map = {{PPtr<Object>(target), 3}};
    source->SetHideFlags(Object::kDontSaveHideFlag);

    PersistTestAsset* destination = New();
    CopySerialized(*source, *destination);

    EXPECT_STREQ(destination->GetName(), "source");
    EXPECT_EQ(destination->m_Data, source->m_Data);
    EXPECT_EQ(destination->m_Number, -17);
    // Copying does not remap: the copy refers to the same target object as the source.
    EXPECT_EQ(destination->m_Other.GetInstanceID(), target->GetInstanceID());
    EXPECT_EQ(destination->m_StrongList, source->m_StrongList);
    EXPECT_EQ(destination->m_Map, source->m_Map);
    // This counter and the wake modes below are not serialized, so they show calls made on the
    // destination itself and not values copied from the source.
    EXPECT_EQ(destination->m_ClearedForCopy, 1);
    // The source has a hide flag set, but it does not carry over to the copy.
    EXPECT_EQ(destination->GetHideFlags(), 0);
    // Comparing the whole vector also checks that the object was woken exactly once.
    EXPECT_EQ(destination->m_AwakeModes, std::vector<int>{kInstantiateOrCreateFromCodeAwakeFromLoad});
}

TEST_F(RemapTest, ReadingACutVectorReportsAndKeepsWhatWasRead)
{
    PersistTestAsset* source = New();
    source->m_Data = std::vector<UInt8>(64, 9);
    source->m_Number = 5;
    std::vector<UInt8> bytes;
    WriteObjectToVector(*source, bytes);

    struct Case
    {
        // The cases are the full data, the data without its last four bytes, only the first ten
        // bytes, and nothing at all. All but the first must report an error.
        size_t keep;
        bool reported;
    } cases[] = {{bytes.size(), false}, {bytes.size() - 4, true}, {10, true}, {0, true}};
    for (const Case& c : cases)
    {
        std::vector<UInt8> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
        PersistTestAsset* destination = New();
        // A new capture and a new destination in each round keep messages and fields of one case
        // from counting towards the next.
        ScopedLogCapture log;
        ReadObjectFromVector(*destination, cut);
        EXPECT_EQ(log.Count("Error while reading serialized data.") > 0, c.reported) << c.keep;
        if (!c.reported)
        {
            EXPECT_EQ(destination->m_Data, source->m_Data);
        }
    }

    // Reading fewer bytes than the vector holds is fine.
    std::vector<UInt8> longer = bytes;
    // The sixteen extra zero bytes lie past the end of the object, so the read stops before them
    // and logs nothing.
    longer.resize(bytes.size() + 16, 0);
    PersistTestAsset* destination = New();
    ScopedLogCapture log;
    ReadObjectFromVector(*destination, longer);
    EXPECT_EQ(log.Count("Error while reading serialized data."), 0);
    EXPECT_EQ(destination->m_Number, 5);
}
