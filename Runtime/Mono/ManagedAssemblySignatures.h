// Runtime/Mono/ManagedAssemblySignatures.h
// The signature blobs of an assembly file (ECMA-335 II.23.2), read by their grammar to the last byte.
#pragma once
#include "Runtime/Mono/ManagedAssemblyImage.h"
#include "Runtime/Mono/ManagedAssemblyTables.h"

namespace ManagedAssembly
{
enum SignatureKind : uint8_t
{
    kFieldSignature,
    kMethodSignature,
    kMemberSignature,     // a field's or a method's
    kStandAloneSignature, // local variables or a method's (calli)
    kPropertySignature,
    kTypeSignature,
    kInstantiationSignature
};

// Whether `blob` is one signature of `kind`: false for any byte the grammar does not allow, a type
// token outside its table (`rows` holds each table's row count), nesting deeper than 64 or bytes left
// over.
bool IsSignature(ByteView blob, const uint32_t (&rows)[kTableCount], SignatureKind kind);
} // namespace ManagedAssembly
