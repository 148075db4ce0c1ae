#include "Runtime/Mono/ManagedAssemblyFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Index: bounded reads; the PE image and its sections; the metadata table schema; signatures; the
// metadata checks.

namespace
{
// ---- bounded little-endian reads --------------------------------------------------------------------

// Bytes whose reads past the end yield 0 and set a sticky failure.
class ByteView
{
public:
    ByteView() = default;
    ByteView(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}

    uint64_t Size() const { return m_Size; }
    const uint8_t* Data() const { return m_Data; }
    bool Has(uint64_t offset, uint64_t count) const { return offset <= m_Size && count <= m_Size - offset; }
    // The `count` bytes at `offset`; an empty view with the failure set when they are not all there.
    ByteView Part(uint64_t offset, uint64_t count) const
    {
        if (!Has(offset, count))
        {
            m_Failed = true;
            return Missing();
        }
        return ByteView(m_Data + offset, count);
    }
    // An empty view that counts as failed.
    static ByteView Missing()
    {
        ByteView view;
        view.m_Failed = true;
        return view;
    }
    uint32_t U8(uint64_t offset) const { return static_cast<uint32_t>(Read(offset, 1)); }
    uint32_t U16(uint64_t offset) const { return static_cast<uint32_t>(Read(offset, 2)); }
    uint32_t U32(uint64_t offset) const { return static_cast<uint32_t>(Read(offset, 4)); }
    uint64_t U64(uint64_t offset) const { return Read(offset, 8); }
    bool Failed() const { return m_Failed; }

private:
    uint64_t Read(uint64_t offset, unsigned count) const
    {
        if (!Has(offset, count))
        {
            m_Failed = true;
            return 0;
        }
        // The file is little-endian, as this machine is: a load of the bytes is the value.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
        switch (count)
        {
        case 1:
            return m_Data[offset];
        case 2:
        {
            uint16_t value;
            std::memcpy(&value, m_Data + offset, 2);
            return value;
        }
        case 4:
        {
            uint32_t value;
            std::memcpy(&value, m_Data + offset, 4);
            return value;
        }
        default:
        {
            uint64_t value;
            std::memcpy(&value, m_Data + offset, 8);
            return value;
        }
        }
    }

    const uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    mutable bool m_Failed = false;
};

// ---- the PE image -----------------------------------------------------------------------------------

struct Section
{
    uint32_t virtualAddress = 0;
    uint32_t rawSize = 0;
    uint32_t rawOffset = 0;
};

constexpr uint32_t kCliHeaderDirectory = 14;
constexpr uint32_t kCliHeaderSize = 72;
constexpr uint32_t kMetadataSignature = 0x424A5342; // "BSJB"

class PEImage
{
public:
    explicit PEImage(ByteView file) : m_File(file) {}

