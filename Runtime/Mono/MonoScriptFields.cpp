// Runtime/Mono/MonoScriptFields.cpp
// The transfer walk over a script level's fields (MonoScriptFields.h) for the four transfer kinds;
// which fields take part and as what is decided in MonoScriptFieldSelection.cpp. Index of sections:
//   helpers                      the domain, reference fields through the runtime, field addresses
//   references                   stored instance IDs to wrappers of the field's class
//   fixed-size values            one value or its type-tree node, by fixed kind
//   node scopes                  a field's own type-tree node and flags
//   strings and references       string fields and engine-object references
//   curves                       AnimationCurve fields as their engine curve
//   arrays and lists             arrays and corlib lists of every element kind, embedded instances,
//                                the per-field dispatch (TransferField) and a level's closing step
//   the public entry points      GetScriptCurve, the type-tree name of a reference, a script's level
//                                record, TransferScriptData
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCurve.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Compile-time tests of the transfer kind. They are used in `if constexpr`, so each instantiation
// keeps only the branch for its own kind, and calls such as BeginTransfer or GetCachedReader need
// to exist only on the classes that reach them.
template <class T> constexpr bool kIsRead = std::is_same_v<T, StreamedBinaryRead<false>>;
template <class T> constexpr bool kIsWrite = std::is_same_v<T, StreamedBinaryWrite<false>>;
template <class T> constexpr bool kIsProxy = std::is_same_v<T, ProxyTransfer>;
template <class T> constexpr bool kIsRemap = std::is_same_v<T, RemapPPtrTransfer>;

// Bool and byte share UInt8 storage and the type name "UInt8"; this extra flag is what tells a
// bool node from a byte node. It is used for single fields and for arrays.
constexpr TransferMetaFlags kScriptBoolFlags = kSimpleFieldFlag | kBooleanValueFlag;

using Fixed = ScriptFixedKind;
using Kind = ScriptFieldKind;
using Element = ScriptElementKind;
using FieldPlan = ScriptFieldPlan;

MonoDomain* Domain()
{
    return mono_domain_get();
}

// The field must be of a reference type, because the runtime writes the value through the
// pointer-sized local. A null owner, as in a template walk, reads as a null field.
MonoObject* GetReferenceField(MonoObject* owner, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (owner != nullptr)
        mono_field_get_value(owner, field, &value);
    return value;
}

// Through the runtime, so that the write barrier sees the store.
void SetReferenceField(MonoObject* owner, MonoClassField* field, void* value)
{
    // For a reference field the runtime takes the object pointer itself, not the address of a
    // variable holding it. A null owner makes the store a no-op, so read code can run unchanged
    // for a template.
    if (owner != nullptr)
        mono_field_set_value(owner, field, value);
}

// Mono's offset counts from the start of the object, header included, so it is added to the object
// pointer directly. The result is a raw address: use it for plain bytes only, since storing a
// reference through it would bypass the write barrier.
char* FieldAddress(MonoObject* instance, MonoClassField* field)
{
    return instance ? reinterpret_cast<char*>(instance) + mono_field_get_offset(field) : nullptr;
}
// ---- references -----------------------------------------------------------------------------------

// The wrapper a stored reference stands for; null for 0, for nothing found, and for an object whose
// managed class is not the field's (data written for another declaration of the script).
MonoObject* ReferenceToWrapper(SInt32 instanceID, MonoClass* fieldClass, MonoClassField* field,
                               MonoObject* instance, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    MonoObject* wrapper = TransferPPtrToMonoObject(instanceID, fieldClass, -1, field, instance, threaded);
    // The test accepts classes derived from the field's class as well as the class itself. Without
    // it an object of an unrelated class could be stored in a typed field, which managed code then
    // uses without checking again.
    if (wrapper != nullptr && fieldClass != nullptr && mono_object_isinst(wrapper, fieldClass) == nullptr)
        return nullptr;
    return wrapper;
}

// ---- fixed-size values ----------------------------------------------------------------------------

template <class Native> const char* FixedTypeName();
// Arithmetic types have no static GetTypeString, so their node names are specialized here. The
// general definition below serves the engine's math types and BitField.
template <> const char* FixedTypeName<UInt8>()
{
    return "UInt8";
}
template <> const char* FixedTypeName<SInt32>()
{
    return "int";
}
template <> const char* FixedTypeName<float>()
{
    return "float";
}
template <> const char* FixedTypeName<double>()
{
    return "double";
}
template <class Native> const char* FixedTypeName()
{
    return Native::GetTypeString();
}

