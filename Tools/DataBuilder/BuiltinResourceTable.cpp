/*
 * Reads the player's own built-in resource table for the builder, either whole with its row count
 * or as the first row matching both name and class.
 */
#include "Tools/DataBuilder/BuiltinResourceTable.h"

const BuiltinResourceRow* GetBuiltinResourceRows(size_t& count)
{
    count = static_cast<size_t>(kBuiltinResourceTableSize);
    return kBuiltinResourceTable;
}

const BuiltinResourceRow* FindBuiltinResource(const std::string& name, const std::string& className)
{
    for (int i = 0; i < kBuiltinResourceTableSize; ++i)
    {
        const BuiltinResourceRow& row = kBuiltinResourceTable[i];
        if (name == row.name && className == row.className)
            return &row;
    }
    return nullptr;
}