    bool Parse(std::string& problem)
    {
        if (m_File.Size() < 0x40 || m_File.U16(0) != 0x5A4D)
            return Fail(problem, "it is no PE image (no DOS header)");
        const uint64_t pe = m_File.U32(0x3C);
        if (!m_File.Has(pe, 24) || m_File.U32(pe) != 0x00004550)
            return Fail(problem, "its PE header lies outside the file or has no PE signature");
        const uint32_t sectionCount = m_File.U16(pe + 6);
        const uint32_t optionalSize = m_File.U16(pe + 20);
        const uint64_t optional = pe + 24;
        if (!m_File.Has(optional, optionalSize) || optionalSize < 2)
            return Fail(problem, "its optional PE header lies outside the file");
        const uint32_t magic = m_File.U16(optional);
        uint64_t directoryCountAt = 0;
        if (magic == 0x10B)
            directoryCountAt = 92;
        else if (magic == 0x20B)
            directoryCountAt = 108;
        else
            return Fail(problem, "its optional PE header has an unknown kind");
        const uint64_t directories = directoryCountAt + 4;
        if (optionalSize < directories + 8 * (kCliHeaderDirectory + 1) ||
            m_File.U32(optional + directoryCountAt) <= kCliHeaderDirectory)
            return Fail(problem, "it has no CLI header directory (it is no managed assembly)");
        const uint64_t cliDirectory = optional + directories + 8 * kCliHeaderDirectory;
        const uint32_t cliRva = m_File.U32(cliDirectory);
        const uint32_t cliSize = m_File.U32(cliDirectory + 4);

        const uint64_t sectionTable = optional + optionalSize;
        if (sectionCount == 0 || !m_File.Has(sectionTable, 40ull * sectionCount))
            return Fail(problem, "its section table lies outside the file");
        for (uint32_t i = 0; i < sectionCount; ++i)
        {
            const uint64_t at = sectionTable + 40ull * i;
            Section section;
            section.virtualAddress = m_File.U32(at + 12);
            section.rawSize = m_File.U32(at + 16);
            section.rawOffset = m_File.U32(at + 20);
            if (section.rawSize != 0 && !m_File.Has(section.rawOffset, section.rawSize))
                return Fail(problem, "a section's data lies outside the file (it is truncated)");
            m_Sections.push_back(section);
        }

        if (cliSize < kCliHeaderSize)
            return Fail(problem, "its CLI header is too small");
        m_Cli = MapPart(cliRva, kCliHeaderSize);
        if (m_Cli.Failed() || m_Cli.U32(0) < kCliHeaderSize)
            return Fail(problem, "its CLI header lies outside the file");
        m_Metadata = MapPart(m_Cli.U32(8), m_Cli.U32(12));
        if (m_Metadata.Failed() || m_Metadata.Size() == 0)
            return Fail(problem, "its metadata lies outside the file (it is truncated or damaged)");
        const uint32_t resourcesRva = m_Cli.U32(24);
        const uint32_t resourcesSize = m_Cli.U32(28);
        if (resourcesSize != 0)
        {
            m_Resources = MapPart(resourcesRva, resourcesSize);
            if (m_Resources.Failed())
                return Fail(problem, "its resources lie outside the file");
        }
        return true;
    }

    // The `count` bytes at `rva` when they lie inside one section's data; failed otherwise.
    ByteView MapPart(uint32_t rva, uint64_t count) const
    {
        for (const Section& section : m_Sections)
        {
            if (rva < section.virtualAddress)
                continue;
            const uint64_t into = rva - section.virtualAddress;
            if (into < section.rawSize && count <= section.rawSize - into)
                return m_File.Part(section.rawOffset + into, count);
        }
        return ByteView::Missing();
    }
    // Everything from `rva` to the end of its section's data; failed when `rva` lies in no section.
    ByteView MapToSectionEnd(uint32_t rva) const
    {
        for (const Section& section : m_Sections)
            if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize)
                return m_File.Part(section.rawOffset + (rva - section.virtualAddress),
                                   section.rawSize - (rva - section.virtualAddress));
        return ByteView::Missing();
    }

    ByteView Metadata() const { return m_Metadata; }
    ByteView Resources() const { return m_Resources; }

private:
    static bool Fail(std::string& problem, const char* why)
    {
        problem = why;
        return false;
    }

    ByteView m_File;
    std::vector<Section> m_Sections;
    ByteView m_Cli;
    ByteView m_Metadata;
    ByteView m_Resources;
};

// ---- the metadata table schema (ECMA-335 II.22) -----------------------------------------------------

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

constexpr Column U16{kU16};
constexpr Column U32{kU32};
constexpr Column Str{kString};
constexpr Column Guid{kGuid};
constexpr Column Blob{kBlob};
constexpr Column Index(TableID table)
{
    return Column{kIndex, table};
}
constexpr Column List(TableID table)
{
    return Column{kListIndex, table};
}
constexpr Column Coded(CodedKindID kind)
{
    return Column{kCoded, kind};
}

struct TableSchema
{
    uint8_t columnCount;
    Column columns[9];
};

// Columns in file order (a Constant's type byte and its padding byte read as one 16-bit column).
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

