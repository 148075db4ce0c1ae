/*
 * Checks the bit form of network view IDs and the allocator that deals them out in batches. IDs
 * are built by two small helpers, written to a stream and read back from its raw bytes, so that
 * both directions are held to the same ranges. The allocator tests first set the batch size and
 * minimum with Clear, then feed batches before taking IDs. An ID divided by the batch size gives
 * its batch, which decides the owner.
 */
#include "Platform/Network/BitStream.h"
#include "Runtime/Network/NetworkViewID.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
NetworkViewID Allocated(uint32_t id)
{
    NetworkViewID v;
    v.SetAllocatedID(id);
    return v;
}

NetworkViewID Scene(uint32_t id, int prefix)
{
    NetworkViewID v;
    v.SetSceneID(id);
    v.ReplaceLevelPrefix(prefix);
    return v;
}

// Reads through a second stream because reading moves the offset and `stream` is const. The loop
// counts bits, not bytes, so the padding of a partly used last byte stays out of the result.
std::string Bits(const BitStream& stream)
{
    std::string out;
    BitStream copy(stream.GetData(), stream.GetNumberOfBytesUsed());
    for (size_t i = 0; i < stream.GetNumberOfBitsUsed(); ++i)
        out += copy.ReadBit() ? '1' : '0';
    return out;
}
} // namespace

TEST(NetworkViewID, CompactEncodingPicksTheFormByRange)
{
    struct Case
    {
        NetworkViewID id;
        size_t bits;
        const char* head; // the leading bits
    };
    // Each limit is tried on both sides. The short form has 14 bits after its head: an allocated
    // ID up to 16383, or a scene ID up to 1023 with a prefix up to 15. The long form has 29: up to
    // 536870911, or a scene ID up to 16383 with a prefix up to 32767. Beyond these Write must
    // leave the stream untouched.
    const Case cases[] = {
        {Allocated(1), 16, "01"},          {Allocated(16383), 16, "01"},  {Allocated(16384), 32, "101"},
        {Allocated(536870911), 32, "101"}, {Allocated(536870912), 0, ""}, {Scene(1023, 15), 16, "00"},
        {Scene(1024, 0), 32, "100"},       {Scene(5, 16), 32, "100"},     {Scene(16383, 32767), 32, "100"},
        {Scene(16384, 0), 0, ""},          {Scene(5, 32768), 0, ""},
    };
    for (const Case& c : cases)
    {
        BitStream stream;
        c.id.Write(stream);
        ASSERT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.id.ToString();
        EXPECT_EQ(Bits(stream).substr(0, std::string(c.head).size()), c.head) << c.id.ToString();
        if (c.bits == 0)
            continue;
        BitStream reading(stream.GetData(), stream.GetNumberOfBytesUsed());
        NetworkViewID back;
        EXPECT_TRUE(back.Read(reading));
        EXPECT_EQ(back, c.id) << c.id.ToString();
    }
    // Allocated ID 1: 0, 1, then the 14 bits as the low byte and six high bits.
    BitStream one;
    Allocated(1).Write(one);
    EXPECT_EQ(Bits(one), "0100000001000000");
}

TEST(NetworkViewID, ReadingChecksTheBitsLeftFirst)
{
    BitStream fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.Write1();
    BitStream reading(fifteen.GetData(), 1); // 8 bits only
    // Starts out non-empty, so the check below shows that a failed Read also clears the old ID.
    NetworkViewID id = Allocated(7);
    EXPECT_FALSE(id.Read(reading));
    EXPECT_TRUE(id.IsEmpty());

    // A long form with too few bits after its head fails as well.
    BitStream shortLong;
    shortLong.WriteUInt16(0xA000); // 1, 0, 1 ... only 13 more bits
    BitStream readShort(shortLong.GetData(), 2);
    EXPECT_FALSE(id.Read(readShort));

    // The reserved 64-bit form reads as an empty ID of its kind after three bits.
    BitStream reserved;
    reserved.Write1();
    reserved.Write1();
    reserved.Write0();
    for (int i = 0; i < 61; ++i)
        reserved.Write0();
    BitStream readReserved(reserved.GetData(), reserved.GetNumberOfBytesUsed());
    EXPECT_TRUE(id.Read(readReserved));
    EXPECT_EQ(id.m_Type, NetworkViewID::kSceneID);
    EXPECT_EQ(id.m_ID, 0u);
    // The other 61 bits stay unread; the offset moves past the three head bits only.
    EXPECT_EQ(readReserved.GetReadOffset(), 3u);

    EXPECT_EQ(Scene(3, 2).ToString(), "SceneID: 3 Level Prefix: 2");
    EXPECT_EQ(Allocated(51).ToString(), "AllocatedID: 51");
    EXPECT_NE(Scene(3, 1), Scene(3, 2));
}

