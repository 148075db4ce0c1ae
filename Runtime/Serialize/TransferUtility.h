// Runtime/Serialize/TransferUtility.h
// Type trees of live objects: building one through the object's ProxyTransfer redirect, and finding
// a field's node by its dotted name path.
#pragma once
#include "Runtime/Serialize/TypeTree.h"

class Object;

// Replaces `tree` by the type tree of `object`: a root "Base" of the class's type name, one node per
// field. Byte offsets are measured from the object's address within its class's registered size.
// `options` are the transfer options (kTransferExcludeFlaggedNodesFromIndex is the one it reads).
void GenerateTypeTree(Object& object, TypeTree& tree, UInt32 options = 0);

// The node of a '.'-separated path of field names below `tree` (the root's own name is not part of
// the path), or null. Names compare case-sensitively; the first matching child in order is taken. An
// empty component (a path ending with '.', or "..") matches no field.
const TypeTree* FindAttributeInTypeTree(const TypeTree& tree, const char* path);
TypeTree* FindAttributeInTypeTree(TypeTree& tree, const char* path);