// ---- the metadata checks ----------------------------------------------------------------------------

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

// ---- signatures (ECMA-335 II.23.2) -------------------------------------------------------------------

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

// Reads one signature blob; any byte the grammar does not allow, a type token outside its table, nesting
// deeper than kMaxDepth or bytes left over fail it.
class SignatureReader
{
public:
    SignatureReader(ByteView blob, const uint32_t (&rows)[kTableCount]) : m_Blob(blob), m_Rows(rows) {}

    bool Read(SignatureKind kind)
    {
        bool read = false;
        switch (kind)
        {
        case kFieldSignature:
            read = Byte() == kFieldConvention && Field();
            break;
        case kMethodSignature:
            read = Method(Byte());
            break;
        case kMemberSignature:
        {
            const uint32_t first = Byte();
            read = first == kFieldConvention ? Field() : Method(first);
            break;
        }
        case kStandAloneSignature:
        {
            const uint32_t first = Byte();
            read = first == kLocalsConvention ? Locals() : Method(first);
            break;
        }
        case kPropertySignature:
            read = (Byte() & ~kHasThis) == kPropertyConvention && Property();
            break;
        case kTypeSignature:
            read = Type();
            break;
        case kInstantiationSignature:
            read = Byte() == kInstantiationConvention && TypeList();
            break;
        }
        return read && !m_Failed && m_At == m_Blob.Size();
    }

private:
    static constexpr unsigned kMaxDepth = 64;
    // Calling conventions and their flags.
    static constexpr uint32_t kFieldConvention = 0x06;
    static constexpr uint32_t kLocalsConvention = 0x07;
    static constexpr uint32_t kPropertyConvention = 0x08;
    static constexpr uint32_t kInstantiationConvention = 0x0A;
    static constexpr uint32_t kVarArgConvention = 0x05;
    static constexpr uint32_t kGeneric = 0x10;
    static constexpr uint32_t kHasThis = 0x20;
    static constexpr uint32_t kExplicitThis = 0x40;
    // Element types.
    enum : uint32_t
    {
        kVoid = 0x01,
        kStringElement = 0x0E,
        kPointer = 0x0F,
        kByReference = 0x10,
        kValueType = 0x11,
        kClass = 0x12,
        kTypeVariable = 0x13,
        kArray = 0x14,
        kGenericInstance = 0x15,
        kTypedReference = 0x16,
        kNativeInt = 0x18,
        kNativeUnsignedInt = 0x19,
        kFunctionPointer = 0x1B,
        kObject = 0x1C,
        kVector = 0x1D,
        kMethodTypeVariable = 0x1E,
        kRequiredModifier = 0x1F,
        kOptionalModifier = 0x20,
        kSentinel = 0x41,
        kPinned = 0x45
    };

