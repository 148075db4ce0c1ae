// Runtime/Mono/MonoScriptFieldSelection.cpp
// Which fields of a script level take part in its serialization and as what (MonoScriptFields.h, Field
// selection): the access rules and attributes, the engine value types and enums, embedded classes,
// arrays and corlib List<T>. The transfers themselves are in MonoScriptFields.cpp.
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace
{
// ECMA-335 FieldAttributes and TypeAttributes.
constexpr uint32_t kFieldAccessMask = 0x7;
constexpr uint32_t kFieldStatic = 0x10;
// This is C# readonly; such a field is left out even when it is public or marked for
// serialization.
constexpr uint32_t kFieldInitOnly = 0x20;
// C# [NonSerialized] is stored as this flag bit and not as a custom attribute, so testing the
// flags is enough.
constexpr uint32_t kFieldNotSerialized = 0x80;
// Has the same value as kFieldInitOnly but belongs to the type flags; the two sets must not be
// mixed.
constexpr uint32_t kTypeInterface = 0x20;
constexpr uint32_t kTypeSerializable = 0x2000;

using Fixed = ScriptFixedKind;
using Kind = ScriptFieldKind;
using Element = ScriptElementKind;
using FieldPlan = ScriptFieldPlan;

// A null attribute class, as when the engine assembly does not define it, means no field carries
// it. The attribute info is owned by the caller and must be freed on the path that obtained it.
bool HasFieldAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute)
{
    if (attribute == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(klass, field);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// Matches by class identity, and entries whose class was not found are passed over. On false, out
// is left untouched, so the caller must not read it.
bool ClassValue(MonoClass* klass, const CommonMonoClasses& c, Fixed& out)
{
    if (klass == nullptr)
        return false;
    struct Entry
    {
        MonoClass* klass;
        Fixed fixed;
    };
    const Entry entries[] = {{c.vector3, Fixed::kVector3},  {c.vector2, Fixed::kVector2},
                             {c.vector4, Fixed::kVector4},  {c.quaternion, Fixed::kQuaternion},
                             {c.matrix4x4, Fixed::kMatrix}, {c.color, Fixed::kColor},
                             {c.rect, Fixed::kRect},        {c.layerMask, Fixed::kLayerMask}};
    for (const Entry& e : entries)
        if (e.klass != nullptr && e.klass == klass)
        {
            out = e.fixed;
            return true;
        }
    return false;
}

// Value type: one of the engine value types or an enum of byte or int; false to skip.
bool ClassifyValueType(MonoClass* klass, const CommonMonoClasses& c, const char* fieldName, bool log,
                       Fixed& out)
{
    if (ClassValue(klass, c, out))
        return true;
    // A struct that is neither an engine value type nor an enum is skipped without a message, even
    // if it is marked serializable.
    if (!mono_class_is_enum(klass))
        return false;
    MonoType* base = mono_class_enum_basetype(klass);
    // Enums are stored as their underlying type, and byte and int are the supported ones: "enum E
    // : short" is reported if log is set, and skipped. Code 0 stands for a missing base type and
    // takes the same path.
    const int code = base ? mono_type_get_type(base) : 0;
    if (code == MONO_TYPE_U1)
    {
        out = Fixed::kByte;
        return true;
    }
    if (code == MONO_TYPE_I4)
    {
        out = Fixed::kInt;
        return true;
    }
    if (log)
        QUELT_LOG(std::string("Unsupported enum type: ") + fieldName, __FILE__, kLogModeError);
    return false;
}

// Serializable, outside corlib, from an image the script manager loaded; never an interface.
bool AcceptEmbeddedClass(MonoClass* klass)
{
    const uint32_t flags = mono_class_get_flags(klass);
    if ((flags & kTypeSerializable) == 0 || (flags & kTypeInterface) != 0)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    // Many corlib classes are marked serializable, but their private layout belongs to the class
    // library, so they are not embedded.
    if (image == mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // Without a script manager no class is accepted; an index of -1 means the image is not one of
    // the manager's assemblies.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

// ---- corlib List<T> ------------------------------------------------------------------------------

std::atomic<bool> s_ListLayoutReported{false};

// Logged once per process, at the check that found the problem.
#define REPORT_LIST_LAYOUT(problem)                                                                          \
    do                                                                                                       \
    {                                                                                                        \
        if (!s_ListLayoutReported.exchange(true))                                                            \
            QUELT_LOG(std::string("System.Collections.Generic.List`1 ") + (problem) +                        \
                          "; list fields of scripts are not serialized",                                     \
                      __FILE__, kLogModeError);                                                              \
    } while (0)

// The runtime names a generic class with its number of type parameters, hence "List`1" for
// List<T>. The image test keeps out a class of the same name defined in a script assembly.
bool IsCorlibList(MonoClass* klass)
{
    return klass != nullptr && mono_class_get_image(klass) == mono_get_corlib() &&
           std::strcmp(mono_class_get_name(klass), "List`1") == 0;
}

// The item array and count of one List<T> class, by name; checked before each use because nothing
// else would stop a different class library from having the engine write a count into a reference.
bool FindListFields(MonoClass* listClass, MonoClassField*& items, MonoClassField*& size)
{
    items = mono_class_get_field_from_name(listClass, "_items");
    size = mono_class_get_field_from_name(listClass, "_size");
    if (items == nullptr || size == nullptr)
    {
        REPORT_LIST_LAYOUT("has no \"_items\" or \"_size\" field");
        return false;
    }
    const uint32_t staticBits = kFieldStatic;
    // The types are checked before the offsets because the bounds below assume a pointer-sized
    // reference and a 4-byte count.
    if ((mono_field_get_flags(items) & staticBits) || (mono_field_get_flags(size) & staticBits) ||
        mono_type_get_type(mono_field_get_type(items)) != MONO_TYPE_SZARRAY ||
        mono_type_get_type(mono_field_get_type(size)) != MONO_TYPE_I4)
    {
        REPORT_LIST_LAYOUT("does not hold its items in \"_items\" (T[]) and its count in \"_size\" (int)");
        return false;
    }
    const int instanceSize = mono_class_instance_size(listClass);
    const uint32_t itemsOffset = mono_field_get_offset(items);
    const uint32_t sizeOffset = mono_field_get_offset(size);
    // Offsets and instance size both count from the start of the object, header included. With a
    // 16-byte header and 8-byte pointers, _items at 16 and _size at 24 pass: 24 is not below 16 +
    // 8. _size at 20 would be aligned but lie inside the reference (20 < 24 and 16 < 24), so it is
    // refused.
    if (itemsOffset < sizeof(MonoObject) || sizeOffset < sizeof(MonoObject) || sizeOffset % 4 != 0 ||
        itemsOffset % sizeof(void*) != 0 || static_cast<int>(itemsOffset + sizeof(void*)) > instanceSize ||
        static_cast<int>(sizeOffset + sizeof(SInt32)) > instanceSize ||
        (sizeOffset < itemsOffset + sizeof(void*) && itemsOffset < sizeOffset + sizeof(SInt32)))
    {
        REPORT_LIST_LAYOUT("has its \"_items\" or \"_size\" field outside the instance");
        return false;
    }
    return true;
}

// ---- classification -------------------------------------------------------------------------------

// The fixed kind of a primitive type code; doubles only where `allowDouble` (arrays hold none).
bool PrimitiveFixedKind(int typeCode, bool allowDouble, Fixed& fixed)
{
    switch (typeCode)
    {
    case MONO_TYPE_BOOLEAN:
        fixed = Fixed::kBool;
        return true;
    case MONO_TYPE_U1:
        fixed = Fixed::kByte;
        return true;
    case MONO_TYPE_I4:
        fixed = Fixed::kInt;
        return true;
    case MONO_TYPE_R4:
        fixed = Fixed::kFloat;
        return true;
    case MONO_TYPE_R8:
        // fixed is written even when the answer is false, so callers must go by the return value.
        fixed = Fixed::kDouble;
        return allowDouble;
    default:
        return false;
    }
}

// Element dispatch of arrays and lists.
FieldPlan ClassifyElements(const TransferScriptInstance& info, MonoClass* elementClass, const char* fieldName,
                           bool log)
{
    // Decides how the elements of an array or list are stored. Element types that match no case,
    // such as nested arrays, lists and doubles, leave the plan with its default kind.
    const CommonMonoClasses& c = *info.commonClasses;
    FieldPlan plan;
    plan.klass = elementClass;
    if (elementClass == nullptr)
        return plan; // its assembly could not be loaded
    const int code = mono_type_get_type(mono_class_get_type(elementClass));
    auto fixed = [&](Fixed f)
    {
        plan.kind = Kind::kArray;
        plan.element = Element::kFixed;
        plan.fixed = f;
    };
    Fixed primitive;
    // With false for doubles, a double element falls through to the switch, where no case takes
    // it.
    if (PrimitiveFixedKind(code, false, primitive))
    {
        fixed(primitive);
        return plan;
    }
    switch (code)
    {
    case MONO_TYPE_STRING:
        plan.kind = Kind::kArray;
        plan.element = Element::kString;
        break;
    case MONO_TYPE_VALUETYPE:
    {
        Fixed f;
        if (ClassifyValueType(elementClass, c, fieldName, log, f))
            fixed(f);
        break;
    }
    case MONO_TYPE_CLASS:
        // Engine objects come first because they are stored as references, which need no nesting
        // and so are allowed at any depth. The depth test stands before AcceptEmbeddedClass, so
        // beyond depth 7 any other class ends the level, even one that could not have been
        // embedded.
        if (GetClassIDFromMonoClass(elementClass) != -1)
        {
            plan.kind = Kind::kArray;
            plan.element = Element::kPPtr;
        }
        else if (info.depth > 7)
            plan.kind = Kind::kStopLevel;
        else if (AcceptEmbeddedClass(elementClass))
        {
            plan.kind = Kind::kArray;
            plan.element = Element::kEmbedded;
        }
        break;
    default:
        break;
    }
    return plan;
}

// Which kind the field is; `log` reports unsupported enums (the walk does, size estimates do not).
FieldPlan ClassifyField(const TransferScriptInstance& info, MonoClassField* field, bool log)
{
    // Works from cheap to costly: flags, then access, then type. Any field that is refused on the
    // way returns the plan in its default state.
    FieldPlan plan;
    const CommonMonoClasses& c = *info.commonClasses;
    const uint32_t flags = mono_field_get_flags(field);
    if ((flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return plan;
    const uint32_t access = flags & kFieldAccessMask;
    // The listed values are private (1), internal (3), protected (4) and protected internal (5).
    // Such a field takes part if its class opts in for all private fields or the field itself
    // carries the serialize attribute.
    const bool restricted = access == 1 || access == 3 || access == 4 || access == 5;
    if (restricted && !info.transferPrivateFields &&
        !HasFieldAttribute(info.scriptClass, field, c.serializeField))
        return plan;

    const char* name = mono_field_get_name(field);
    MonoType* type = mono_field_get_type(field);
    const int code = mono_type_get_type(type);
    // Single doubles are allowed here, unlike in arrays and lists.
    if (PrimitiveFixedKind(code, true, plan.fixed))
    {
        plan.kind = Kind::kFixed;
        return plan;
    }
    switch (code)
    {
    case MONO_TYPE_STRING:
        plan.kind = Kind::kString;
        break;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass != nullptr && ClassifyValueType(klass, c, name, log, plan.fixed))
            plan.kind = Kind::kFixed;
        break;
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        plan.klass = klass;
        if (klass == nullptr)
            break;
        // The order decides the outcome. Engine objects become references before any depth or
        // embedding test, so a script may refer to them from any level. A field of the level's own
        // class is skipped, which stops direct self-embedding; a longer cycle, such as A holding B
        // holding A, is ended by the depth limit. Elements have no own-class test, so an array of
        // the level's own class relies on that limit too.
        if (GetClassIDFromMonoClass(klass) != -1)
            plan.kind = Kind::kPPtr;
        else if (c.animationCurve != nullptr && klass == c.animationCurve)
            plan.kind = Kind::kCurve;
        else if (klass == info.scriptClass)
            plan.kind = Kind::kSkip;
        else if (info.depth > 7)
            plan.kind = Kind::kStopLevel;
        else if (AcceptEmbeddedClass(klass))
            plan.kind = Kind::kEmbedded;
        break;
    }
    case MONO_TYPE_GENERICINST:
    {
        MonoClass* listClass = mono_class_from_mono_type(type);
        // The generic definition is checked once for the process; the closed class of this field
        // is then checked again by FindListFields, since its offsets are what element access
        // depends on.
        if (listClass == nullptr || !IsCorlibList(listClass) || !IsScriptListLayoutSupported())
            break;
        MonoClassField* items = nullptr;
        MonoClassField* size = nullptr;
        if (!FindListFields(listClass, items, size))
            break;
        MonoClass* arrayClass = mono_class_from_mono_type(mono_field_get_type(items));
        plan = ClassifyElements(info, mono_class_get_element_class(arrayClass), name, log);
        // ClassifyElements returns a new plan that replaces the whole old one, so the list members
        // must be set after the assignment or they would be lost.
        plan.listClass = listClass;
        plan.listItems = items;
        plan.listSize = size;
        break;
    }
    case MONO_TYPE_SZARRAY:
        if (MonoClass* arrayClass = mono_class_from_mono_type(type))
            plan = ClassifyElements(info, mono_class_get_element_class(arrayClass), name, log);
        break;
    default:
        break;
    }
    return plan;
}

// Copies the level and moves it to the parent class; a null scriptClass tells the caller there is
// no further script level. The depth stays the same, because base class fields belong to the same
// object and do not nest. The private-field setting is computed again for the parent, so an opt-in
// on a derived class does not expose private fields of its base.
TransferScriptInstance BaseLevel(const TransferScriptInstance& info)
{
    TransferScriptInstance base = info;
    base.scriptClass = nullptr;
    MonoClass* parent = mono_class_get_parent(info.scriptClass);
    const CommonMonoClasses& c = *info.commonClasses;
    if (parent != nullptr && parent != c.monoBehaviour && parent != c.scriptableObject)
    {
        base.scriptClass = parent;
        base.transferPrivateFields = CalculateTransferPrivateVariables(parent);
    }
    return base;
}
} // namespace

ScriptFieldPlan ClassifyScriptField(const TransferScriptInstance& info, MonoClassField* field,
                                    bool logUnsupported)
{
    return ClassifyField(info, field, logUnsupported);
}

TransferScriptInstance ScriptBaseClassLevel(const TransferScriptInstance& info)
{
    return BaseLevel(info);
}

// Reads the attribute from this class alone. A null class, a missing manager or an attribute class
// that was not found all give false, which leaves private fields to their own attributes.
bool CalculateTransferPrivateVariables(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* attribute = manager ? manager->GetCommonClasses().serializePrivateVariables : nullptr;
    if (klass == nullptr || attribute == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// Tells from the types alone whether a level would store anything; no field value is read, so an
// array counts even if it may be empty at run time. The base level is asked separately because the
// runtime lists just the fields a class declares itself.
bool ScriptLevelWritesBytes(const TransferScriptInstance& info)
{
    TransferScriptInstance base = BaseLevel(info);
    if (base.scriptClass != nullptr && ScriptLevelWritesBytes(base))
        return true;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(info.scriptClass, &iterator))
    {
        // Logging is off because this is a query; otherwise an unsupported enum would be reported
        // again by every such call.
        const FieldPlan plan = ClassifyField(info, field, false);
        switch (plan.kind)
        {
        case Kind::kSkip:
            break;
        // Ends the level here, so later fields are not considered. Had an earlier field written
        // something, the function would already have returned true.
        case Kind::kStopLevel:
            return false;
        // An embedded class counts if something inside it does; one without stored fields adds
        // nothing. Raising the depth is what ends the recursion for classes that contain each
        // other: a child of a level at depth 7 has depth 8, where a further class field gives
        // kStopLevel.
        case Kind::kEmbedded:
        {
            TransferScriptInstance child{nullptr, plan.klass, CalculateTransferPrivateVariables(plan.klass),
                                         info.commonClasses, info.depth + 1};
            if (ScriptLevelWritesBytes(child))
                return true;
            break;
        }
        default:
            return true;
        }
    }
    return false;
}

bool IsScriptListLayoutSupported()
{
    static std::once_flag once;
    static bool supported = false;
    // The check runs once, and threads arriving meanwhile wait for its result. A failure is final
    // as well: supported stays false and list fields are left out for the rest of the process.
    std::call_once(
        once,
        []
        {
            MonoClass* list = mono_class_from_name(mono_get_corlib(), "System.Collections.Generic", "List`1");
            if (list == nullptr)
            {
                REPORT_LIST_LAYOUT("is missing");
                return;
            }
            MonoClassField* items = mono_class_get_field_from_name(list, "_items");
            MonoClassField* size = mono_class_get_field_from_name(list, "_size");
            // Inspects the open generic definition, so it covers names, types and the static flag;
            // the offsets are left to FindListFields, which sees the closed class.
            if (items == nullptr || size == nullptr ||
                mono_type_get_type(mono_field_get_type(items)) != MONO_TYPE_SZARRAY ||
                mono_type_get_type(mono_field_get_type(size)) != MONO_TYPE_I4 ||
                (mono_field_get_flags(items) & kFieldStatic) || (mono_field_get_flags(size) & kFieldStatic))
            {
                REPORT_LIST_LAYOUT(
                    "does not hold its items in \"_items\" (T[]) and its count in \"_size\" (int)");
                return;
            }
            supported = true;
        });
    return supported;
}
