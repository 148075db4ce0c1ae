/*
 * Moves state values between variables and a bit stream, with the same Serialize calls for both
 * directions. Both sides must therefore serialise the same values in the same order. In delta form
 * each call also takes its reference from the previous record through m_ReadCursor and appends the
 * value now agreed on to the new record, which serves as the next reference. m_WroteData and
 * m_ReadOK gather the outcome over all calls and are not reset, so one packer serves one pass.
 */
#include "Runtime/Network/StatePacker.h"

#include "Platform/Network/StringCompressor.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <cstring>

BitstreamPacker::BitstreamPacker(BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

// Without a previous state the size is forced to 0, so every reference reads as zero or as an
// empty string. A first delta therefore sends a value of zero as unchanged.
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
    // The cursor advances even when nothing was read, so every later value keeps its place in the
    // record.
    m_ReadCursor += sizeof(float);
    return value;
}

void BitstreamPacker::ReadPrevious(void* out, size_t size)
{
    std::memset(out, 0, size);
    if (m_ReadCursor + size <= m_PreviousSize)
        std::memcpy(out, m_Previous + m_ReadCursor, size);
    m_ReadCursor += size;
}

// This is for data whose length is known only at run time. It writes through m_NewState without a
// test, so it may be called in delta form only.
void BitstreamPacker::WriteNew(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_NewState->insert(m_NewState->end(), bytes, bytes + size);
}

template <class Value> void BitstreamPacker::WriteNewValue(const Value& value)
{
    // With the count known here the append is inline (half the instructions of a byte-wise one).
    uint8_t bytes[sizeof(Value)];
    std::memcpy(bytes, &value, sizeof(Value));
    m_NewState->insert(m_NewState->end(), bytes, bytes + sizeof(Value));
}

template <size_t count> void BitstreamPacker::SerializeFloats(float* values, float maximumDelta)
{
    if (!m_NewState)
    {
        for (size_t i = 0; i < count; ++i)
            if (m_Reading)
            {
                // The value goes through a temporary so that a failed read does not overwrite the
                // caller's float.
                const float read = m_Stream.ReadFloat();
                if (m_Stream.Failed())
                    m_ReadOK = false;
                else
                    values[i] = read;
            }
            else
            {
                m_Stream.WriteFloat(values[i]);
                m_WroteData = true;
            }
        return;
    }
    // The record's floats of a vector go in with one append (an append per float cost about as much as
    // packing the float).
    float stored[count];
    for (size_t i = 0; i < count; ++i)
    {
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
                values[i] = result;
            // m_ReadOK stays false after the first failure, so from then on the record repeats the
            // previous values and not data from a broken stream.
            stored[i] = m_ReadOK ? values[i] : previous;
        }
        // Unchanged only when strictly within the error; a NaN always counts as changed. The previous
        // value stays the reference, so small drifts add up until they reach the error.
        else if (std::fabs(values[i] - previous) < maximumDelta)
        {
            m_Stream.Write0();
            // Storing the old value is what lets drift add up. With an error of 0.1 and a
            // reference of 1.0, 1.06 is not sent and 1.0 is kept; a later 1.12 is 0.12 away and is
            // sent.
            stored[i] = previous;
        }
        else
        {
            m_Stream.Write1();
            m_Stream.WriteFloat(values[i]);
            stored[i] = values[i];
            m_WroteData = true;
        }
    }
    WriteNewValue(stored);
}

void BitstreamPacker::Serialize(float& value, float maximumDelta)
{
    SerializeFloats<1>(&value, maximumDelta);
}

// The shared path for values that are compared exactly, with no allowed error. `write` and `read`
// move just the value itself; the change bit and the record are handled here.
template <class Value, class Write, class Read>
void BitstreamPacker::SerializeChanged(Value& value, Write write, Read read)
{
    if (!m_NewState)
    {
        if (!m_Reading)
        {
            write(value);
            m_WroteData = true;
            return;
        }
        Value result = read();
        if (m_Stream.Failed())
            m_ReadOK = false;
        else
            value = result;
        return;
    }
    Value previous;
    ReadPrevious(&previous, sizeof(previous));
    if (m_Reading)
    {
        // The change bit must be consumed before `read` runs, as the writer puts it in front of
        // the value.
        Value result = m_Stream.ReadBit() ? read() : previous;
        if (m_Stream.Failed())
            m_ReadOK = false;
        else
            value = result;
        WriteNewValue(m_ReadOK ? value : previous);
        return;
    }
    // Comparing raw bytes suits only types without padding, since stray padding bytes would look
    // like a change.
    if (std::memcmp(&value, &previous, sizeof(Value)) == 0)
    {
        m_Stream.Write0();
        WriteNewValue(previous);
        return;
    }
    m_Stream.Write1();
    write(value);
    WriteNewValue(value);
    m_WroteData = true;
}

void BitstreamPacker::Serialize(uint8_t& value)
{
    SerializeChanged(
        value, [this](uint8_t v) { m_Stream.WriteUInt8(v); }, [this] { return m_Stream.ReadUInt8(); });
}

void BitstreamPacker::Serialize(int16_t& value)
{
    SerializeChanged(
        value, [this](int16_t v) { m_Stream.WriteUInt16(uint16_t(v)); },
        [this] { return int16_t(m_Stream.ReadUInt16()); });
}