    bool Fail()
    {
        m_Failed = true;
        return false;
    }
    uint32_t Peek() const { return m_At < m_Blob.Size() ? m_Blob.Data()[m_At] : 0; }
    uint32_t Byte()
    {
        if (m_At >= m_Blob.Size())
        {
            m_Failed = true;
            return 0;
        }
        return m_Blob.Data()[m_At++];
    }
    // A compressed unsigned integer (II.23.2); a signed one has the same byte forms.
    uint32_t Compressed()
    {
        const uint32_t first = Byte();
        if ((first & 0x80) == 0)
            return first;
        if ((first & 0xC0) == 0x80)
            return ((first & 0x3F) << 8) | Byte();
        if ((first & 0xE0) == 0xC0)
        {
            const uint32_t b1 = Byte();
            const uint32_t b2 = Byte();
            return ((first & 0x1F) << 24) | (b1 << 16) | (b2 << 8) | Byte();
        }
        m_Failed = true;
        return 0;
    }
    // A TypeDef, TypeRef or TypeSpec row.
    bool TypeToken()
    {
        static constexpr TableID kTokenTables[3] = {kTypeDef, kTypeRef, kTypeSpec};
        const uint32_t value = Compressed();
        const uint32_t tag = value & 0x3;
        const uint32_t row = value >> 2;
        return !m_Failed && tag < 3 && row != 0 && row <= m_Rows[kTokenTables[tag]] ? true : Fail();
    }
    bool Modifiers()
    {
        while (!m_Failed && (Peek() == kRequiredModifier || Peek() == kOptionalModifier))
        {
            Byte();
            TypeToken();
        }
        return !m_Failed;
    }
    bool Field() { return Modifiers() && Type(); }
    // A parameter or return type: modifiers, then a typed reference, a by-reference type or a type (or
    // void where `mayBeVoid`).
    bool Parameter(bool mayBeVoid)
    {
        Modifiers();
        if (Peek() == kTypedReference || (mayBeVoid && Peek() == kVoid))
        {
            Byte();
            return !m_Failed;
        }
        if (Peek() == kByReference)
            Byte();
        return Type();
    }
    // After the calling convention byte `convention`.
    bool Method(uint32_t convention)
    {
        if (m_Failed || (convention & 0x0F) > kVarArgConvention || (convention & 0x80) != 0 ||
            ((convention & kExplicitThis) && !(convention & kHasThis)))
            return Fail();
        if (convention & kGeneric)
            Compressed();
        const uint32_t count = Compressed();
        if (!Parameter(true))
            return false;
        bool sentinel = false;
        for (uint32_t i = 0; i < count && !m_Failed; ++i)
        {
            if (Peek() == kSentinel && !sentinel && (convention & 0x0F) == kVarArgConvention)
            {
                Byte();
                sentinel = true;
            }
            Parameter(false);
        }
        return !m_Failed;
    }
    bool Property()
    {
        const uint32_t count = Compressed();
        if (!Parameter(false)) // a property's type may be a by-reference one (ref returns)
            return false;
        for (uint32_t i = 0; i < count && !m_Failed; ++i)
            Parameter(false);
        return !m_Failed;
    }
    bool Locals()
    {
        const uint32_t count = Compressed();
        for (uint32_t i = 0; i < count && !m_Failed; ++i)
        {
            while (!m_Failed &&
                   (Peek() == kRequiredModifier || Peek() == kOptionalModifier || Peek() == kPinned))
                if (Byte() != kPinned)
                    TypeToken();
            if (Peek() == kTypedReference)
                Byte();
            else
            {
                if (Peek() == kByReference)
                    Byte();
                Type();
            }
        }
        return !m_Failed;
    }
    // A count of one or more, then that many types.
    bool TypeList()
    {
        const uint32_t count = Compressed();
        if (count == 0)
            return Fail();
        for (uint32_t i = 0; i < count && !m_Failed; ++i)
            Type();
        return !m_Failed;
    }
    bool Type()
    {
        if (m_Failed)
            return false;
        if (++m_Depth > kMaxDepth)
            return Fail();
        const uint32_t element = Byte();
        bool read = !m_Failed;
        if ((element >= 0x02 && element <= kStringElement) || element == kTypedReference ||
            element == kNativeInt || element == kNativeUnsignedInt || element == kObject)
            ;
        else if (element == kPointer)
        {
            Modifiers();
            if (Peek() == kVoid)
                Byte();
            else
                read = Type();
        }
        else if (element == kValueType || element == kClass)
            read = TypeToken();
        else if (element == kTypeVariable || element == kMethodTypeVariable)
            Compressed();
        else if (element == kArray)
        {
            read = Type();
            const uint32_t rank = Compressed();
            const uint32_t sizes = Compressed();
            if (rank == 0 || sizes > rank)
                return Fail();
            for (uint32_t i = 0; i < sizes && !m_Failed; ++i)
                Compressed();
            const uint32_t bounds = Compressed();
            if (bounds > rank)
                return Fail();
            for (uint32_t i = 0; i < bounds && !m_Failed; ++i)
                Compressed();
        }
        else if (element == kGenericInstance)
        {
            const uint32_t kind = Byte();
            read = (kind == kClass || kind == kValueType) ? TypeToken() && TypeList() : Fail();
        }
        else if (element == kFunctionPointer)
            read = Method(Byte());
        else if (element == kVector)
            read = Modifiers() && Type();
        else
            read = Fail();
        --m_Depth;
        return read && !m_Failed;
    }

