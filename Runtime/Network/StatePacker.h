// Runtime/Network/StatePacker.h
// `BitstreamPacker`: the one reader and writer of synchronised state values. In full form every value
// travels; in delta form a change bit comes first and a float travels only when it moved by at least
// its allowed error against the last state (a record of this peer only, in host byte order, never sent).
// Reads past the end of the stream clear `IsReadOK` and leave the value as it was.
#pragma once
#include "Platform/Network/BitStream.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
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

    bool IsReading() const { return m_Reading; }
    bool HasWrittenData() const { return m_WroteData; }
    bool IsReadOK() const { return m_ReadOK; }

private:
    float ReadPreviousFloat();
    void WriteNewFloat(float value);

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
