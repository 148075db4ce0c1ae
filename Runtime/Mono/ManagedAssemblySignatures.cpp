/*
 * Checks a metadata signature blob against its grammar and answers yes or no; nothing is decoded
 * for later use. Read picks the production for the requested kind, and the productions call one
 * another recursively, with Type as the hub that arrays, pointers, generic instances and function
 * pointers lead back to. They share a read position that only moves forward and a failure flag
 * that stays set once raised, so a caller may ignore a helper's result and test the flag later. A
 * blob passes only if its production succeeds, the flag is clear and the position is at the end.
 */
#include "Runtime/Mono/ManagedAssemblySignatures.h"

namespace ManagedAssembly
{
namespace
{
// Reads one signature blob; any byte the grammar does not allow, a type token outside its table, nesting
// deeper than kMaxDepth or bytes left over fail it.
class SignatureReader
{
public:
    // `rows` is kept by reference: the caller's array has to outlive the reader.
    SignatureReader(ByteView blob, const uint32_t (&rows)[kTableCount]) : m_Blob(blob), m_Rows(rows) {}

    // Good for one call per reader: the position and the failure flag are not reset. An empty blob
    // fails for each kind, since the first Byte finds nothing and raises the flag.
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
            // The has-this bit is masked out, so 0x08 and 0x28 both open a property.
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
    // Each nested Type takes more native stack, so the limit bounds the recursion a blob can
    // cause.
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
    // Past the end this gives 0, which matches none of the elements tested for, and raises no
    // flag; the next Byte does.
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
        // Two bytes: 0x81 0x02 gives (0x01 << 8) | 0x02 = 258.
        if ((first & 0xC0) == 0x80)
            return ((first & 0x3F) << 8) | Byte();
        if ((first & 0xE0) == 0xC0)
        {
            // Read in separate statements because the operands of | have no fixed order of
            // evaluation.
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
        // 0x49 is 73: tag 1 and row 18, so it passes if TypeRef has at least 18 rows. Rows count
        // from 1, and row 0 names nothing. The tag is tested before it indexes kTokenTables, which
        // has no entry for tag 3.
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
        // 0x30, generic with a this, passes; 0x40 fails, because an explicit this needs the
        // has-this bit too. The flag is tested first since `convention` is 0, a valid value, when
        // Byte found no data.
        if (m_Failed || (convention & 0x0F) > kVarArgConvention || (convention & 0x80) != 0 ||
            ((convention & kExplicitThis) && !(convention & kHasThis)))
            return Fail();
        if (convention & kGeneric)
            Compressed();
        const uint32_t count = Compressed();
        if (!Parameter(true))
            return false;
        bool sentinel = false;
        // A huge count cannot spin: a parameter uses up at least one byte or raises the flag.
        for (uint32_t i = 0; i < count && !m_Failed; ++i)
        {
            // The sentinel stands before a parameter and is not counted as one. A second one, or
            // one outside a vararg signature, is left for Type, which refuses it.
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
            // Pinned and modifiers may come in any mixture here; only a modifier has a token after
            // it.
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
        // The failing returns leave m_Depth raised; that has no effect, as the set flag stops a
        // later Type at once.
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
            // For example 0x14 0x08 0x02 0x00 0x00: element type 0x08, rank 2, no sizes and no
            // lower bounds. Sizes and bounds may cover fewer dimensions than the rank, not more.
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
} // namespace

bool IsSignature(ByteView blob, const uint32_t (&rows)[kTableCount], SignatureKind kind)
{
    return SignatureReader(blob, rows).Read(kind);
}
} // namespace ManagedAssembly