    ByteView m_Blob;
    const uint32_t (&m_Rows)[kTableCount];
    uint64_t m_At = 0;
    unsigned m_Depth = 0;
    bool m_Failed = false;
};

class MetadataCheck
{
public:
    MetadataCheck(const PEImage& image, ManagedAssemblyInfo& info) : m_Image(image), m_Info(info) {}

    bool Run(std::string& problem)
    {
        return ReadStreams(problem) && ReadTableHeader(problem) && CheckRows(problem) &&
               CheckTypeReferenceScopes(problem) && CheckSignatures(problem) && CheckBodies(problem) &&
               ReadInfo(problem);
    }

private:
    bool Fail(std::string& problem, const std::string& why)
    {
        problem = why;
        return false;
    }

    bool ReadStreams(std::string& problem)
    {
        const ByteView metadata = m_Image.Metadata();
        if (metadata.U32(0) != kMetadataSignature)
            return Fail(problem, "its metadata has no metadata signature");
        const uint32_t versionLength = metadata.U32(12);
        if (versionLength > 255)
            return Fail(problem, "its metadata version text is too long");
        const uint64_t streamCountAt = 16ull + versionLength + 2;
        const uint32_t streamCount = metadata.U16(streamCountAt);
        uint64_t at = streamCountAt + 2;
        for (uint32_t i = 0; i < streamCount && !metadata.Failed(); ++i)
        {
            const uint32_t offset = metadata.U32(at);
            const uint32_t size = metadata.U32(at + 4);
            at += 8;
            std::string name;
            while (name.size() < 32 && metadata.Has(at + name.size(), 1) &&
                   metadata.U8(at + name.size()) != 0)
                name += static_cast<char>(metadata.U8(at + name.size()));
            if (name.size() == 32 || !metadata.Has(at + name.size(), 1))
                return Fail(problem, "a metadata stream header is unterminated");
            at += (name.size() + 4) & ~uint64_t(3);
            ByteView* stream = nullptr;
            if (name == "#~" || name == "#-")
                stream = &m_TablesStream;
            else if (name == "#Strings")
                stream = &m_Strings;
            else if (name == "#Blob")
                stream = &m_Blobs;
            else if (name == "#GUID")
                stream = &m_Guids;
            else if (name == "#US")
                stream = &m_UserStrings;
            if (!metadata.Has(offset, size))
                return Fail(problem, "its metadata stream \"" + name + "\" lies outside the metadata");
            if (stream == nullptr)
                continue;
            if (stream->Data() != nullptr)
                return Fail(problem, "its metadata holds two \"" + name + "\" streams");
            *stream = metadata.Part(offset, size);
        }
        if (metadata.Failed())
            return Fail(problem, "its metadata stream headers lie outside the metadata");
        if (m_TablesStream.Data() == nullptr)
            return Fail(problem, "its metadata has no table stream");
        // Heaps are zero-padded: a last byte of 0 ends every string inside the heap.
        if (m_Strings.Size() != 0 && m_Strings.U8(m_Strings.Size() - 1) != 0)
            return Fail(problem, "its string heap does not end with a terminated string");
        return true;
    }

