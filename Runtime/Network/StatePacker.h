// Runtime/Network/StatePacker.h
// `BitstreamPacker`: the one reader and writer of synchronised state values. In full form every value
// travels; in delta form a change bit comes first and a float travels only when it moved by at least
// its allowed error against the last state (a record of this peer only, in host byte order, never sent).
// Reads past the end of the stream clear `IsReadOK` and leave the value as it was.
#pragma once
#include "Platform/Network/BitStream.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

class Transform;

class BitstreamPacker
{
public:
    // Full form.
    BitstreamPacker(BitStream& stream, bool reading);
    // Delta form when `newState` is not null: values are compared with (writing) or taken from
    // (reading, unchanged) the previous state, and every value is appended to `newState`.
    BitstreamPacker(BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                    size_t previousSize, bool reading);

    void Serialize(float& value, float maximumDelta);
    void Serialize(Vector3f& value, float maximumDelta);
    void Serialize(Quaternionf& value, float maximumDelta);
    // Integral values travel in network byte order at their width; delta form adds a change bit.
    void Serialize(uint8_t& value);
    void Serialize(int16_t& value);
    void Serialize(uint32_t& value);
    void Serialize(NetworkViewID& value);
    // One bit in both forms (no change bit); in delta form only a change counts as written data.
    void Serialize(bool& value);
    // Strings through the string compressor (4095 bytes at most); a string that cannot be read is left
    // as it was in full form, or the previous one in delta form.
    void Serialize(std::string& value);

    bool IsReading() const { return m_Reading; }
    bool HasWrittenData() const { return m_WroteData; }
    bool IsReadOK() const { return m_ReadOK; }

private:
    float ReadPreviousFloat();
    // `count` floats in order, each as Serialize(float&) does it.
    template <size_t count> void SerializeFloats(float* values, float maximumDelta);
    // Previous-state bytes of the record (zeros past its end; the cursor always moves on).
    void ReadPrevious(void* out, size_t size);
    void WriteNew(const void* data, size_t size);
    template <class Value> void WriteNewValue(const Value& value);
    template <class Value, class Write, class Read>
    void SerializeChanged(Value& value, Write write, Read read);

    BitStream& m_Stream;
    const uint8_t* m_Previous = nullptr;
    size_t m_PreviousSize = 0;
    size_t m_ReadCursor = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    bool m_Reading;
    bool m_WroteData = false;
    bool m_ReadOK = true;
};

// The transform's local position (0.00001), rotation (0.0001) and scale (0.00001); unpacking applies
// all three in one call.
bool PackTransform(Transform& transform, BitstreamPacker& packer);
void UnpackTransform(Transform& transform, BitstreamPacker& packer);