// One value at `value` (inside the managed instance, or a temporary for a template).
template <class Native, class T>
void TransferFixedValue(T& transfer, Native& value, const char* name, TransferMetaFlags flags, void* address)
{
    // Fixed-size values contain no object references, so the remapper passes over them.
    if constexpr (kIsRemap<T>)
        return;
    else if constexpr (kIsProxy<T>)
    {
        // Only the type tree uses the name, flags and address; the streamed kinds move the bare
        // value. The address may be null, as it is for the element template of an array.
        transfer.BeginTransfer(name, FixedTypeName<Native>(), address, flags);
        // Numbers have no Transfer member and go out as basic data. A struct transfers its own
        // members, which in the type tree become children of the node just opened.
        if constexpr (std::is_arithmetic_v<Native>)
            transfer.TransferBasicData(value);
        else
            value.Transfer(transfer);
        transfer.EndTransfer();
    }
    else
    {
        if constexpr (std::is_arithmetic_v<Native>)
            transfer.TransferBasicData(value);
        else
            value.Transfer(transfer);
    }
}

// Reads and writes in place, in the managed object's own memory. The native type must therefore
// have the same size and layout as the managed field, or neighbouring fields would be overwritten.
template <class Native, class T>
void TransferBuiltins(MonoObject* instance, MonoClassField* field, const char* name, T& transfer,
                      TransferMetaFlags flags)
{
    // There is no else here, so the lines below are still compiled for the remapper;
    // TransferFixedValue needs its own remap branch for that reason.
    if constexpr (kIsRemap<T>)
        return;
    char* address = FieldAddress(instance, field);
    // Stands in for the field when there is no instance. A read then still consumes the value's
    // bytes, and the stream stays in step for the fields that follow.
    Native temporary{};
    Native& value = address ? *reinterpret_cast<Native*>(address) : temporary;
    TransferFixedValue(transfer, value, name, flags, address);
}

// bool and byte: one byte, then the stream's alignment step. A read bool is stored as 0 or 1 whatever
// byte the data holds.
template <class T>
void TransferByteBuiltin(MonoObject* instance, MonoClassField* field, const char* name, T& transfer,
                         bool isBool)
{
    if constexpr (kIsRemap<T>)
        return;
    else
    {
        char* address = FieldAddress(instance, field);
        UInt8 temporary = 0;
        UInt8& value = address ? *reinterpret_cast<UInt8*>(address) : temporary;
        const TransferMetaFlags flags = isBool ? kScriptBoolFlags : kSimpleFieldFlag;
        if constexpr (kIsRead<T>)
        {
            if (isBool)
            {
                bool read = false;
                transfer.TransferBasicData(read);
                value = read ? 1 : 0;
            }
            else
                transfer.TransferBasicData(value);
        }
        else if constexpr (kIsWrite<T>)
        {
            // The value is normalized in a copy, so writing leaves the instance untouched: a bool
            // field whose byte is 5 is written as 1, while a byte field holding 5 is written as 5.
            UInt8 written = isBool ? (value != 0 ? 1 : 0) : value;
            transfer.TransferBasicData(written);
        }
        else
            TransferFixedValue(transfer, value, name, flags, address);
        // Called for reading, writing and the type tree alike. If one of them left it out, it
        // would disagree with the others about where the next field starts.
        transfer.Align();
    }
}

// The native type of each fixed kind held as plain bytes of its own size: `visit` receives a
// NativeTag<Native>. Bool and byte are not visited (their bytes need a conversion), and answer false.
template <class Native> struct NativeTag
{
    using Type = Native;
};

// Turns the runtime kind into a compile-time type: the visitor is a generic callable, instantiated
// once for each native type listed. The switch has no default, so a new kind without a case here
// would answer true without being visited.
template <class Visit> bool VisitFixedNative(Fixed fixed, Visit&& visit)
{
    switch (fixed)
    {
    case Fixed::kBool:
    case Fixed::kByte:
        return false;
    case Fixed::kInt:
        visit(NativeTag<SInt32>());
        break;
    case Fixed::kFloat:
        visit(NativeTag<float>());
        break;
    case Fixed::kDouble:
        visit(NativeTag<double>());
        break;
    case Fixed::kVector2:
        visit(NativeTag<Vector2f>());
        break;
    case Fixed::kVector3:
        visit(NativeTag<Vector3f>());
        break;
    case Fixed::kVector4:
        visit(NativeTag<Vector4f>());
        break;
    case Fixed::kQuaternion:
        visit(NativeTag<Quaternionf>());
        break;
    case Fixed::kMatrix:
        visit(NativeTag<Matrix4x4f>());
        break;
    case Fixed::kRect:
        visit(NativeTag<Rectf>());
        break;
    case Fixed::kColor:
        visit(NativeTag<ColorRGBAf>());
        break;
    case Fixed::kLayerMask:
        visit(NativeTag<BitField>());
        break;
    }
    return true;
}

