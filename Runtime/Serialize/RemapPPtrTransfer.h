// Runtime/Serialize/RemapPPtrTransfer.h
// `RemapPPtrTransfer`: a transfer kind that moves no bytes and visits only references. Each reference's
// instance ID goes to a `GenerateIDFunctor` together with the meta flags in force (the reference's own
// flags OR those of every field enclosing it); with read-back on, the functor's answer replaces the ID.
// Collecting the objects an object owns (CollectPPtrs) and rewriting references after a copy
// (RemapPPtrs) are both built on it (TransferUtility.h).
//
// Flag scoping: a field declared with non-zero flags pushes them (OR the current top) around its whole
// visit; container elements are visited as "data" with kNoTransferFlags, so they see the container's flags.
// Primitives, strings, byte vectors, blobs and math values are skipped.
//
// The meta-flag stack lives on the heap rather than in the frame allocator: the frame allocator is
// main-thread-only, and a remap may run on the loading thread.
#pragma once
#include "Runtime/Serialize/SerializeTraits.h"

#include <utility>
#include <vector>

class GenerateIDFunctor
{
public:
    // The instance ID the reference should hold from now on (`metaFlags` are the flags in force).
    virtual SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags = 0) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class RemapPPtrTransfer : public TransferBase
{
public:
    RemapPPtrTransfer(UInt32 options, bool readPPtrs) : TransferBase(options), m_ReadPPtrs(readPPtrs)
    {
        m_MetaFlags.reserve(4);
        m_MetaFlags.push_back(0);
    }
    RemapPPtrTransfer(const RemapPPtrTransfer&) = delete;
    RemapPPtrTransfer& operator=(const RemapPPtrTransfer&) = delete;

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_GenerateIDFunctor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_GenerateIDFunctor; }

    // Neither reading nor writing: field code that acts on a read (resizing a blob, rebuilding caches)
    // leaves the object as it is.
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return true; }
    // Whether the functor's answers are stored into the references.
    bool IsReadingPPtr() const { return m_ReadPPtrs; }

    void PushMetaFlag(TransferMetaFlags flags)
    {
        m_MetaFlags.push_back(flags | m_MetaFlags.back());
        m_CurrentMetaFlags = m_MetaFlags.back();
    }
    void PopMetaFlag()
    {
        // The initial entry stays: an unbalanced pop is a fault of the caller, never of the data.
        if (m_MetaFlags.size() > 1)
            m_MetaFlags.pop_back();
        m_CurrentMetaFlags = m_MetaFlags.back();
    }
    TransferMetaFlags GetCurrentMetaFlags() const { return m_CurrentMetaFlags; }
    size_t GetMetaFlagDepth() const { return m_MetaFlags.size(); }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0);
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char*, TransferMetaFlags metaFlags = 0)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T> void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = 0);
    template <class T> void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = 0);
    template <class Reference> void TransferPPtr(Reference& reference);
    template <class T> void TransferBasicData(T&) {}

    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = 0) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = 0) {}
    void Align() {}

private:
    GenerateIDFunctor* m_GenerateIDFunctor = nullptr;
    std::vector<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_CurrentMetaFlags = 0;
    bool m_ReadPPtrs;
};

template <class T> void RemapPPtrTransfer::Transfer(T& data, const char*, TransferMetaFlags metaFlags)
{
    if constexpr (!SerializeTraits<T>::kIsBasicType)
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        if (metaFlags != 0)
            PopMetaFlag();
    }
}

template <class T> void RemapPPtrTransfer::TransferSTLStyleArray(T& data, TransferMetaFlags)
{
    typedef typename T::value_type Element;
    if constexpr (SerializeTraits<Element>::kIsBasicType)
        return;
    else if constexpr (IsContiguousContainer<T>::value)
    {
        for (Element& element : data)
            Transfer(element, "data");
    }
    else
    {
        // Set elements are keys: a rewritten element is re-inserted so the order stays valid.
        if (!m_ReadPPtrs)
        {
            for (const Element& element : data)
                Transfer(const_cast<Element&>(element), "data");
            return;
        }
        std::vector<Element> elements(data.begin(), data.end());
        for (Element& element : elements)
            Transfer(element, "data");
        data.clear();
        for (Element& element : elements)
            data.insert(data.end(), std::move(element));
    }
}

template <class T> void RemapPPtrTransfer::TransferSTLStyleMap(T& data, TransferMetaFlags)
{
    typedef std::pair<typename T::key_type, typename T::mapped_type> Entry;
    if (!m_ReadPPtrs)
    {
        for (auto& entry : data)
            Transfer(entry, "data");
        return;
    }
    // Keys may be references: the entries are rewritten apart from the map, then inserted again.
    std::vector<Entry> entries(data.begin(), data.end());
    for (Entry& entry : entries)
        Transfer(entry, "data");
    data.clear();
    for (Entry& entry : entries)
        data.insert(data.end(), std::move(entry));
}

template <class Reference> void RemapPPtrTransfer::TransferPPtr(Reference& reference)
{
    if (m_GenerateIDFunctor == nullptr)
        return;
    const SInt32 instanceID =
        m_GenerateIDFunctor->GenerateInstanceID(reference.GetInstanceID(), m_CurrentMetaFlags);
    if (m_ReadPPtrs)
        reference.SetInstanceID(instanceID);
}
