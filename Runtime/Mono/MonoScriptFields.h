// Runtime/Mono/MonoScriptFields.h
// Script-field serialization: the walk over a managed instance's fields that every transfer kind
// (StreamedBinaryRead, StreamedBinaryWrite, ProxyTransfer, RemapPPtrTransfer) runs, so that what one
// kind writes the next one reads. Player files carry no type trees: the fields' declaration order is
// the data format.
//
// Which fields take part (one class level at a time, topmost base first; the engine's MonoBehaviour
// and ScriptableObject and their bases never take part):
//   - not static, not read-only, not [NonSerialized];
//   - public, or private / internal / protected with [SerializeField], or any access when the
//     declaring class carries [SerializePrivateVariables] (decided per class level);
//   - of a supported kind: bool, byte, int, float, double, string, byte- or int-based enums, the
//     QueltEngine value types Vector2/3/4, Quaternion, Matrix4x4, Rect, Color, LayerMask, references
//     to engine objects (PPtr), [Serializable] classes of the loaded script assemblies (embedded, at
//     most 8 levels deep), and one-dimensional arrays or corlib List<T> of those (no double elements).
//     Other kinds are skipped silently; an enum of another width logs "Unsupported enum type: %s".
//
// Managed memory: fixed-size values are transferred in place at the field's address; references
// (strings, arrays, lists, embedded instances, wrappers) are stored only through the runtime
// (field set / array set with write barrier). Managed objects are held on the native stack only,
// where the collector scans conservatively.
//
// Reading guards the counts of embedded-class arrays: a negative count, one larger than the bytes
// left can hold, or one above kMaxScriptArrayCount fails the object's read (the cached reader's
// corruption report and sticky flag) before anything is allocated. A stored reference whose object is
// not of the field's managed class (data written for another declaration of the script) reads as null.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct CommonMonoClasses;

// One level of the walk.
struct TransferScriptInstance
{
    // The object whose fields are transferred; null only for the element template of an
    // embedded-class array in the type-tree kind.
    MonoObject* instance = nullptr;
    // The class whose own declared fields this level walks.
    MonoClass* scriptClass = nullptr;
    // scriptClass carries QueltEngine.SerializePrivateVariables.
    bool transferPrivateFields = false;
    const CommonMonoClasses* commonClasses = nullptr;
    // 0 for the script instance, the owner's depth + 1 for an embedded instance.
    int depth = 0;
};

// An array or list of embedded class instances.
struct TransferArrayScriptInstance
{
    MonoArray* array = nullptr;
    MonoClass* elementClass = nullptr;
    const CommonMonoClasses* commonClasses = nullptr;
    MonoClassField* ownerField = nullptr;
    // The object holding ownerField (for a list, the list object).
    MonoObject* owner = nullptr;
    // A list's item count; when present it, not the array's length, is the element count.
    SInt32* countCell = nullptr;
    int depth = 0;
};

// One engine-object reference during a transfer.
struct MonoPPtr
{
    SInt32 instanceID = 0;
    // The type-tree name ("PPtr<$" + class name + ">"); only the type-tree kind fills it.
    char typeStringBuffer[128] = {};
    MonoClass* fieldClass = nullptr;

    int GetInstanceID() const { return instanceID; }
    void SetInstanceID(int id) { instanceID = id; }
};

// The managed class is checked against the wrapper after reading (see above), not by class ID.
inline int ReferencedClassID(const MonoPPtr*)
{
    return ClassID(Object);
}

