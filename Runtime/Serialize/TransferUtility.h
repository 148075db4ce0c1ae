// Runtime/Serialize/TransferUtility.h
// Utilities over an object's transfer function:
//   - type trees of live objects (ProxyTransfer) and finding a field's node by its dotted name path;
//   - the references of an object (RemapPPtrTransfer): collecting what it owns, rewriting them through a
//     remap table after a copy;
//   - copying an object through a byte vector (StreamedBinaryWrite / StreamedBinaryRead, references as
//     instance IDs).
#pragma once
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

#include <set>
#include <utility>
#include <vector>

class Object;

// Old instance ID -> new instance ID, sorted by key (searched by binary search).
typedef std::vector<std::pair<SInt32, SInt32>> InstanceIDRemapTable;

// Options of RemapFunctorVectorMap / RemapPPtrs.
enum RemapOptions : UInt32
{
    // A reference not in the table whose object comes from no file becomes null.
    kRemapNullIfNotFromFile = 0x1,
    // References flagged ClearOnCloneFlag become null.
    kRemapClearOnClone = 0x4
};

// Collects into a set the object reached through each strong reference (flags holding
// StrongReferenceFlag), recursing into every object met for the first time. Resolving a reference may
// load its object from its file; a reference that resolves to nothing is left alone.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<SInt32>* ids) : m_IDs(ids) {}
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags = 0) override;

private:
    std::set<SInt32>* m_IDs;
};

// Rewrites a reference through the table, in this order: ClearOnCloneFlag with kRemapClearOnClone ->
// 0; KeepReferenceFlag -> unchanged; in the table -> its new ID; NullIfNotRemappedFlag -> 0;
// kRemapNullIfNotFromFile and the object has no file -> 0; otherwise unchanged.
class RemapFunctorVectorMap : public GenerateIDFunctor
{
public:
    RemapFunctorVectorMap(const InstanceIDRemapTable* table, UInt32 options)
        : m_Table(table), m_Options(options)
    {
    }
    SInt32 GenerateInstanceID(SInt32 oldInstanceID, TransferMetaFlags metaFlags = 0) override;

private:
    const InstanceIDRemapTable* m_Table;
    UInt32 m_Options;
};

// Adds the object's own ID, then, depth-first in field order, the IDs of every object reachable from it
// through strong references. Terminates on cycles.
void CollectPPtrs(Object& object, std::set<SInt32>& ids);
// Rewrites every reference of the object through the table (RemapFunctorVectorMap with `options`).
void RemapPPtrs(Object& object, const InstanceIDRemapTable& table, UInt32 options);

// Replaces `bytes` by the object's streamed fields (references as instance IDs unless `options` say
// otherwise). A failed or inconsistent write logs "Error while writing serialized data.".
void WriteObjectToVector(Object& object, std::vector<UInt8>& bytes, UInt32 options = 0);
// Reads the object's fields from `bytes`. Reading past the end logs "Error while reading serialized
// data." (the object keeps what was read); reading fewer bytes than there are is not an error.
void ReadObjectFromVector(Object& object, const std::vector<UInt8>& bytes, UInt32 options = 0);
// Copies every serialized field of `source` into `destination` (callers pass two objects of one class),
// then runs the destination's ClearPropertiesForCopySerialized and AwakeFromLoad(4). References keep
// pointing at the source's targets.
void CopySerialized(Object& source, Object& destination);

// Replaces `tree` by the type tree of `object`: a root "Base" of the class's type name, one node per
// field. Byte offsets are measured from the object's address within its class's registered size.
// `options` are the transfer options (kTransferExcludeFlaggedNodesFromIndex is the one it reads).
void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 options = 0);

// The node of a '.'-separated path of field names below `tree` (the root's own name is not part of
// the path), or null. Names compare case-sensitively; the first matching child in order is taken. An
// empty component (a path ending with '.', or "..") matches no field.
const TypeTree* FindAttributeInTypeTree(const TypeTree& tree, const char* path);
TypeTree* FindAttributeInTypeTree(TypeTree& tree, const char* path);
