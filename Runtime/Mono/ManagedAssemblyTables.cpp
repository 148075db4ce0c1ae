/*
 * Holds the metadata schema as constant data: which tables each coded index kind can point to, and
 * which columns a row of each table has. The two arrays are linked: a coded column in kTables
 * carries in `target` the index of its entry in kCodedKinds, which tells how to split the value
 * into a tag and a row. Both are indexed directly by their enum, so an entry's position is its
 * meaning and has to follow the order in the header. The schema names column kinds, not byte
 * widths.
 */
#include "Runtime/Mono/ManagedAssemblyTables.h"

namespace ManagedAssembly
{
// An entry is the tag width in bits, the number of tags, then the table for each tag in tag order.
// A kTypeDefOrRef value of 0x0D has tag 1 in its low 2 bits and row 3 above them: TypeRef row 3.
// Unlisted places are filled with 0, which is kModule, so a tag has to be compared with tagCount
// before it is looked up; 2 bits can carry tag 3 where tagCount is 3. The kNoTable tags lie within
// tagCount and need a test of their own.
const CodedKind kCodedKinds[kCodedKindCount] = {
    {2, 3, {kTypeDef, kTypeRef, kTypeSpec}},
    {2, 3, {kField, kParam, kProperty}},
    {5, 22, {kMethodDef,        kField,        kTypeRef,
             kTypeDef,          kParam,        kInterfaceImpl,
             kMemberRef,        kModule,       kDeclSecurity,
             kProperty,         kEvent,        kStandAloneSig,
             kModuleRef,        kTypeSpec,     kAssembly,
             kAssemblyRef,      kFile,         kExportedType,
             kManifestResource, kGenericParam, kGenericParamConstraint,
             kMethodSpec}},
    {1, 2, {kField, kParam}},
    {2, 3, {kTypeDef, kMethodDef, kAssembly}},
    {3, 5, {kTypeDef, kTypeRef, kModuleRef, kMethodDef, kTypeSpec}},
    {1, 2, {kEvent, kProperty}},
    {1, 2, {kMethodDef, kMemberRef}},
    {1, 2, {kField, kMethodDef}},
    {2, 3, {kFile, kAssemblyRef, kExportedType}},
    {3, 5, {kNoTable, kNoTable, kMethodDef, kMemberRef, kNoTable}},
    {2, 4, {kModule, kModuleRef, kAssemblyRef, kTypeRef}},
    {1, 2, {kTypeDef, kMethodDef}},
};

namespace
{
// `target` keeps its default 0 in these five columns and carries no meaning there.
constexpr Column U16{kU16};
constexpr Column U32{kU32};
constexpr Column Str{kString};
constexpr Column Guid{kGuid};
constexpr Column Blob{kBlob};
constexpr Column Index(TableID table)
{
    return Column{kIndex, table};
}
// Holds only where a run starts: with 1 in one TypeDef row and 4 in the next, the first owns
// fields 1 to 3.
constexpr Column List(TableID table)
{
    return Column{kListIndex, table};
}
// Here `target` is a CodedKindID, not a TableID; both are stored in the same byte, so the column's
// kind has to be looked at first.
constexpr Column Coded(CodedKindID kind)
{
    return Column{kCoded, kind};
}
} // namespace

// columnCount has to match the list after it: places left over are zero-filled and would read as
// kU16 columns, while too small a count would cut the row short.
const TableSchema kTables[kTableCount] = {
    {5, {U16, Str, Guid, Guid, Guid}},                                          // Module
    {3, {Coded(kResolutionScope), Str, Str}},                                   // TypeRef
    {6, {U32, Str, Str, Coded(kTypeDefOrRef), List(kField), List(kMethodDef)}}, // TypeDef
    {1, {Index(kField)}},                                                       // FieldPtr
    {3, {U16, Str, Blob}},                                                      // Field
    {1, {Index(kMethodDef)}},                                                   // MethodPtr
    {6, {U32, U16, U16, Str, Blob, List(kParam)}},                              // MethodDef
    {1, {Index(kParam)}},                                                       // ParamPtr
    {3, {U16, U16, Str}},                                                       // Param
    {2, {Index(kTypeDef), Coded(kTypeDefOrRef)}},                               // InterfaceImpl
    {3, {Coded(kMemberRefParent), Str, Blob}},                                  // MemberRef
    {3, {U16, Coded(kHasConstant), Blob}},                                      // Constant
    {3, {Coded(kHasCustomAttribute), Coded(kCustomAttributeType), Blob}},       // CustomAttribute
    {2, {Coded(kHasFieldMarshal), Blob}},                                       // FieldMarshal
    {3, {U16, Coded(kHasDeclSecurity), Blob}},                                  // DeclSecurity
    {3, {U16, U32, Index(kTypeDef)}},                                           // ClassLayout
    {2, {U32, Index(kField)}},                                                  // FieldLayout
    {1, {Blob}},                                                                // StandAloneSig
    {2, {Index(kTypeDef), List(kEvent)}},                                       // EventMap
    {1, {Index(kEvent)}},                                                       // EventPtr
    {3, {U16, Str, Coded(kTypeDefOrRef)}},                                      // Event
    {2, {Index(kTypeDef), List(kProperty)}},                                    // PropertyMap
    {1, {Index(kProperty)}},                                                    // PropertyPtr
    {3, {U16, Str, Blob}},                                                      // Property
    {3, {U16, Index(kMethodDef), Coded(kHasSemantics)}},                        // MethodSemantics
    {3, {Index(kTypeDef), Coded(kMethodDefOrRef), Coded(kMethodDefOrRef)}},     // MethodImpl
    {1, {Str}},                                                                 // ModuleRef
    {1, {Blob}},                                                                // TypeSpec
    {4, {U16, Coded(kMemberForwarded), Str, Index(kModuleRef)}},                // ImplMap
    {2, {U32, Index(kField)}},                                                  // FieldRVA
    {2, {U32, U32}},                                                            // EncLog
    {1, {U32}},                                                                 // EncMap
    {9, {U32, U16, U16, U16, U16, U32, Blob, Str, Str}},                        // Assembly
    {1, {U32}},                                                                 // AssemblyProcessor
    {3, {U32, U32, U32}},                                                       // AssemblyOS
    {9, {U16, U16, U16, U16, U32, Blob, Str, Str, Blob}},                       // AssemblyRef
    {2, {U32, Index(kAssemblyRef)}},                                            // AssemblyRefProcessor
    {4, {U32, U32, U32, Index(kAssemblyRef)}},                                  // AssemblyRefOS
    {3, {U32, Str, Blob}},                                                      // File
    {5, {U32, U32, Str, Str, Coded(kImplementation)}},                          // ExportedType
    {4, {U32, U32, Str, Coded(kImplementation)}},                               // ManifestResource
    {2, {Index(kTypeDef), Index(kTypeDef)}},                                    // NestedClass
    {4, {U16, U16, Coded(kTypeOrMethodDef), Str}},                              // GenericParam
    {2, {Coded(kMethodDefOrRef), Blob}},                                        // MethodSpec
    {2, {Index(kGenericParam), Coded(kTypeDefOrRef)}},                          // GenericParamConstraint
};
} // namespace ManagedAssembly
