// Shader property names interned as integers, so every later lookup is an integer comparison.
//
// Index values: -1 not initialised; 0 to 0x3FFFFFFF user properties, handed out in order of first
// use from 0; built-in parameters carry their kind in the top two bits (0x40000000 | i vector,
// 0x80000000 | i matrix, 0xC0000000 | i texture environment; numbers from
// Runtime/GfxDevice/BuiltinShaderParams.h). Names are case-sensitive. Indices are never reused.
// Main thread only: the name table is not locked.
#pragma once

namespace Vorlex
{
enum
{
    kBuiltinKindMask = (int)0xC0000000,
    kBuiltinVectorKind = 0x40000000,
    kBuiltinMatrixKind = (int)0x80000000,
    kBuiltinTexEnvKind = (int)0xC0000000,
    kBuiltinNumberMask = 0x3FFFFFFF
};

struct FastPropertyName
{
    int index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(int i) : index(i) {}
    explicit FastPropertyName(const char* name) { Init(name); }

    // Looks the name up, entering it when new (see the index ranges above).
    void Init(const char* name);
    // The text; "<noninit>" for -1 and for a user index the table does not hold.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (index & kBuiltinKindMask) != 0; }
    bool IsBuiltinVector() const { return (index & kBuiltinKindMask) == kBuiltinVectorKind; }
    bool IsBuiltinMatrix() const { return (index & kBuiltinKindMask) == kBuiltinMatrixKind; }
    bool IsBuiltinTexEnv() const { return index != -1 && (index & kBuiltinKindMask) == kBuiltinTexEnvKind; }
    // The number of a built-in name (kind bits cleared).
    int BuiltinIndex() const { return index & kBuiltinNumberMask; }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }
};

// Frees the name table (once, at engine clean-up). The free index is not reset.
void CleanupFastPropertyNames();
// The next user index (0 at start).
extern int gFastPropertyFreeIndex;
} // namespace Vorlex