// Bool and byte are taken out first because VisitFixedNative does not visit them; that is also why
// its result can be ignored here.
template <class T>
void TransferFixedField(Fixed fixed, MonoObject* instance, MonoClassField* field, const char* name,
                        T& transfer)
{
    if (fixed == Fixed::kBool || fixed == Fixed::kByte)
        TransferByteBuiltin(instance, field, name, transfer, fixed == Fixed::kBool);
    else
        VisitFixedNative(fixed,
                         [&](auto tag) {
                             TransferBuiltins<typename decltype(tag)::Type>(instance, field, name, transfer,
                                                                            kSimpleFieldFlag);
                         });
}

// ---- node scopes ----------------------------------------------------------------------------------

// A node of its own in the type tree (without storage), the field's flags on the remapper's stack;
// nothing for the streamed kinds.
template <class T> class FieldScope
{
public:
    // The flags stay in force until the scope ends, so whatever is transferred inside it, nested
    // levels included, runs under this field's node or flags.
    FieldScope(T& transfer, const char* name, const char* typeName, TransferMetaFlags flags)
        : m_Transfer(transfer)
    {
        if constexpr (kIsProxy<T>)
            transfer.BeginTransfer(name, typeName, nullptr, flags);
        else if constexpr (kIsRemap<T>)
            transfer.PushMetaFlag(flags);
        else
        {
            (void)name;
            (void)typeName;
            (void)flags;
        }
    }
    // Must undo exactly what the constructor did for the same kind. Nested scopes are destroyed in
    // reverse order, which keeps the node tree and the flag stack balanced.
    ~FieldScope()
    {
        if constexpr (kIsProxy<T>)
            m_Transfer.EndTransfer();
        else if constexpr (kIsRemap<T>)
            m_Transfer.PopMetaFlag();
    }
    // A copy would close the node or pop the flags a second time.
    FieldScope(const FieldScope&) = delete;
    FieldScope& operator=(const FieldScope&) = delete;

private:
    T& m_Transfer;
};

// ---- strings and references -----------------------------------------------------------------------

template <class T>
void TransferString(MonoObject* instance, MonoClassField* field, const char* name, T& transfer)
{
    // String fields hold no object references, so there is nothing to remap.
    if constexpr (kIsRemap<T>)
        return;
    else if constexpr (kIsProxy<T>)
    {
        // Only the type is wanted, so an empty string is transferred: its traits add the child
        // nodes of a string beneath the scope's "string" node.
        std::string temporary;
        FieldScope<T> scope(transfer, name, "string", kSimpleFieldFlag);
        SerializeTraits<std::string>::Transfer(temporary, transfer);
    }
    else if constexpr (kIsWrite<T>)
    {
        std::string text = MonoStringToCpp(reinterpret_cast<MonoString*>(GetReferenceField(instance, field)));
        transfer.Transfer(text, name, kSimpleFieldFlag);
    }
    else
    {
        // A read replaces the field's string with a newly made one. Without an instance the text
        // is still read from the stream and the new string is simply not stored.
        std::string text;
        transfer.Transfer(text, name, kSimpleFieldFlag);
        SetReferenceField(instance, field, MonoStringNew(text));
    }
}

template <class T>
void TransferPPtr(MonoObject* instance, MonoClassField* field, MonoClass* fieldClass, const char* name,
                  T& transfer)
{
    // Declared ahead of the scope below so that the type-name buffer, which the scope hands to the
    // type tree by pointer, outlives the scope.
    MonoPPtr pptr;
    pptr.fieldClass = fieldClass;
    if constexpr (kIsProxy<T>)
    {
        CalculateMonoPPtrTypeString(pptr, fieldClass);
        FieldScope<T> scope(transfer, name, pptr.typeStringBuffer, kSimpleFieldFlag);
        transfer.TransferPPtr(pptr);
    }
    else if constexpr (kIsRead<T>)
    {
        // The ID is read before anything looks at the instance, so a template consumes the same
        // bytes. A reference that cannot be resolved clears the field instead of leaving its old
        // value.
        transfer.Transfer(pptr, name, kSimpleFieldFlag);
        SetReferenceField(
            instance, field,
            ReferenceToWrapper(pptr.instanceID, fieldClass, field, instance, transfer.IsLoadingThread()));
    }
    else
    {
        // Writing and remapping both start from the ID of the wrapper now in the field. The writer
        // stores that ID; the remapper may put another one in its place during the Transfer call.
        pptr.instanceID = GetWrapperInstanceID(GetReferenceField(instance, field));
        transfer.Transfer(pptr, name, kSimpleFieldFlag);
        if constexpr (kIsRemap<T>)
        {
            // The field is changed only when the remapper is handing IDs back. Otherwise the pass
            // just visits the reference, and the managed object stays as it was.
            if (transfer.IsReadingPPtr())
                SetReferenceField(instance, field,
                                  ReferenceToWrapper(pptr.instanceID, fieldClass, field, instance,
                                                     transfer.IsLoadingThread()));
        }
    }
}

// ---- curves -----------------------------------------------------------------------------------------