template <> struct SerializeTraits<MonoPPtr>
{
    static const char* GetTypeString() { return "PPtr<$>"; }
    static constexpr bool kIsBasicType = false;
    static constexpr size_t kMinStreamSize = 8;
    template <class TransferFunction> static void Transfer(MonoPPtr& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// ---- Field selection ---------------------------------------------------------------------------
// What one field of one level is transferred as. Every transfer kind decides through
// ClassifyScriptField, and so must any other walk that has to agree with the data format (the data
// builder fills script fields from descriptions with it).

enum class ScriptFieldKind
{
    kSkip,
    // The embedding depth is exhausted: this field and the rest of the level are not transferred.
    kStopLevel,
    kFixed,
    kString,
    kPPtr,
    // AnimationCurve: transferred as its engine float curve ("AnimationCurve").
    kCurve,
    kEmbedded,
    kArray
};

// The engine records the fixed-size kinds are transferred as (the managed value types match them
// field for field): bool and byte as UInt8, int as SInt32, then float, double, Vector2f, Vector3f,
// Vector4f, Quaternionf, Matrix4x4f, Rectf, ColorRGBAf and BitField.
enum class ScriptFixedKind
{
    kBool,
    kByte,
    kInt,
    kFloat,
    kDouble,
    kVector2,
    kVector3,
    kVector4,
    kQuaternion,
    kMatrix,
    kRect,
    kColor,
    kLayerMask
};

// The element kind of an array or list (kind kArray).
enum class ScriptElementKind
{
    kFixed,
    kString,
    kPPtr,
    kEmbedded
};

struct ScriptFieldPlan
{
    ScriptFieldKind kind = ScriptFieldKind::kSkip;
    // kFixed fields and kFixed elements.
    ScriptFixedKind fixed = ScriptFixedKind::kInt;
    ScriptElementKind element = ScriptElementKind::kFixed;
    // The field's class (reference, embedded) or the element class (arrays).
    MonoClass* klass = nullptr;
    // The corlib List<T> class of a list field, null for a plain array; its item array and count.
    MonoClass* listClass = nullptr;
    MonoClassField* listItems = nullptr;
    MonoClassField* listSize = nullptr;
};

// How `field` of the level `info` is transferred (info.commonClasses must be set). `logUnsupported`
// reports enums of another width ("Unsupported enum type: %s"), as the transfer walk does.
ScriptFieldPlan ClassifyScriptField(const TransferScriptInstance& info, MonoClassField* field,
                                    bool logUnsupported);
// The level of info's base class (same instance and depth), or a level with a null scriptClass when
// the base is the engine's MonoBehaviour or ScriptableObject (or there is none).
TransferScriptInstance ScriptBaseClassLevel(const TransferScriptInstance& info);

// Calls visit(field, plan) for every field of the level `info` and of its bases that is transferred
// (the topmost base first, each level in declaration order), as ClassifyScriptField decides without
// logging: the walk for code outside the transfer that must agree with the data format.
template <class Visit> void ForEachTransferredScriptField(const TransferScriptInstance& info, Visit&& visit)
{
    const TransferScriptInstance base = ScriptBaseClassLevel(info);
    if (base.scriptClass != nullptr)
        ForEachTransferredScriptField(base, visit);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(info.scriptClass, &iterator))
    {
        const ScriptFieldPlan plan = ClassifyScriptField(info, field, false);
        if (plan.kind == ScriptFieldKind::kStopLevel)
            return;
        if (plan.kind != ScriptFieldKind::kSkip)
            visit(field, plan);
    }
}

// Whether one element of the level's class puts any byte into the stream: an element of a class whose
// levels transfer nothing takes none, so the bytes left cannot bound such an array's count.
bool ScriptLevelWritesBytes(const TransferScriptInstance& info);

// The largest element count of an embedded-class array that a read accepts.
constexpr SInt32 kMaxScriptArrayCount = 1 << 20;

// The class carries QueltEngine.SerializePrivateVariables.
bool CalculateTransferPrivateVariables(MonoClass* klass);
// Writes "PPtr<$" + the class's name + ">" into the reference's buffer ("PPtr<$>" without a class);
// a name too long for the buffer is cut so that the closing '>' always fits.
void CalculateMonoPPtrTypeString(MonoPPtr& pptr, MonoClass* klass);

// The level record of a script instance (depth 0) with the script manager's common classes; null
// commons when there is no script manager.
TransferScriptInstance MakeTransferScriptInstance(MonoObject* instance, MonoClass* klass);

// Transfers the fields of one level (base classes first), then runs the level's closing step.
// Instantiated for the four live transfer kinds.
template <class TransferFunction>
void TransferScriptData(TransferScriptInstance& info, TransferFunction& transfer);

// The corlib List<T> fields that hold the items and the count, found by name and checked once (on
// first use): "_items" an array reference, "_size" a 32-bit count inside the instance. False (after
// one logged error) when the class library lays its list out otherwise; lists are then skipped.
bool IsScriptListLayoutSupported();