    bool ReadTableHeader(std::string& problem)
    {
        const ByteView& tables = m_TablesStream;
        const uint32_t heapSizes = tables.U8(6);
        const uint64_t valid = tables.U64(8);
        if (tables.Failed())
            return Fail(problem, "its table stream is too small for its header");
        m_StringWidth = (heapSizes & 0x01) ? 4 : 2;
        m_GuidWidth = (heapSizes & 0x02) ? 4 : 2;
        m_BlobWidth = (heapSizes & 0x04) ? 4 : 2;
        uint64_t at = 24;
        for (unsigned t = 0; t < 64; ++t)
        {
            if ((valid & (uint64_t(1) << t)) == 0)
                continue;
            if (t >= kTableCount)
                return Fail(problem, "its metadata has the unknown table " + Hex(t));
            m_Rows[t] = tables.U32(at);
            at += 4;
        }
        if (heapSizes & 0x40) // extra data after the row counts
            at += 4;
        if (tables.Failed())
            return Fail(problem, "its table row counts lie outside the table stream");

        for (unsigned t = 0; t < kTableCount; ++t)
        {
            uint32_t rowSize = 0;
            for (unsigned c = 0; c < kTables[t].columnCount; ++c)
            {
                m_Width[t][c] = static_cast<uint8_t>(ColumnWidth(kTables[t].columns[c]));
                rowSize += m_Width[t][c];
            }
            m_RowSize[t] = rowSize;
        }
        uint64_t total = at;
        for (unsigned t = 0; t < kTableCount; ++t)
        {
            m_TableStart[t] = total;
            total += uint64_t(m_Rows[t]) * m_RowSize[t];
            if (total > tables.Size())
                return Fail(problem, "its metadata table " + Hex(t) + " lies outside the table stream");
        }
        if (m_Rows[kModule] != 1)
            return Fail(problem, "its metadata has no single module row");
        if (m_Rows[kAssembly] != 1)
            return Fail(problem, "it holds no assembly manifest");
        return true;
    }

    unsigned ColumnWidth(const Column& column) const
    {
        switch (column.kind)
        {
        case kU16:
            return 2;
        case kU32:
            return 4;
        case kString:
            return m_StringWidth;
        case kGuid:
            return m_GuidWidth;
        case kBlob:
            return m_BlobWidth;
        case kIndex:
        case kListIndex:
            return m_Rows[column.target] < 0x10000 ? 2 : 4;
        case kCoded:
        {
            const CodedKind& kind = kCodedKinds[column.target];
            uint32_t largest = 0;
            for (unsigned i = 0; i < kind.tagCount; ++i)
                if (kind.tables[i] != kNoTable)
                    largest = std::max(largest, m_Rows[kind.tables[i]]);
            return largest < (uint32_t(1) << (16 - kind.tagBits)) ? 2 : 4;
        }
        }
        return 0;
    }

    uint32_t Cell(unsigned table, uint32_t row, unsigned column) const
    {
        uint64_t at = m_TableStart[table] + uint64_t(row) * m_RowSize[table];
        for (unsigned c = 0; c < column; ++c)
            at += m_Width[table][c];
        return m_Width[table][column] == 2 ? m_TablesStream.U16(at) : m_TablesStream.U32(at);
    }

    bool BlobFits(uint32_t index) const
    {
        if (index >= m_Blobs.Size())
            return index == 0; // an empty heap still answers index 0 (the empty blob)
        const uint32_t first = m_Blobs.U8(index);
        uint64_t length = 0;
        uint64_t prefix = 1;
        if ((first & 0x80) == 0)
            length = first;
        else if ((first & 0xC0) == 0x80)
        {
            prefix = 2;
            length = ((first & 0x3F) << 8) | m_Blobs.U8(index + 1);
        }
        else if ((first & 0xE0) == 0xC0)
        {
            prefix = 4;
            length = (uint64_t(first & 0x1F) << 24) | (m_Blobs.U8(index + 1) << 16) |
                     (m_Blobs.U8(index + 2) << 8) | m_Blobs.U8(index + 3);
        }
        else
            return false;
        return m_Blobs.Has(index + prefix, length);
    }