void BitstreamPacker::Serialize(uint32_t& value)
{
    SerializeChanged(
        value, [this](uint32_t v) { m_Stream.WriteUInt32(v); }, [this] { return m_Stream.ReadUInt32(); });
}

void BitstreamPacker::Serialize(NetworkViewID& value)
{
    // Three 4-byte fields fill the 12 bytes, so there is no padding to disturb the byte comparison
    // in SerializeChanged.
    static_assert(sizeof(NetworkViewID) == 12, "the record keeps a view ID in 12 bytes");
    SerializeChanged(
        value, [this](const NetworkViewID& v) { v.Write(m_Stream); },
        [this]
        {
            NetworkViewID id;
            // NetworkViewID::Read checks the length before it reads, so it can return false
            // without the stream itself having failed. The failure has to be noted here, and the
            // record then keeps the previous ID.
            if (!id.Read(m_Stream))
                m_ReadOK = false;
            return id;
        });
}

void BitstreamPacker::Serialize(bool& value)
{
    if (m_Reading)
    {
        const bool read = m_Stream.ReadBit();
        if (m_Stream.Failed())
            m_ReadOK = false;
        else
            value = read;
        if (m_NewState)
        {
            const uint8_t stored = value ? 1 : 0;
            uint8_t previous;
            // The old value is not needed when reading, but the call moves the cursor past this
            // byte so that the next value finds its own reference.
            ReadPrevious(&previous, 1);
            WriteNewValue(stored);
        }
        return;
    }
    m_Stream.WriteBit(value);
    if (!m_NewState)
    {
        m_WroteData = true;
        return;
    }
    uint8_t previous;
    ReadPrevious(&previous, 1);
    const uint8_t stored = value ? 1 : 0;
    if (stored != previous)
        m_WroteData = true;
    WriteNewValue(stored);
}

// In the record a string is a 4-byte length followed by its bytes, so "abc" takes 7. Unlike the
// other values its size varies, and the cursor has to follow the length stored in the previous
// record.
void BitstreamPacker::Serialize(std::string& value)
{
    constexpr size_t kLimit = 4095;
    std::string previous;
    if (m_NewState)
    {
        uint32_t length = 0;
        if (m_ReadCursor + 4 <= m_PreviousSize)
        {
            std::memcpy(&length, m_Previous + m_ReadCursor, 4);
            m_ReadCursor += 4;
            // The length is compared with the bytes that remain, which avoids a sum that could
            // overflow. If it does not fit, the reference stays empty.
            if (length <= m_PreviousSize - m_ReadCursor)
                previous.assign(reinterpret_cast<const char*>(m_Previous + m_ReadCursor), length);
            m_ReadCursor += length;
        }
    }
    const auto store = [this](const std::string& text)
    {
        if (!m_NewState)
            return;
        const uint32_t length = uint32_t(text.size());
        WriteNew(&length, 4);
        WriteNew(text.data(), text.size());
    };
    if (m_Reading)
    {
        // Full form carries no change bit, so the string is always taken as present.
        const bool changed = m_NewState ? m_Stream.ReadBit() : true;
        // The fallback is chosen before decoding, so an unchanged or undecodable string ends up
        // with it.
        std::string result = m_NewState ? previous : value;
        if (changed && !m_Stream.Failed())
        {
            std::string read;
            if (StringCompressor::DecodeString(read, m_Stream))
                result = read;
        }
        if (m_Stream.Failed())
            m_ReadOK = false;
        value = result;
        store(value);
        return;
    }
    // The cut comes before the comparison because the record holds the cut text. Otherwise a
    // 5000-byte string would never equal its 4095 stored bytes and would be sent every time.
    std::string text = value.size() > kLimit ? value.substr(0, kLimit) : value;
    static_assert(kLimit < StringCompressor::kDefaultLimit, "the compressor keeps what the record keeps");
    if (m_NewState)
    {
        if (text == previous)
        {
            m_Stream.Write0();
            store(text);
            return;
        }
        m_Stream.Write1();
    }
    StringCompressor::EncodeString(text, m_Stream);
    store(text);
    m_WroteData = true;
}

// The components go through an array so that they share one record append. Each has its own change
// bit, so moving along x alone sends one float and two zero bits.
void BitstreamPacker::Serialize(Vector3f& value, float maximumDelta)
{
    float values[] = {value.x, value.y, value.z};
    SerializeFloats<3>(values, maximumDelta);
    value = Vector3f(values[0], values[1], values[2]);
}

// The four components are compared and sent one by one, and the result is not normalised here.
void BitstreamPacker::Serialize(Quaternionf& value, float maximumDelta)
{
    float values[] = {value.x, value.y, value.z, value.w};
    SerializeFloats<4>(values, maximumDelta);
    value = Quaternionf(values[0], values[1], values[2], values[3]);
}

// The result covers everything this packer has written so far, so it is also true when an earlier
// value was sent through the same packer.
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

// The order must match PackTransform. Starting from the current values means a component that
// cannot be read keeps what the transform has now, whereas one marked unchanged in delta form
// takes the value from the previous record. The allowed errors have no effect when reading.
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
