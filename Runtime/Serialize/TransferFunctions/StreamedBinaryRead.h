// Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h
// `StreamedBinaryRead<false>`: reads the streamed binary layout (see StreamedBinaryWrite.h) back into an
// object's fields, in native byte order, through a CachedReader that bounds every read to the object's
// byte range.
//
// Counts read from the stream are checked against the bytes left before anything is reserved for them:
// a count that cannot fit (or is negative) is an out-of-bounds read. The cached reader then logs its
// corruption message, sets its sticky flag and yields zeros from there on; the container is left empty.
// Containers of basic elements are resized once and filled with one run of bytes; containers of other
// elements grow one element at a time and stop at the first out-of-bounds read. Callers tell a whole
// object from a cut one by `GetCachedReader().IsOutOfBounds()` after the transfer.
//
// Resource images: when the reader has an active image selected, the next container read holds UInt32
// "ri_size" (element count) and UInt32 "ri_offset" instead of inline elements; the elements' raw bytes
// are copied from the image and the selection is cleared.
//
// Usage: StreamedBinaryRead<false> stream; stream.Init(options);
//        stream.GetCachedReader().InitRead(store, start, size); object.VirtualRedirectTransfer(stream);
//        stream.GetCachedReader().End();
#pragma once
#include "Runtime/Serialize/CacheWrap.h"
#include "Runtime/Serialize/ReferenceClassCheck.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstring>
#include <limits>

// StreamedBinaryRead<true> (byte swapping) is declared only: no swapping reader exists in this system,
// and every class's redirect for it is empty.
template <> class StreamedBinaryRead<false> : public TransferBase
{
public:
    StreamedBinaryRead() = default;
    StreamedBinaryRead(const StreamedBinaryRead&) = delete;
    StreamedBinaryRead& operator=(const StreamedBinaryRead&) = delete;

    void Init(UInt32 options) { m_Options = options; }
    CachedReader& GetCachedReader() { return m_Cache; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = 0);
    template <class T> void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = 0);
    template <class T> void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = 0);
    template <class Reference> void TransferPPtr(Reference& reference);
    template <class T> void TransferBasicData(T& data) { m_Cache.Read(data); }

    // Reads the SInt32 count of a blob; a count that cannot fit in the bytes left reads as 0 (after the
    // out-of-bounds report), so the caller never allocates for it.
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = 0);
    // Reads the blob's bytes into `data` (skips them when `data` is null), then aligns. A count of 0
    // reads nothing and does not align.
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags metaFlags = 0);

    // `count` raw bytes.
    void ReadDirect(void* buffer, int count)
    {
        if (count > 0)
            m_Cache.Read(buffer, static_cast<size_t>(count));
    }
    void Align() { m_Cache.Align4Read(); }

private:
    // The resource-image form of a container read; true when it applied (the selection is cleared).
    template <class T> bool ReadFromResourceImage(T& data);

    CachedReader m_Cache;
};

template <class T> void StreamedBinaryRead<false>::Transfer(T& data, const char*, TransferMetaFlags)
{
    SerializeTraits<T>::Transfer(data, *this);
}

template <class T>
void StreamedBinaryRead<false>::TransferWithTypeString(T& data, const char* name, const char*,
                                                       TransferMetaFlags metaFlags)
{
    Transfer(data, name, metaFlags);
}

template <class T> bool StreamedBinaryRead<false>::ReadFromResourceImage(T& data)
{
    typedef typename T::value_type Element;
    if (m_Cache.GetActiveResourceImage() == nullptr)
        return false;
    UInt32 count = 0;
    UInt32 offset = 0;
    m_Cache.Read(count);
    m_Cache.Read(offset);
    data.clear();
    if constexpr (IsContiguousContainer<T>::value && std::is_trivially_copyable_v<Element>)
    {
        const uint64_t byteCount = static_cast<uint64_t>(count) * sizeof(Element);
        if (count > 0 && !m_Cache.IsOutOfBounds())
        {
            // A run too long for 32 bits can lie in no image: asking for the longest one reports it.
            const UInt32 fetchSize = byteCount <= std::numeric_limits<UInt32>::max()
                                         ? static_cast<UInt32>(byteCount)
                                         : std::numeric_limits<UInt32>::max();
            const uint8_t* bytes = m_Cache.FetchResourceImageData(offset, fetchSize);
            if (bytes != nullptr && fetchSize == byteCount)
            {
                data.resize(count);
                std::memcpy(static_cast<void*>(data.data()), bytes, static_cast<size_t>(byteCount));
            }
        }
    }
    m_Cache.ClearActiveResourceImage();
    return true;
}

template <class T> void StreamedBinaryRead<false>::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    typedef typename T::value_type Element;
    if (ReadFromResourceImage(data))
        return;

    SInt32 count = 0;
    m_Cache.Read(count);
    data.clear();
    if (!m_Cache.CheckCount(count, SerializeTraits<Element>::kMinStreamSize))
        return;

    if constexpr (kTransferAsRawBytes<T>)
    {
        data.resize(static_cast<size_t>(count));
        if (count > 0)
            m_Cache.Read(&data[0], static_cast<size_t>(count) * sizeof(Element));
    }
    else if constexpr (IsContiguousContainer<T>::value)
    {
        for (SInt32 i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
            Transfer(AppendDefaultElement(data), "data");
    }
    else
    {
        // Ordered sets: each element is read whole, then inserted.
        for (SInt32 i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            Element element{};
            Transfer(element, "data");
            data.insert(data.end(), std::move(element));
        }
    }
}

template <class T> void StreamedBinaryRead<false>::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    typedef std::pair<typename T::key_type, typename T::mapped_type> Entry;
    SInt32 count = 0;
    m_Cache.Read(count);
    data.clear();
    if (!m_Cache.CheckCount(count, SerializeTraits<Entry>::kMinStreamSize))
        return;
    for (SInt32 i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
    {
        Entry entry{};
        Transfer(entry, "data");
        data.insert(data.end(), std::move(entry));
    }
}

template <class Reference> void StreamedBinaryRead<false>::TransferPPtr(Reference& reference)
{
    LocalSerializedObjectIdentifier identifier;
    m_Cache.Read(identifier.localSerializedFileIndex);
    m_Cache.Read(identifier.localIdentifierInFile);
    if (IsReadingOrWritingSerializedFile())
    {
        SInt32 instanceID = 0;
        LocalSerializedObjectIdentifierToInstanceID(identifier, instanceID);
        // A target of the wrong class reads as null (see ReferenceClassCheck.h).
        reference.SetInstanceID(CheckReferenceClass<Reference>(instanceID));
    }
    else
        reference.SetInstanceID(identifier.localSerializedFileIndex);
}

inline void StreamedBinaryRead<false>::TransferTypeless(unsigned* byteSize, const char*, TransferMetaFlags)
{
    SInt32 count = 0;
    m_Cache.Read(count);
    *byteSize = m_Cache.CheckCount(count, 1) ? static_cast<unsigned>(count) : 0u;
}

inline void StreamedBinaryRead<false>::TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags)
{
    if (byteSize == 0)
        return;
    if (data != nullptr)
        m_Cache.Read(data, byteSize);
    else
        m_Cache.Skip(byteSize);
    Align();
}