    bool CellFits(const Column& column, uint32_t value) const
    {
        switch (column.kind)
        {
        case kU16:
        case kU32:
            return true;
        case kString:
            return value == 0 || value < m_Strings.Size();
        case kGuid:
            return value <= m_Guids.Size() / 16;
        case kBlob:
            return BlobFits(value);
        case kIndex:
            return value <= m_Rows[column.target];
        case kListIndex:
            return value <= uint64_t(m_Rows[column.target]) + 1;
        case kCoded:
        {
            const CodedKind& kind = kCodedKinds[column.target];
            const uint32_t tag = value & ((uint32_t(1) << kind.tagBits) - 1);
            const uint32_t row = value >> kind.tagBits;
            if (tag >= kind.tagCount)
                return false;
            if (row == 0)
                return tag == 0; // a null reference is 0 whole: a tag without a row names nothing
            return kind.tables[tag] != kNoTable && row <= m_Rows[kind.tables[tag]];
        }
        }
        return false;
    }

    bool CheckRows(std::string& problem)
    {
        for (unsigned t = 0; t < kTableCount; ++t)
        {
            const TableSchema& schema = kTables[t];
            for (uint32_t row = 0; row < m_Rows[t]; ++row)
            {
                uint64_t at = m_TableStart[t] + uint64_t(row) * m_RowSize[t];
                for (unsigned c = 0; c < schema.columnCount; ++c)
                {
                    const unsigned width = m_Width[t][c];
                    const uint32_t value = width == 2 ? m_TablesStream.U16(at) : m_TablesStream.U32(at);
                    at += width;
                    if (!CellFits(schema.columns[c], value))
                        return Fail(problem, "row " + std::to_string(row + 1) + " of its metadata table " +
                                                 Hex(t) + " points outside its heap or table");
                }
            }
        }
        return true;
    }

    // A type reference nested in another type reference (its resolution scope) ends at one that is not:
    // the runtime follows the chain without a limit.
    bool CheckTypeReferenceScopes(std::string& problem)
    {
        const CodedKind& scope = kCodedKinds[kResolutionScope];
        for (uint32_t row = 0; row < m_Rows[kTypeRef]; ++row)
        {
            uint32_t at = row;
            for (uint32_t steps = 0;; ++steps)
            {
                const uint32_t value = Cell(kTypeRef, at, 0);
                if (scope.tables[value & 0x3] != kTypeRef || (value >> scope.tagBits) == 0)
                    break;
                if (steps == m_Rows[kTypeRef])
                    return Fail(problem, "row " + std::to_string(row + 1) + " of its metadata table " +
                                             Hex(kTypeRef) + " is nested in itself");
                at = (value >> scope.tagBits) - 1;
            }
        }
        return true;
    }

    // Every signature blob follows the grammar of its kind (ECMA-335 II.23.2) to its last byte, and every
    // type it names lies inside its table: the runtime decodes signatures without bounds and crashes on
    // one that another blob's bytes stand in for. Custom attribute values and constants are not read.
    bool CheckSignatures(std::string& problem)
    {
        const struct
        {
            TableID table;
            unsigned column;
            SignatureKind kind;
        } blobs[] = {
            {kField, 2, kFieldSignature},
            {kMethodDef, 4, kMethodSignature},
            {kMemberRef, 2, kMemberSignature},
            {kStandAloneSig, 0, kStandAloneSignature},
            {kProperty, 2, kPropertySignature},
            {kTypeSpec, 0, kTypeSignature},
            {kMethodSpec, 1, kInstantiationSignature},
        };
        for (const auto& blob : blobs)
        {
            for (uint32_t row = 0; row < m_Rows[blob.table]; ++row)
            {
                SignatureReader reader(BlobContent(Cell(blob.table, row, blob.column)), m_Rows);
                if (!reader.Read(blob.kind))
                    return Fail(problem, "the signature of row " + std::to_string(row + 1) +
                                             " of its metadata table " + Hex(blob.table) + " is damaged");
            }
        }
        return true;
    }