// An AnimationCurve field is its engine float curve's own serialized form. Reading fills the curve the
// field holds, making a new managed curve for a null field; a template (no instance) reads into a
// scratch curve. Curves hold no references, so the remap pass has nothing to do.
template <class T>
void TransferCurve(MonoObject* instance, MonoClassField* field, MonoClass* curveClass, const char* name,
                   T& transfer)
{
    if constexpr (kIsRemap<T>)
        return;
    else
    {
        AnimationCurve scratch;
        // Null when there is no instance, when the field is null, or when the managed curve has no
        // native record. All three cases fall back to the scratch curve below.
        AnimationCurve* curve = GetScriptCurve(GetReferenceField(instance, field));
        if constexpr (kIsRead<T>)
        {
            // Only reading fills in a null field. Writing a null curve leaves the field null and
            // writes the scratch curve, so the data still has a curve at this place.
            if (curve == nullptr && instance != nullptr)
            {
                MonoObject* made = NewInstanceWithConstructor(curveClass);
                SetReferenceField(instance, field, made);
                curve = GetScriptCurve(made);
            }
        }
        transfer.Transfer(curve != nullptr ? *curve : scratch, name, kSimpleFieldFlag);
    }
}

// ---- arrays and lists -----------------------------------------------------------------------------

// Where an array field's elements live: the owner's field for a plain array, the list's item array
// and count for a list. `owner` is null for a template.
struct ArrayTarget
{
    MonoObject* owner = nullptr;
    MonoClassField* field = nullptr;
    // Points at the list's own count inside the managed list object. It is null for a plain array
    // and for a template, and the array's length then counts as the element count.
    SInt32* countCell = nullptr;
    MonoClass* elementClass = nullptr;

    MonoArray* Get() const { return reinterpret_cast<MonoArray*>(GetReferenceField(owner, field)); }
    // The element count to write: the count cell or the length, within the array.
    int Count(MonoArray* array) const
    {
        const int length = mono_array_length_safe(array);
        if (countCell == nullptr)
            return length;
        // A list's item array usually has spare room, so the count decides how much is live. For
        // an array of length 8, a count of 5 gives 5, a count of 12 is cut to 8 and a count of -1
        // gives 0, so callers never index outside the array.
        const SInt32 count = *countCell;
        return count < 0 ? 0 : (count > length ? length : count);
    }
    // Array and count are stored together because a list is only consistent when both agree.
    // Callers pass an array of exactly `count` elements, so a list that has been read this way has
    // no spare capacity.
    void Set(MonoArray* array, int count) const
    {
        SetReferenceField(owner, field, array);
        if (countCell != nullptr)
            *countCell = count;
    }
};

// A type-tree "vector" node of one element type, without storage.
template <class Native> void ProxyVector(ProxyTransfer& transfer, const char* name, TransferMetaFlags flags)
{
    // Three levels are opened: the named "vector" node, its "Array" node, and a single "data" node
    // that describes the type of all the elements.
    transfer.BeginTransfer(name, "vector", nullptr, flags);
    SInt32 size = 0;
    transfer.BeginArrayTransfer("Array", "Array", size, 0);
    Native element{};
    TransferFixedValue(transfer, element, "data", 0, nullptr);
    transfer.EndArrayTransfer();
    // One-byte elements can end off the alignment boundary, so the array as a whole is followed by
    // the alignment step, not each element.
    if constexpr (sizeof(Native) == 1)
        transfer.Align();
    transfer.EndTransfer();
}

// Moves the elements as one block through a std::vector, so a managed element must have exactly
// the size and layout of Native. The block copy involves no write barrier, which is acceptable
// only because these elements hold no references.
template <class Native, class T>
void TransferArrayBuiltins(const ArrayTarget& target, const char* name, T& transfer, TransferMetaFlags flags,
                           bool isBool)
{
    if constexpr (kIsRemap<T>)
        return;
    else if constexpr (kIsProxy<T>)
        ProxyVector<Native>(transfer, name, flags);
    else if constexpr (kIsWrite<T>)
    {
        MonoArray* array = target.Get();
        const int count = target.Count(array);
        std::vector<Native> values(static_cast<size_t>(count));
        // With nothing to copy, the array may be null or have no first element to take the address
        // of.
        if (count > 0)
            std::memcpy(static_cast<void*>(values.data()),
                        mono_array_addr_with_size(array, sizeof(Native), 0),
                        sizeof(Native) * static_cast<size_t>(count));
        // The size test is made at compile time because the comparison with 0 has to compile only
        // for UInt8, not for struct elements. The managed array keeps its bytes; only the copy is
        // normalized.
        if constexpr (sizeof(Native) == 1)
            if (isBool)
                for (Native& v : values)
                    v = v != 0 ? 1 : 0;
        transfer.Transfer(values, name, flags);
    }
    else
    {
        std::vector<Native> values;
        transfer.Transfer(values, name, flags);
        const int count = static_cast<int>(values.size());
        // A read makes a new array even when the old one has the right length, so managed code
        // that still holds the old array does not see the new values.
        MonoArray* array = mono_array_new(Domain(), target.elementClass, static_cast<uintptr_t>(count));
        if constexpr (sizeof(Native) == 1)
            if (isBool)
                for (Native& v : values)
                    v = v != 0 ? 1 : 0;
        if (count > 0)
            std::memcpy(mono_array_addr_with_size(array, sizeof(Native), 0), values.data(),
                        sizeof(Native) * static_cast<size_t>(count));
        target.Set(array, count);
    }
}

