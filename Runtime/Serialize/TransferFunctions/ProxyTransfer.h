// Runtime/Serialize/TransferFunctions/ProxyTransfer.h
// `ProxyTransfer`: runs a Transfer template to record one TypeTree node per field visited, instead of
// moving bytes.
//
// Node rules (BeginTransfer / EndTransfer):
//   - the first node opened is the tree's root; later ones are appended to the current node's children;
//   - a child's meta flags are its own OR its father's, without ChildAlignsFlag;
//   - indices count nodes in visiting order from 0, except that with the option
//     kTransferExcludeFlaggedNodesFromIndex a node flagged kExcludeFromIndexFlag gets -1;
//   - byte offset and direct pointer locate the field inside the object (given at construction); nodes
//     inside containers and references describe no storage of the object (offset -1, pointer null);
//   - a closed node adds its byte size to its father's (-1, variable, wins) and passes ChildAlignsFlag up;
//   - Align flags the current node's last child with AlignAfterFlag and the node with ChildAlignsFlag.
// Containers record a field node ("vector", "string", "map", ...) holding an "Array" node (is array 1)
// with "size" (SInt32) and one "data" element.
#pragma once
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"

class ProxyTransfer : public TransferBase
{
public:
    // `objectBase` and `objectSize` locate the object for byte offsets (null / 0: no offsets).
    ProxyTransfer(TypeTree& tree, UInt32 options, void* objectBase, int objectSize);
    ProxyTransfer(const ProxyTransfer&) = delete;
    ProxyTransfer& operator=(const ProxyTransfer&) = delete;

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }

    template <class T> void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = 0)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = 0)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template <class T> void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = 0);
    template <class T> void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = 0);
    template <class Reference> void TransferPPtr(Reference& reference);
    template <class T> void TransferBasicData(T&) { m_Current->m_ByteSize = static_cast<SInt32>(sizeof(T)); }

    // An array node of type "TypelessData" with its "size" and one "data" (UInt8) child, then Align.
    void TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags metaFlags = 0);
    // Records nothing.
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = 0) {}

    void Align();
    // The current node's version.
    void SetVersion(int version);
    // Adds meta flags to the current node (the value types' own node flag).
    void AddMetaFlag(TransferMetaFlags flags);

    // Opens a node; `address` is the field's storage or null.
    void BeginTransfer(const char* name, const char* typeName, void* address, TransferMetaFlags metaFlags);
    void EndTransfer();
    // BeginTransfer without an address, marked as array, followed by its SInt32 "size" child.
    void BeginArrayTransfer(const char* name, const char* typeName, SInt32& size,
                            TransferMetaFlags metaFlags);
    // Byte size -1, then EndTransfer.
    void EndArrayTransfer();

private:
    // Visits one default element of a container under the name "data".
    template <class Element> void TransferElement()
    {
        Element element{};
        Transfer(element, "data");
    }

    TypeTree& m_TypeTree;
    TypeTree* m_Current = nullptr;
    char* m_ObjectBase;
    int m_ObjectSize;
    int m_NextIndex = 0;
    // Above 0 while nodes are opened that describe no storage of the object (containers, references).
    int m_NoStorageDepth = 0;
};

template <class T> void ProxyTransfer::TransferSTLStyleArray(T&, TransferMetaFlags metaFlags)
{
    SInt32 size = 0;
    BeginArrayTransfer("Array", "Array", size, metaFlags);
    TransferElement<typename T::value_type>();
    EndArrayTransfer();
}

template <class T> void ProxyTransfer::TransferSTLStyleMap(T&, TransferMetaFlags metaFlags)
{
    SInt32 size = 0;
    BeginArrayTransfer("Array", "Array", size, metaFlags);
    TransferElement<std::pair<typename T::key_type, typename T::mapped_type>>();
    EndArrayTransfer();
}

template <class Reference> void ProxyTransfer::TransferPPtr(Reference&)
{
    SInt32 fileID = 0;
    SInt32 pathID = 0;
    ++m_NoStorageDepth;
    TransferWithTypeString(fileID, "m_FileID", "SInt32", kHintBit0);
    TransferWithTypeString(pathID, "m_PathID", "SInt32", kHintBit0);
    --m_NoStorageDepth;
}