TEST(NetworkViewIDAllocator, ServerHandsOutBatchesAndKnowsTheirOwners)
{
    NetworkViewIDAllocator server;
    server.Clear(50, 100, 0, -1);
    // AllocateBatch only records the owner and returns the batch number; the server can take IDs
    // from it once the batch is fed.
    EXPECT_EQ(server.AllocateBatch(0), 0u);
    EXPECT_TRUE(server.FeedAvailableBatchOnServer(0));
    EXPECT_EQ(server.AllocateViewID(), Allocated(1)); // ID 0 is never handed out
    for (int i = 2; i < 49; ++i)
        server.AllocateViewID();
    EXPECT_EQ(server.AllocateViewID(), Allocated(49));
    // Batch 0 covers IDs 0 to 49 and 0 is skipped, so 49 calls use it up and the next gives an
    // empty ID.
    EXPECT_TRUE(server.AllocateViewID().IsEmpty());

    EXPECT_EQ(server.AllocateBatch(1), 1u);
    EXPECT_EQ(server.AllocateBatch(1), 2u);
    // 60 / 50 is batch 1, player 1's; 10 / 50 is batch 0, the server's.
    EXPECT_EQ(server.FindOwner(Allocated(60)), 1);
    EXPECT_EQ(server.FindOwner(Allocated(10)), 0);
    EXPECT_EQ(server.FindOwner(Allocated(150)), -1); // batch 3 was never handed out
    EXPECT_EQ(server.FindOwner(Scene(10, 0)), 0);

    // 40 left plus one requested batch: one more to reach 100.
    NetworkViewIDAllocator refill;
    refill.Clear(50, 100, 0, -1);
    refill.FeedAvailableBatchOnServer(1);
    for (int i = 0; i < 10; ++i)
        refill.AllocateViewID();
    // Batch 1 gave 50 IDs and 10 are taken: 40 + 50 requested = 90, and one more batch makes 140.
    refill.AddRequestedBatches(1);
    EXPECT_EQ(refill.ShouldRequestMoreBatches(), 1);
    refill.SetMinimumViewIDs(0); // counts as 1
    EXPECT_EQ(refill.GetMinimumViewIDs(), 1);
    EXPECT_EQ(refill.ShouldRequestMoreBatches(), 0);
}

TEST(NetworkViewIDAllocator, ClientKeepsWhatItReceivedAndRefusesBatchesBeyondTheEncoding)
{
    NetworkViewIDAllocator client;
    EXPECT_EQ(client.FindOwner(Allocated(360)), -1); // nothing received, no owners: -1
    client.Clear(50, 100, 0, 4);
    EXPECT_TRUE(client.FeedAvailableBatchOnClient(3));
    EXPECT_TRUE(client.FeedAvailableBatchOnClient(7));
    // 360 / 50 is batch 7, which was received, so the owner is the client's own player 4. 400 / 50
    // is batch 8, which was not, and the answer is 0.
    EXPECT_EQ(client.FindOwner(Allocated(360)), 4);
    EXPECT_EQ(client.FindOwner(Allocated(400)), 0);
    EXPECT_EQ(client.AllocateViewID(), Allocated(150)); // arrival order

    struct Case
    {
        int size;
        uint32_t batch;
        bool ok;
    };
    const Case cases[] = {
        {50, 10737417, true},                                          // last ID 536870899
        {50, 10737418, false},                                         // IDs past 536870911
        {50, 0xFFFFFFFFu, false}, {1, 536870911, true}, {0, 1, false}, // a batch size of 0 has no batches
        {-5, 1, false},
    };
    for (const Case& c : cases)
    {
        NetworkViewIDAllocator allocator;
        allocator.Clear(c.size, 100, 0, 1);
        EXPECT_EQ(allocator.FeedAvailableBatchOnClient(c.batch), c.ok) << c.size << " " << c.batch;
        // A refused batch must leave no trace: neither an entry here nor IDs to allocate below.
        EXPECT_EQ(allocator.GetReceivedBatches().size(), c.ok ? 1u : 0u);
        EXPECT_EQ(allocator.FeedAvailableBatchOnServer(c.batch), c.ok);
        if (c.ok)
        {
            NetworkViewID id = allocator.AllocateViewID();
            EXPECT_LE(id.m_ID, NetworkViewID::kMaximumAllocatedID);
        }
        else
            EXPECT_TRUE(allocator.AllocateViewID().IsEmpty());
    }
}
