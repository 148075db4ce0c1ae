#include "Runtime/Network/StatePacker.h"

#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <cstring>

BitstreamPacker::BitstreamPacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

BitstreamPacker::BitstreamPacker(BitStream& stream, std::vector<uint8_t>* newState,
                                 const uint8_t* previousState, size_t previousSize, bool reading)
    : m_Stream(stream), m_Previous(previousState), m_PreviousSize(previousState ? previousSize : 0),
      m_NewState(newState), m_Reading(reading)
{
}

float BitstreamPacker::ReadPreviousFloat()
{
    float value = 0.0f;
    if (m_ReadCursor + sizeof(float) <= m_PreviousSize)
        std::memcpy(&value, m_Previous + m_ReadCursor, sizeof(float));
    m_ReadCursor += sizeof(float);
    return value;
}

void BitstreamPacker::WriteNewFloat(float value)
{
    uint8_t bytes[sizeof(float)];
    std::memcpy(bytes, &value, sizeof(float));
    m_NewState->insert(m_NewState->end(), bytes, bytes + sizeof(float));
}

void BitstreamPacker::Serialize(float& value, float maximumDelta)
{
    if (!m_NewState)
    {
        if (m_Reading)
        {
            const float read = m_Stream.ReadFloat();
            if (m_Stream.Failed())
                m_ReadOK = false;
            else
                value = read;
        }
        else
        {
            m_Stream.WriteFloat(value);
            m_WroteData = true;
        }
        return;
    }
    const float previous = ReadPreviousFloat();
    if (m_Reading)
    {
        const bool changed = m_Stream.ReadBit();
        float result = previous;
        if (changed)
            result = m_Stream.ReadFloat();
        if (m_Stream.Failed())
            m_ReadOK = false;
        else
            value = result;
        WriteNewFloat(m_ReadOK ? value : previous);
        return;
    }
    // Unchanged only when strictly within the error; a NaN always counts as changed. The previous value
    // stays the reference, so small drifts add up until they reach the error.
    if (std::fabs(value - previous) < maximumDelta)
    {
        m_Stream.Write0();
        WriteNewFloat(previous);
        return;
    }
    m_Stream.Write1();
    m_Stream.WriteFloat(value);
    WriteNewFloat(value);
    m_WroteData = true;
}

void BitstreamPacker::Serialize(Vector3f& value, float maximumDelta)
{
    Serialize(value.x, maximumDelta);
    Serialize(value.y, maximumDelta);
    Serialize(value.z, maximumDelta);
}

void BitstreamPacker::Serialize(Quaternionf& value, float maximumDelta)
{
    Serialize(value.x, maximumDelta);
    Serialize(value.y, maximumDelta);
    Serialize(value.z, maximumDelta);
    Serialize(value.w, maximumDelta);
}

bool PackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 0.00001f);
    packer.Serialize(rotation, 0.0001f);
    packer.Serialize(scale, 0.00001f);
    return packer.HasWrittenData();
}

void UnpackTransform(Transform& transform, BitstreamPacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, 0.00001f);
    packer.Serialize(rotation, 0.0001f);
    packer.Serialize(scale, 0.00001f);
    transform.SetLocalTRS(position, rotation, scale);
}
