// Tools/DataBuilder/BuiltinResourceTable.h
// The objects of the built-in resource file ("quelt default resources") by name and class, with the
// fixed file IDs under which the player's built-in resource manager looks them up. The builder reads
// the player's own table, so the two can never disagree.
#pragma once
#include "Runtime/Misc/BuiltinResourceManager.h"

#include <cstddef>
#include <string>

// The rows in the player's registration order.
const BuiltinResourceRow* GetBuiltinResourceRows(size_t& count);
// The row of (name, class name) compared byte-wise, or null.
const BuiltinResourceRow* FindBuiltinResource(const std::string& name, const std::string& className);