    // The bytes of the blob at `index` (checked by BlobFits), without its length prefix.
    ByteView BlobContent(uint32_t index) const
    {
        if (index >= m_Blobs.Size())
            return ByteView();
        const uint32_t first = m_Blobs.U8(index);
        if ((first & 0x80) == 0)
            return m_Blobs.Part(index + 1, first);
        if ((first & 0xC0) == 0x80)
            return m_Blobs.Part(index + 2, ((first & 0x3F) << 8) | m_Blobs.U8(index + 1));
        return m_Blobs.Part(index + 4, (uint64_t(first & 0x1F) << 24) | (m_Blobs.U8(index + 1) << 16) |
                                           (m_Blobs.U8(index + 2) << 8) | m_Blobs.U8(index + 3));
    }

    // Method bodies (header and code) and embedded resources lie inside the file.
    bool CheckBodies(std::string& problem)
    {
        for (uint32_t row = 0; row < m_Rows[kMethodDef]; ++row)
        {
            const uint32_t rva = Cell(kMethodDef, row, 0);
            if (rva == 0)
                continue;
            const ByteView body = m_Image.MapToSectionEnd(rva);
            const uint32_t first = body.U8(0);
            uint64_t size = 0;
            if ((first & 0x3) == 0x2)
                size = 1 + (first >> 2);
            else if ((first & 0x3) == 0x3)
                size = uint64_t(body.U16(0) >> 12) * 4 + body.U32(4);
            else
                return Fail(problem,
                            "the body of method row " + std::to_string(row + 1) + " has no valid header");
            if (body.Failed() || !body.Has(0, size))
                return Fail(problem,
                            "the body of method row " + std::to_string(row + 1) + " lies outside the file");
        }
        const ByteView resources = m_Image.Resources();
        for (uint32_t row = 0; row < m_Rows[kManifestResource]; ++row)
        {
            if (Cell(kManifestResource, row, 3) != 0) // in another file or assembly
                continue;
            const uint32_t offset = Cell(kManifestResource, row, 0);
            const uint32_t length = resources.U32(offset);
            if (resources.Failed() || !resources.Has(uint64_t(offset) + 4, length))
                return Fail(problem,
                            "its resource row " + std::to_string(row + 1) + " lies outside the file");
        }
        return true;
    }

    std::string StringAt(uint32_t index) const
    {
        const char* text = reinterpret_cast<const char*>(m_Strings.Data()) + index;
        return index < m_Strings.Size() ? std::string(text) : std::string();
    }

    bool ReadInfo(std::string& problem)
    {
        const uint32_t mvid = Cell(kModule, 0, 2);
        if (mvid == 0)
            return Fail(problem, "its module has no version ID");
        const uint8_t* g = m_Guids.Data() + (mvid - 1) * 16;
        char text[40];
        std::snprintf(
            text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3],
            g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
        m_Info.moduleVersionID = text;
        m_Info.references.clear();
        for (uint32_t row = 0; row < m_Rows[kAssemblyRef]; ++row)
            m_Info.references.push_back(StringAt(Cell(kAssemblyRef, row, 6)));
        return true;
    }

    const PEImage& m_Image;
    ManagedAssemblyInfo& m_Info;
    ByteView m_TablesStream;
    ByteView m_Strings;
    ByteView m_Blobs;
    ByteView m_Guids;
    ByteView m_UserStrings;
    unsigned m_StringWidth = 2;
    unsigned m_GuidWidth = 2;
    unsigned m_BlobWidth = 2;
    uint32_t m_Rows[kTableCount] = {};
    uint32_t m_RowSize[kTableCount] = {};
    uint8_t m_Width[kTableCount][9] = {};
    uint64_t m_TableStart[kTableCount] = {};
};
} // namespace

bool ReadManagedAssembly(const std::string& bytes, ManagedAssemblyInfo& info, std::string& problem)
{
    return ReadManagedAssembly(bytes.data(), bytes.size(), info, problem);
}

bool ReadManagedAssembly(const void* data, size_t size, ManagedAssemblyInfo& info, std::string& problem)
{
    const ByteView file(static_cast<const uint8_t*>(data), size);
    PEImage image(file);
    if (!image.Parse(problem))
        return false;
    MetadataCheck check(image, info);
    return check.Run(problem);
}
