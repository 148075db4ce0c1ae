// Runtime/Serialize/TypeTree.h
// `TypeTree`: the serialized layout of one object as a tree of nodes, one node per field its Transfer
// visits (built by ProxyTransfer, see TransferUtility.h's GenerateTypeTree). Type trees are not read
// from or written to files in this system; they find a live object's field by its dotted name path
// and give the field's address.
//
// Each node owns its children (in visiting order) and points at its father (null at the root). Copy
// construction copies every member and the whole subtree; assignment replaces the subtree and the
// descriptive members but keeps the target's father, byte offset and direct pointer. In a copy every
// father pointer points inside the copy.
#pragma once
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <list>
#include <string>

class TypeTree
{
public:
    typedef std::list<TypeTree> TypeTreeList;

    // A default node: no children, no father, empty names, byte size -1, index -1, not an array,
    // version 1, kNoTransferFlags, byte offset -1, no direct pointer.
    TypeTree() = default;
    TypeTree(const TypeTree& other);
    TypeTree& operator=(const TypeTree& other);

    // Makes this node a default node again (children freed), keeping nothing.
    void Reset();
    // Appends a default child whose father is this node.
    TypeTree& AddChild();

    TypeTreeList m_Children;
    TypeTree* m_Father = nullptr;
    // The type name ("SInt32", "Vector3f", "PPtr<Transform>", the class name at the root).
    std::string m_Type;
    // The field name ("Base" at the root, "Array", "size", "data" inside containers).
    std::string m_Name;
    // Bytes the field takes in the stream; -1 when variable.
    SInt32 m_ByteSize = -1;
    // Number in visiting order over the whole tree (root 0); -1 when excluded.
    SInt32 m_Index = -1;
    // 1 for the array node of a container.
    SInt32 m_IsArray = 0;
    SInt32 m_Version = 1;
    TransferMetaFlags m_MetaFlag = 0;
    // Offset of the field from the start of the object; -1 when it does not lie inside the object.
    SInt32 m_ByteOffset = -1;
    // The field's address in memory; null when there is none (nodes inside containers).
    void* m_DirectPtr = nullptr;

private:
    // Copies `other`'s children and points their fathers at this node.
    void CopyChildren(const TypeTree& other);
};
