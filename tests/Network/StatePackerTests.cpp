#include "Runtime/Network/StatePacker.h"

#include "Platform/Network/StringCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Writes `value` in delta form against `previous` (empty: the first state); answers whether data went
// out, and the new state record.
bool WriteDelta(float value, const std::vector<uint8_t>& previous, std::vector<uint8_t>& next,
                BitStream& stream)
{
    stream.Reset();
    next.clear();
    BitstreamPacker packer(stream, &next, previous.data(), previous.size(), false);
    packer.Serialize(value, 0.00001f);
    return packer.HasWrittenData();
}
} // namespace

TEST(StatePacker, DeltaFloatsTravelOnlyWhenTheyMovedByTheirErrorAgainstTheLastSent)
{
    // Three steps of 0.000004 from a sent 1.0: nothing, nothing, then the value (the reference does not
    // creep along with the small steps).
    std::vector<uint8_t> sent, next;
    BitStream stream;
    ASSERT_TRUE(WriteDelta(1.0f, sent, next, stream));
    sent = next;
    const float steps[] = {1.000004f, 1.000008f, 1.000012f};
    const bool expected[] = {false, false, true};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(WriteDelta(steps[i], sent, next, stream), expected[i]) << i;
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), expected[i] ? 33u : 1u) << i;
        sent = next;
    }

    struct Case
    {
        float previous, value;
        bool changed;
    };
    const Case cases[] = {
        {0.0f, 0.0f, false},
        {0.0f, 0.00001f, true}, // exactly the error counts as changed
        {0.0f, std::numeric_limits<float>::quiet_NaN(), true},
        {0.0f, std::numeric_limits<float>::infinity(), true},
        {5.0f, -5.0f, true},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> previous;
        BitStream scratch;
        WriteDelta(c.previous, {}, previous, scratch);
        EXPECT_EQ(WriteDelta(c.value, previous, next, stream), c.changed) << c.previous << " -> " << c.value;
    }
}

TEST(StatePacker, TransformsRoundTripInBothFormsAndShortStreamsLeaveValues)
{
    for (bool delta : {false, true})
    {
        Vector3f position(1.25f, -2.5f, 3.0000076f), scale(1, 2, 0.5f);
        Quaternionf rotation;
        rotation.x = 0.5f;
        rotation.y = 0.5f;
        rotation.z = 0.5f;
        rotation.w = 0.5f;
        BitStream stream;
        std::vector<uint8_t> sent;
        BitstreamPacker writer(stream, delta ? &sent : nullptr, nullptr, 0, false);
        writer.Serialize(position, 0.00001f);
        writer.Serialize(rotation, 0.0001f);
        writer.Serialize(scale, 0.00001f);
        EXPECT_TRUE(writer.HasWrittenData());

        BitStream reading(stream.GetData(), stream.GetNumberOfBytesUsed());
        std::vector<uint8_t> received;
        BitstreamPacker reader(reading, delta ? &received : nullptr, nullptr, 0, true);
        Vector3f readPosition(0, 0, 0), readScale(0, 0, 0);
        Quaternionf readRotation;
        reader.Serialize(readPosition, 0.00001f);
        reader.Serialize(readRotation, 0.0001f);
        reader.Serialize(readScale, 0.00001f);
        EXPECT_TRUE(reader.IsReadOK());
        EXPECT_EQ(readPosition.z, position.z) << delta;
        EXPECT_EQ(readRotation.w, 0.5f) << delta;
        EXPECT_EQ(readScale.y, 2.0f) << delta;
        EXPECT_EQ(received, sent); // both sides keep the same record

        // Cut short: what is missing stays as it was and the read is not OK.
        BitStream cut(stream.GetData(), 3);
        BitstreamPacker shortReader(cut, nullptr, nullptr, 0, true);
        Vector3f kept(7, 8, 9);
        shortReader.Serialize(kept, 0.00001f);
        EXPECT_FALSE(shortReader.IsReadOK());
        EXPECT_EQ(kept.x, 7.0f);
    }
}

