/*
 * Puts an object's own field-visiting function to several uses by handing it different transfer
 * objects: one builds a type tree, one passes each reference to a functor, and a writer and reader
 * pair moves the fields through a byte vector. The two functors decide what happens to a
 * reference: the collector returns it unchanged and recurses into its object, while the remapper
 * returns the ID to store. Copying chains the writer and the reader with the same options, then
 * lets the destination finish its setup. Failures in the byte paths are logged and not returned.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 options)
{
    tree.Reset();
    const Object::RTTI* rtti = Object::ClassIDToRTTI(object.GetClassID());
    const int objectSize = rtti != nullptr ? rtti->size : 0;
    ProxyTransfer proxy(tree, options, &object, objectSize);
    object.VirtualRedirectTransfer(proxy);
}

const TypeTree* FindAttributeInTypeTree(const TypeTree& tree, const char* path)
{
    // Each pass resolves one component among the children of `node`. With "pos.x" the dot gives
    // length 3, the child "pos" becomes `node` and `path` moves on to "x"; no dot is left there,
    // so the child "x" is returned.
    if (path == nullptr)
        return nullptr;
    const TypeTree* node = &tree;
    for (;;)
    {
        const char* dot = std::strchr(path, '.');
        const size_t length = dot != nullptr ? static_cast<size_t>(dot - path) : std::strlen(path);
        if (length == 0)
            return nullptr;
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->m_Children)
        {
            // Comparing sizes first keeps memcmp inside the child's name and stops "pos" from
            // matching a child named "position".
            if (child.m_Name.size() == length && std::memcmp(child.m_Name.data(), path, length) == 0)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        if (dot == nullptr)
            return found;
        // The search never backs up: if two siblings share a name, only the first one's subtree is
        // searched.
        node = found;
        path = dot + 1;
    }
}

TypeTree* FindAttributeInTypeTree(TypeTree& tree, const char* path)
{
    return const_cast<TypeTree*>(FindAttributeInTypeTree(static_cast<const TypeTree&>(tree), path));
}

// ---- references ----------------------------------------------------------------------------------------

SInt32 IDCollectorFunctor::GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & StrongReferenceFlag) == 0)
        return oldInstanceID;
    Object* object = PPtrInstanceIDToObject(oldInstanceID);
    if (object == nullptr)
        return oldInstanceID;
    // The ID goes in before the recursion, so with A -> B -> A the second visit to A fails to
    // insert and stops there.
    if (!m_IDs->insert(oldInstanceID).second)
        return oldInstanceID;
    // Each object gets its own transfer, but all share this functor and its set. Call depth grows
    // with the length of the chain of strong references.
    RemapPPtrTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(this);
    object->VirtualRedirectTransfer(transfer);
    return oldInstanceID;
}

SInt32 RemapFunctorVectorMap::GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & ClearOnCloneFlag) != 0 && (m_Options & kRemapClearOnClone) != 0)
        return 0;
    if ((metaFlags & KeepReferenceFlag) != 0)
        return oldInstanceID;
    // Needs the table sorted by old ID. With entries (10, 110) and (20, 120), ID 20 yields 120,
    // while 15 also stops at the entry for 20, fails the equality test and counts as not in the
    // table.
    auto found =
        std::lower_bound(m_Table->begin(), m_Table->end(), oldInstanceID,
                         [](const std::pair<SInt32, SInt32>& entry, SInt32 id) { return entry.first < id; });
    if (found != m_Table->end() && found->first == oldInstanceID)
        return found->second;
    if ((metaFlags & NullIfNotRemappedFlag) != 0)
        return 0;
    if ((m_Options & kRemapNullIfNotFromFile) != 0)
    {
        PersistentManager* manager = GetPersistentManager();
        if (manager == nullptr || manager->GetPathName(oldInstanceID).empty())
            return 0;
    }
    return oldInstanceID;
}

void CollectPPtrs(Object& object, std::set<SInt32>& ids)
{
    IDCollectorFunctor collector(&ids);
    // The starting object is treated as a strongly referenced one, so it takes the same path as
    // the rest. If `ids` already holds its ID, nothing is collected.
    collector.GenerateInstanceID(object.GetInstanceID(), StrongReferenceFlag);
}

void RemapPPtrs(Object& object, const InstanceIDRemapTable& table, UInt32 options)
{
    RemapFunctorVectorMap functor(&table, options);
    RemapPPtrTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    object.VirtualRedirectTransfer(transfer);
}

// ---- copies through bytes ------------------------------------------------------------------------------

void WriteObjectToVector(Object& object, std::vector<UInt8>& bytes, UInt32 options)
{
    bytes.clear();
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(options, kNoBuildTargetPlatform);
    CachedWriter& writer = stream.GetCachedWriter();
    writer.InitWrite(store);
    object.VirtualRedirectTransfer(stream);
    const size_t position = writer.GetPosition();
    // CompleteWriting runs first in this test, so the vector's size is compared with the position
    // only after writing has been completed.
    if (!writer.CompleteWriting() || position != bytes.size())
        ErrorString("Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const std::vector<UInt8>& bytes, UInt32 options)
{
    // The store only reads: the vector is never changed through it.
    MemoryCacher store(const_cast<std::vector<UInt8>*>(&bytes), bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(options);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    object.VirtualRedirectTransfer(stream);
    const bool outOfBounds = reader.IsOutOfBounds();
    const size_t position = reader.End();
    if (outOfBounds || position > bytes.size())
        ErrorString("Error while reading serialized data.");
}

void CopySerialized(Object& source, Object& destination)
{
    std::vector<UInt8> bytes;
    // Both calls must pass the same options, because these decide whether a reference's two
    // integers are an instance ID and 0 or a file-local pair.
    WriteObjectToVector(source, bytes, 0);
    ReadObjectFromVector(destination, bytes, 0);
    destination.ClearPropertiesForCopySerialized();
    destination.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}
