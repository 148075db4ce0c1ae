// Runtime/Mono/ManagedAssemblyTables.h
// The metadata table schema of an assembly file (ECMA-335 II.22): the tables in number order, the
// coded index kinds and the columns of each table, for the metadata checks (ManagedAssemblyFile.cpp).
#pragma once
#include <cstdint>

namespace ManagedAssembly
{
// In table-number order, 0x00 to 0x2C.
enum TableID : uint8_t
{
    kModule,
    kTypeRef,
    kTypeDef,
    kFieldPtr,
    kField,
    kMethodPtr,
    kMethodDef,
    kParamPtr,
    kParam,
    kInterfaceImpl,
    kMemberRef,
    kConstant,
    kCustomAttribute,
    kFieldMarshal,
    kDeclSecurity,
    kClassLayout,
    kFieldLayout,
    kStandAloneSig,
    kEventMap,
    kEventPtr,
    kEvent,
    kPropertyMap,
    kPropertyPtr,
    kProperty,
    kMethodSemantics,
    kMethodImpl,
    kModuleRef,
    kTypeSpec,
    kImplMap,
    kFieldRVA,
    kEncLog,
    kEncMap,
    kAssembly,
    kAssemblyProcessor,
    kAssemblyOS,
    kAssemblyRef,
    kAssemblyRefProcessor,
    kAssemblyRefOS,
    kFile,
    kExportedType,
    kManifestResource,
    kNestedClass,
    kGenericParam,
    kMethodSpec,
    kGenericParamConstraint,
    kTableCount
};

enum CodedKindID : uint8_t
{
    kTypeDefOrRef,
    kHasConstant,
    kHasCustomAttribute,
    kHasFieldMarshal,
    kHasDeclSecurity,
    kMemberRefParent,
    kHasSemantics,
    kMethodDefOrRef,
    kMemberForwarded,
    kImplementation,
    kCustomAttributeType,
    kResolutionScope,
    kTypeOrMethodDef,
    kCodedKindCount
};

constexpr uint8_t kNoTable = 0xFF; // a tag no table uses

struct CodedKind
{
    uint8_t tagBits;
    uint8_t tagCount;
    uint8_t tables[22];
};

extern const CodedKind kCodedKinds[kCodedKindCount];

enum ColumnKind : uint8_t
{
    kU16,
    kU32,
    kString,
    kGuid,
    kBlob,
    kIndex,     // a row of `target`, or 0
    kListIndex, // the first row of a run in `target`: up to one past its last row
    kCoded      // a coded index of kind `target`
};

struct Column
{
    ColumnKind kind;
    uint8_t target = 0;
};

struct TableSchema
{
    uint8_t columnCount;
    Column columns[9];
};

// Columns in file order (a Constant's type byte and its padding byte read as one 16-bit column).
extern const TableSchema kTables[kTableCount];
} // namespace ManagedAssembly
