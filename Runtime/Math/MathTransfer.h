// Glue between the math value types and the transfer functions of the serialization layer.
// The math types cannot include the serialization headers (that area builds on this one), so
// their member `Transfer` templates reach the optional parts of a transfer object through
// these checks: a transfer kind that has no such operation simply skips it.
#pragma once
#include <cstdint>

namespace MathTransfer
{
// Meta flag that the vector, quaternion and colour types set on their own type-tree node.
constexpr uint32_t kValueTypeNodeFlag = 0x2000;

// Transfers one field with the given meta flags when the transfer kind takes them as an
// integer, else without (the only flag passed this way, 1, is a presentation hint).
template <class TransferFunction, class Value>
inline void Field(TransferFunction& transfer, Value& value, const char* name, int metaFlags)
{
    if constexpr (requires { transfer.Transfer(value, name, metaFlags); })
        transfer.Transfer(value, name, metaFlags);
    else
        transfer.Transfer(value, name);
}

// Records the type-tree version of the current node (only the type-tree builder has it).
template <class TransferFunction> inline void Version(TransferFunction& transfer, int version)
{
    if constexpr (requires { transfer.SetVersion(version); })
        transfer.SetVersion(version);
}

// Adds meta flags to the current node (only the type-tree builder records them).
template <class TransferFunction> inline void NodeFlags(TransferFunction& transfer, uint32_t flags)
{
    if constexpr (requires { transfer.AddMetaFlag(flags); })
        transfer.AddMetaFlag(flags);
}
} // namespace MathTransfer