namespace
{
// One state of every script kind, as a script's stream would pass it.
struct ScriptState
{
    bool flag = false;
    uint8_t byte = 0;
    int16_t small = 0;
    uint32_t whole = 0;
    NetworkViewID id;
    std::string text;

    void Serialize(BitstreamPacker& packer)
    {
        packer.Serialize(flag);
        packer.Serialize(byte);
        packer.Serialize(small);
        packer.Serialize(whole);
        packer.Serialize(id);
        packer.Serialize(text);
    }
};

// Writes `state` in delta form against `previous`; the bits written, and whether data went out.
size_t WriteScriptDelta(ScriptState state, const std::vector<uint8_t>& previous, std::vector<uint8_t>& next,
                        BitStream& stream, bool& wrote)
{
    stream.Reset();
    next.clear();
    BitstreamPacker packer(stream, &next, previous.data(), previous.size(), false);
    state.Serialize(packer);
    wrote = packer.HasWrittenData();
    return stream.GetNumberOfBitsUsed();
}
} // namespace

TEST(StatePacker, ScriptKindsCostAChangeBitWhenUnchangedAndRoundTripThroughTheReceiversRecord)
{
    ScriptState first;
    first.flag = true;
    first.byte = 200;
    first.small = -2;
    first.whole = 0xDEADBEEF;
    first.id.SetSceneID(9);
    first.text = "abc";
    // Against an empty record everything but a false bool counts as changed.
    std::vector<uint8_t> sent, next;
    BitStream stream;
    bool wrote = false;
    const size_t scene = 16; // a scene ID in the compact form
    BitStream text;
    StringCompressor::EncodeString("abc", text);
    EXPECT_EQ(WriteScriptDelta(first, sent, next, stream, wrote),
              1 + 9 + 17 + 33 + 1 + scene + 1 + text.GetNumberOfBitsUsed());
    EXPECT_TRUE(wrote);

    // The receiver reads it against its own empty record and ends with the same record.
    ScriptState received;
    std::vector<uint8_t> receivedRecord;
    {
        BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
        std::vector<uint8_t> empty;
        BitstreamPacker reader(in, &receivedRecord, empty.data(), 0, true);
        received.Serialize(reader);
        EXPECT_TRUE(reader.IsReadOK());
    }
    EXPECT_TRUE(received.flag);
    EXPECT_EQ(received.byte, 200);
    EXPECT_EQ(received.small, -2);
    EXPECT_EQ(received.whole, 0xDEADBEEFu);
    EXPECT_EQ(received.id, first.id);
    EXPECT_EQ(received.text, "abc");
    EXPECT_EQ(receivedRecord, next);

    // Unchanged: one bit each, the bool its value; nothing counts as written.
    sent = next;
    EXPECT_EQ(WriteScriptDelta(first, sent, next, stream, wrote), 6u);
    EXPECT_FALSE(wrote);
    // A bool that flips alone is written data at the same cost.
    ScriptState flipped = first;
    flipped.flag = false;
    EXPECT_EQ(WriteScriptDelta(flipped, sent, next, stream, wrote), 6u);
    EXPECT_TRUE(wrote);
}

TEST(StatePacker, AStringOfACutStreamKeepsThePreviousOne)
{
    BitStream stream;
    stream.WriteBit(true);  // changed
    stream.WriteUInt16(50); // a count past what follows
    stream.WriteUInt8('x');
    std::vector<uint8_t> previous = {3, 0, 0, 0, 'o', 'l', 'd'}, next;
    BitStream in(stream.GetData(), stream.GetNumberOfBytesUsed());
    BitstreamPacker reader(in, &next, previous.data(), previous.size(), true);
    std::string text = "mine";
    reader.Serialize(text);
    EXPECT_FALSE(reader.IsReadOK());
    EXPECT_EQ(text, "old");
}