// Bool and byte arrays share the UInt8 instantiation and differ in the flag and in the normalizing
// of values. An element kind of double would pass through the visitor without transferring
// anything.
template <class T>
void TransferFixedArray(Fixed fixed, const ArrayTarget& target, const char* name, T& transfer)
{
    if (fixed == Fixed::kBool || fixed == Fixed::kByte)
        TransferArrayBuiltins<UInt8>(target, name, transfer,
                                     fixed == Fixed::kBool ? kScriptBoolFlags : kSimpleFieldFlag,
                                     fixed == Fixed::kBool);
    else
        VisitFixedNative(fixed,
                         [&](auto tag)
                         {
                             using Native = typename decltype(tag)::Type;
                             if constexpr (!std::is_same_v<Native, double>) // not an element kind
                                 TransferArrayBuiltins<Native>(target, name, transfer, kSimpleFieldFlag,
                                                               false);
                         });
}

// Strings cannot be copied as a block, since the managed array holds references to them. Each
// element is converted on its own, through a std::string.
template <class T> void TransferArrayString(const ArrayTarget& target, const char* name, T& transfer)
{
    if constexpr (kIsRemap<T>)
        return;
    else if constexpr (kIsProxy<T>)
    {
        transfer.BeginTransfer(name, "vector", nullptr, kSimpleFieldFlag);
        SInt32 size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        std::string element;
        // The element node is opened by hand because the string traits only add what lies beneath
        // a string node, not the node itself.
        transfer.BeginTransfer("data", "string", nullptr, 0);
        SerializeTraits<std::string>::Transfer(element, transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsWrite<T>)
    {
        // For a list, only the elements within its count are written; slots beyond it in the item
        // array are left out.
        MonoArray* array = target.Get();
        const int count = target.Count(array);
        std::vector<std::string> values;
        values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values.push_back(MonoStringToCpp(mono_array_get(array, MonoString*, i)));
        transfer.Transfer(values, name, kSimpleFieldFlag);
    }
    else
    {
        std::vector<std::string> values;
        transfer.Transfer(values, name, kSimpleFieldFlag);
        const int count = static_cast<int>(values.size());
        MonoArray* array = mono_array_new(Domain(), mono_get_string_class(), static_cast<uintptr_t>(count));
        // Elements are references, so they are stored with mono_array_setref, which keeps the
        // write barrier informed, and not copied as raw memory.
        for (int i = 0; i < count; ++i)
            mono_array_setref(array, i, MonoStringNew(values[static_cast<size_t>(i)]));
        target.Set(array, count);
    }
}

// `field` and `instance` are those of the script's own field, even for a list, where the items
// live in another object. They are passed on only for resolving references; storage goes through
// `target`.
template <class T>
void TransferArrayPPtr(const ArrayTarget& target, MonoClassField* field, MonoObject* instance,
                       const char* name, T& transfer)
{
    MonoClass* elementClass = target.elementClass;
    if constexpr (kIsProxy<T>)
    {
        MonoPPtr element;
        CalculateMonoPPtrTypeString(element, elementClass);
        transfer.BeginTransfer(name, "vector", nullptr, kSimpleFieldFlag);
        SInt32 size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        transfer.BeginTransfer("data", element.typeStringBuffer, nullptr, 0);
        transfer.TransferPPtr(element);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsRead<T>)
    {
        // All IDs are read first and resolved afterwards, so resolving wrappers does not
        // interleave with the stream.
        std::vector<MonoPPtr> values;
        transfer.Transfer(values, name, kSimpleFieldFlag);
        const int count = static_cast<int>(values.size());
        MonoArray* array = mono_array_new(Domain(), elementClass, static_cast<uintptr_t>(count));
        const bool threaded = transfer.IsLoadingThread();
        // An ID that gives no wrapper leaves a null element and the others keep their index: for
        // the IDs 12, 0 and 40, element 1 is null and 40 still belongs to element 2.
        for (int i = 0; i < count; ++i)
            mono_array_setref(array, i,
                              ReferenceToWrapper(values[static_cast<size_t>(i)].instanceID, elementClass,
                                                 field, instance, threaded));
        target.Set(array, count);
    }
    else
    {
        // Shared by writing and remapping: the live elements become a list of IDs, with the
        // wrappers themselves untouched until the write-back below.
        MonoArray* array = target.Get();
        const int count = target.Count(array);
        std::vector<MonoPPtr> values(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            values[static_cast<size_t>(i)].instanceID =
                GetWrapperInstanceID(mono_array_get(array, MonoObject*, i));
        transfer.Transfer(values, name, kSimpleFieldFlag);
        if constexpr (kIsRemap<T>)
        {
            // Nothing is stored when the remapper only visits the IDs, or when a template has no
            // owner to store into.
            if (!transfer.IsReadingPPtr() || target.owner == nullptr)
                return;
            // An array of exactly the right length is refilled in place. A list with a count of 3
            // over an item array of 8 gets a new array of 3.
            if (array == nullptr || mono_array_length_safe(array) != count)
                array = mono_array_new(Domain(), elementClass, static_cast<uintptr_t>(count));
            const bool threaded = transfer.IsLoadingThread();
            for (int i = 0; i < count; ++i)
                mono_array_setref(array, i,
                                  ReferenceToWrapper(values[static_cast<size_t>(i)].instanceID, elementClass,
                                                     field, instance, threaded));
            target.Set(array, count);
        }
    }
}

// A count read for an embedded-class array: refused (the object's read fails through the reader's
// corruption report) when negative, above the cap, or more elements than the bytes left can hold.
bool CheckEmbeddedArrayCount(CachedReader& reader, SInt32 count, const TransferScriptInstance& element)
{
    // The stream has already failed, so there is no need to report a second error.
    if (reader.IsOutOfBounds())
        return false;
    bool ok = count >= 0 && count <= kMaxScriptArrayCount;
    // With 10 bytes left, a count of 50 is impossible if each element takes at least one byte.
    // Elements that write no bytes are exempt, since any number of them fits; for those the cap is
    // the only upper limit.
    if (ok && static_cast<size_t>(count) > reader.GetBytesLeft())
        ok = !ScriptLevelWritesBytes(element);
    // The reader has to fail by its own check, so it is given a count that cannot pass: the
    // negative count itself, or one more one-byte item than there are bytes left. With 10 bytes
    // left it is asked for 11, even when it was the cap that was exceeded.
    if (!ok)
        reader.CheckCount(count < 0 ? count : static_cast<int64_t>(reader.GetBytesLeft()) + 1, 1);
    return ok;
}

template <class T>
void TransferEmbeddedArray(TransferArrayScriptInstance& array, const ArrayTarget& target, const char* name,
                           T& transfer)
{
    // One level record serves all the elements; only its instance changes in the loop. The depth
    // was already raised by TransferArrayField and must not be raised again here.
    TransferScriptInstance element{nullptr, array.elementClass,
                                   CalculateTransferPrivateVariables(array.elementClass), array.commonClasses,
                                   array.depth};
    if constexpr (kIsProxy<T>)
    {
        FieldScope<T> scope(transfer, name, mono_class_get_name(array.elementClass), kSimpleFieldFlag);
        SInt32 size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, 0);
        {
            // The type tree gets one element with a null instance, whose fields describe all the
            // elements.
            FieldScope<T> data(transfer, "data", "Generic Mono", 0);
            TransferScriptData(element, transfer);
        }
        transfer.EndArrayTransfer();
    }
    else
    {
        FieldScope<T> scope(transfer, name, nullptr, kSimpleFieldFlag);
        int count = 0;
        if constexpr (kIsRead<T>)
        {
            SInt32 stored = 0;
            transfer.TransferBasicData(stored);
            // Checked before the allocation below, so a corrupt count cannot decide how much
            // memory is requested.
            if (!CheckEmbeddedArrayCount(transfer.GetCachedReader(), stored, element))
                return;
            count = stored;
            // An array of matching length is kept, and its existing elements are read in place, so
            // fields that take no part in the transfer keep their values. A null array becomes a
            // new one even for a count of 0.
            if (array.array == nullptr || mono_array_length_safe(array.array) != count)
            {
                array.array = mono_array_new(Domain(), array.elementClass, static_cast<uintptr_t>(count));
                target.Set(array.array, count);
            }
            else if (array.countCell != nullptr)
                *array.countCell = count;
        }
        else
        {
            // The remapper walks the same elements as the writer but has no count to transfer.
            count = target.Count(array.array);
            if constexpr (kIsWrite<T>)
            {
                SInt32 written = count;
                transfer.TransferBasicData(written);
            }
        }
        for (int i = 0; i < count; ++i)
        {
            // Once the data has run out, going on would only construct objects for elements that
            // cannot be read.
            if constexpr (kIsRead<T>)
                if (transfer.GetCachedReader().IsOutOfBounds())
                    break;
            MonoObject* object = mono_array_get(array.array, MonoObject*, i);
            // Null elements are replaced in the managed array itself, for writing and remapping as
            // well as reading. The format has no mark for a null element, so each one needs an
            // object whose fields can be transferred.
            if (object == nullptr)
            {
                object = NewInstanceWithConstructor(array.elementClass);
                mono_array_setref(array.array, i, object);
            }
            element.instance = object;
            TransferScriptData(element, transfer);
        }
    }
}

// Reduces plain arrays and lists to one ArrayTarget, so the element functions need not know which
// of the two they serve.
template <class T>
void TransferArrayField(const TransferScriptInstance& info, MonoClassField* field, const FieldPlan& plan,
                        const char* name, T& transfer)
{
    ArrayTarget target;
    target.elementClass = plan.klass;
    MonoObject* list = nullptr;
    if (plan.listClass != nullptr)
    {
        // A list's items are its item array; a live owner without a list gets a new one.
        if (info.instance != nullptr)
        {
            // The new list is held in a local until the closing store at the end of this function.
            // In a template `list` stays null, which leaves the target without an owner or a count
            // cell.
            list = GetReferenceField(info.instance, field);
            if (list == nullptr)
                list = NewInstanceWithConstructor(plan.listClass);
        }
        target.owner = list;
        target.field = plan.listItems;
        if (list != nullptr)
            target.countCell = reinterpret_cast<SInt32*>(FieldAddress(list, plan.listSize));
    }
    else
    {
        target.owner = info.instance;
        target.field = field;
    }

    switch (plan.element)
    {
    case Element::kFixed:
        TransferFixedArray(plan.fixed, target, name, transfer);
        break;
    case Element::kString:
        TransferArrayString(target, name, transfer);
        break;
    case Element::kPPtr:
        TransferArrayPPtr(target, field, info.instance, name, transfer);
        break;
    case Element::kEmbedded:
    {
        // Repeats the target's array and count cell beside the class and depth that the element
        // levels need. The array is fetched once, here; TransferEmbeddedArray replaces it if the
        // stored count asks for another length.
        TransferArrayScriptInstance array;
        array.array = target.Get();
        array.elementClass = plan.klass;
        array.commonClasses = info.commonClasses;
        array.ownerField = target.field;
        array.owner = target.owner;
        array.countCell = target.countCell;
        array.depth = info.depth + 1;
        TransferEmbeddedArray(array, target, name, transfer);
        break;
    }
    }

    // Runs for each transfer kind, so even writing turns a null list field into an empty list. For
    // a list that already existed it stores the same reference again.
    if (plan.listClass != nullptr && info.instance != nullptr)
        SetReferenceField(info.instance, field, list);
}

// An embedded object is stored by value, as its fields, with no mark for null. A null field of a
// live owner is therefore given a constructed object in every transfer kind, writing included.
template <class T>
void TransferEmbeddedField(const TransferScriptInstance& info, MonoClassField* field, MonoClass* klass,
                           const char* name, T& transfer)
{
    MonoObject* child = nullptr;
    if (info.instance != nullptr)
    {
        child = GetReferenceField(info.instance, field);
        if (child == nullptr)
        {
            child = NewInstanceWithConstructor(klass);
            SetReferenceField(info.instance, field, child);
        }
    }
    else
        child = mono_object_new(Domain(), klass); // a template's instance: no constructor
    // Whether private fields take part is worked out anew for the embedded class, not inherited
    // from the owner. The raised depth is what ends the walk for a class with a field of its own
    // type, as null children would otherwise be constructed without end.
    TransferScriptInstance level{child, klass, CalculateTransferPrivateVariables(klass), info.commonClasses,
                                 info.depth + 1};
    FieldScope<T> scope(transfer, name, mono_class_get_name(klass), kSimpleFieldFlag);
    TransferScriptData(level, transfer);
}

// False when the level ends here (embedding depth exhausted).
template <class T> bool TransferField(TransferScriptInstance& info, MonoClassField* field, T& transfer)
{
    const FieldPlan plan = ClassifyScriptField(info, field, true);
    const char* name = mono_field_get_name(field);
    switch (plan.kind)
    {
    // A skipped field leaves no bytes and no node, and the walk goes on with the next field.
    case Kind::kSkip:
        break;
    // Ends this level's remaining fields as well, and TransferScriptData then returns without its
    // closing step.
    case Kind::kStopLevel:
        return false;
    case Kind::kFixed:
        TransferFixedField(plan.fixed, info.instance, field, name, transfer);
        break;
    case Kind::kString:
        TransferString(info.instance, field, name, transfer);
        break;
    case Kind::kPPtr:
        TransferPPtr(info.instance, field, plan.klass, name, transfer);
        break;
    case Kind::kCurve:
        TransferCurve(info.instance, field, plan.klass, name, transfer);
        break;
    case Kind::kEmbedded:
        TransferEmbeddedField(info, field, plan.klass, name, transfer);
        break;
    case Kind::kArray:
        TransferArrayField(info, field, plan, name, transfer);
        break;
    }
    return true;
}

// The closing step of a completed level: a GUIStyle applies its values to its native style.
template <class T> void ApplyScriptDataModified(const TransferScriptInstance& info, T& transfer)
{
    // Managed values change only when data is read or when the remapper hands IDs back, so those
    // are the only cases with something to apply.
    bool apply = kIsRead<T>;
    if constexpr (kIsRemap<T>)
        apply = transfer.IsReadingPPtr();
    if (!apply || info.instance == nullptr)
        return;
    // The pointer can be dereferenced because TransferScriptData returns early when it is null; a
    // new caller would have to keep to that.
    const CommonMonoClasses& c = *info.commonClasses;
    if (c.guiStyle != nullptr && info.scriptClass == c.guiStyle)
        CallMethodChecked(info.instance, "Apply", nullptr, nullptr);
}

// Only the reader can run out of data, so for the other kinds this is a constant false.
template <class T> bool StreamFailed(T& transfer)
{
    if constexpr (kIsRead<T>)
        return transfer.GetCachedReader().IsOutOfBounds();
    else
        return false;
}
} // namespace

