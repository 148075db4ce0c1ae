// Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h
// `StreamedBinaryWrite<false>`: writes an object's fields in the streamed binary layout, in native
// (little-endian) byte order, through a CachedWriter. Layout rules:
//   - each field follows the previous one directly; only Align pads (zero bytes up to the next
//     multiple of 4 of the store position);
//   - primitives are their raw bytes (bool one byte, 0 or 1);
//   - strings and byte vectors: SInt32 count, the bytes, Align;
//   - other containers: SInt32 count, then each element by its own rules; maps as "pair"s in key order;
//   - references: two SInt32. With kReadWriteFromSerializedFile the pair is file-local (file index,
//     local identifier, from InstanceIDToLocalSerializedObjectIdentifier); otherwise the instance ID
//     and 0.
// The writer reports nothing itself; a failing store makes the writer's CompleteWriting false.
//
// Usage: StreamedBinaryWrite<false> stream; stream.Init(options, kNoBuildTargetPlatform);
//        stream.GetCachedWriter().InitWrite(store); object.VirtualRedirectTransfer(stream);
//        stream.GetCachedWriter().CompleteWriting();
#pragma once
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/SerializeTraits.h"

// StreamedBinaryWrite<true> (byte swapping) is declared only: nothing in this system writes swapped.
template <> class StreamedBinaryWrite<false> : public TransferBase
{
public:
    StreamedBinaryWrite() = default;
    StreamedBinaryWrite(const StreamedBinaryWrite&) = delete;
    StreamedBinaryWrite& operator=(const StreamedBinaryWrite&) = delete;

    void Init(UInt32 options, SInt32 targetPlatform)
    {
        m_Options = options;
        m_TargetPlatform = targetPlatform;
    }
    CachedWriter& GetCachedWriter() { return m_Cache; }
    SInt32 GetBuildTargetPlatform() const { return m_TargetPlatform; }

    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = 0);
    template <class T> void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = 0);
    template <class T> void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = 0);
    template <class Reference> void TransferPPtr(Reference& reference);
    template <class T> void TransferBasicData(T& data) { m_Cache.Write(data); }

    // The SInt32 count of a blob; its bytes follow through TransferTypelessData.
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = 0);
    // The blob's bytes (zeros when `data` is null), then Align (always, even for 0 bytes).
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = 0);

    void Align() { m_Cache.Align4Write(); }

private:
    CachedWriter m_Cache;
    SInt32 m_TargetPlatform = kNoBuildTargetPlatform;
};

template <class T> void StreamedBinaryWrite<false>::Transfer(T& data, const char*, TransferMetaFlags)
{
    SerializeTraits<T>::Transfer(data, *this);
}

template <class T>
void StreamedBinaryWrite<false>::TransferWithTypeString(T& data, const char* name, const char*,
                                                        TransferMetaFlags metaFlags)
{
    Transfer(data, name, metaFlags);
}

template <class T> void StreamedBinaryWrite<false>::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    SInt32 count = static_cast<SInt32>(data.size());
    m_Cache.Write(count);
    if constexpr (kTransferAsRawBytes<T>)
    {
        if (count > 0)
            m_Cache.Write(data.data(), data.size() * sizeof(typename T::value_type));
    }
    else
    {
        typedef typename T::value_type Element;
        // Set elements are const in the container; writing does not change them.
        for (auto& element : data)
            Transfer(const_cast<Element&>(element), "data");
    }
}

template <class T> void StreamedBinaryWrite<false>::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    SInt32 count = static_cast<SInt32>(data.size());
    m_Cache.Write(count);
    for (auto& entry : data)
        Transfer(entry, "data");
}

template <class Reference> void StreamedBinaryWrite<false>::TransferPPtr(Reference& reference)
{
    if (IsReadingOrWritingSerializedFile())
    {
        LocalSerializedObjectIdentifier identifier;
        InstanceIDToLocalSerializedObjectIdentifier(reference.GetInstanceID(), identifier);
        m_Cache.Write(identifier.localSerializedFileIndex);
        m_Cache.Write(identifier.localIdentifierInFile);
    }
    else
    {
        const SInt32 instanceID = reference.GetInstanceID();
        const SInt32 unused = 0;
        m_Cache.Write(instanceID);
        m_Cache.Write(unused);
    }
}

inline void StreamedBinaryWrite<false>::TransferTypeless(unsigned* byteSize, const char*, TransferMetaFlags)
{
    SInt32 count = static_cast<SInt32>(*byteSize);
    m_Cache.Write(count);
}

inline void StreamedBinaryWrite<false>::TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags)
{
    if (data != nullptr)
        m_Cache.Write(data, byteSize);
    else
    {
        // The count is in the stream already: keep the layout whole with zero bytes.
        const UInt8 zero = 0;
        for (unsigned i = 0; i < byteSize; ++i)
            m_Cache.Write(zero);
    }
    Align();
}