// ---- the public entry points ------------------------------------------------------------------------

AnimationCurve* GetScriptCurve(MonoObject* curve)
{
    // Views the managed object as the native record layout and takes its pointer, without checking
    // the class. The caller must pass a managed AnimationCurve or null; the result belongs to the
    // managed curve.
    return curve
               ? static_cast<AnimationCurve*>(reinterpret_cast<MonoNativeRecordLayout*>(curve)->nativeRecord)
               : nullptr;
}

// Builds the type name in the reference's own buffer. Class Foo gives "PPtr<$Foo>", which takes 6
// + 3 + 2 = 11 bytes with its terminator, and a null class gives "PPtr<$>".
void CalculateMonoPPtrTypeString(MonoPPtr& pptr, MonoClass* klass)
{
    constexpr size_t kCapacity = sizeof(pptr.typeStringBuffer);
    const char* prefix = "PPtr<$";
    const char* name = klass ? mono_class_get_name(klass) : "";
    const size_t prefixLength = std::strlen(prefix);
    // A name that is too long is clipped so that the closing bracket and terminator always fit; a
    // 64-byte buffer would leave room for 56 characters. Long names that differ only after the cut
    // end up with the same type string.
    size_t nameLength = std::strlen(name);
    // prefix + name + '>' + NUL
    if (prefixLength + nameLength + 2 > kCapacity)
        nameLength = kCapacity - prefixLength - 2;
    std::memcpy(pptr.typeStringBuffer, prefix, prefixLength);
    std::memcpy(pptr.typeStringBuffer + prefixLength, name, nameLength);
    pptr.typeStringBuffer[prefixLength + nameLength] = '>';
    pptr.typeStringBuffer[prefixLength + nameLength + 1] = '\0';
}

TransferScriptInstance MakeTransferScriptInstance(MonoObject* instance, MonoClass* klass)
{
    TransferScriptInstance info;
    info.instance = instance;
    info.scriptClass = klass;
    info.transferPrivateFields = CalculateTransferPrivateVariables(klass);
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager this stays null, and TransferScriptData then transfers nothing at all.
    info.commonClasses = manager ? &manager->GetCommonClasses() : nullptr;
    // The outermost level; embedded fields and embedded array elements each add one to it.
    info.depth = 0;
    return info;
}

// Walks the base classes first, by recursion, so for C derived from B derived from A the fields
// come in the order A, B, C. Reading, writing and the type tree rely on this same order, as the
// streamed data carries no field names.
template <class TransferFunction>
void TransferScriptData(TransferScriptInstance& info, TransferFunction& transfer)
{
    if (info.scriptClass == nullptr || info.commonClasses == nullptr)
        return;
    TransferScriptInstance base = ScriptBaseClassLevel(info);
    if (base.scriptClass != nullptr)
        TransferScriptData(base, transfer);

    // A null iterator starts the enumeration; the runtime keeps its position in it and returns
    // null after the last field. Only fields declared by this class itself are listed, hence the
    // separate step for the base class.
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(info.scriptClass, &iterator))
    {
        // A cut stream yields only zeros from here on; the object is refused as a whole.
        if (StreamFailed(transfer))
            return;
        if (!TransferField(info, field, transfer))
            return;
    }
    // The check in the loop runs before each field, so a stream that fails in the last one is
    // caught here, before the closing step can act on incomplete values.
    if (StreamFailed(transfer))
        return;
    ApplyScriptDataModified(info, transfer);
}

// The template's body is visible only in this source file, so each transfer kind used elsewhere
// needs its instantiation here; a new kind without one fails at link time.
template void TransferScriptData(TransferScriptInstance&, StreamedBinaryRead<false>&);
template void TransferScriptData(TransferScriptInstance&, StreamedBinaryWrite<false>&);
template void TransferScriptData(TransferScriptInstance&, ProxyTransfer&);
template void TransferScriptData(TransferScriptInstance&, RemapPPtrTransfer&);
