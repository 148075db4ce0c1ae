/*
 * Answers a catalogue request as one JSON text, taken from the engine's class and tag tables and
 * from managed assemblies inspected through the Mono API. DescribeScripts starts the engine, fills
 * the two tables directly and leaves the assemblies to DescribeAssemblies, which starts the
 * scripting runtime, loads them into a MonoManager of its own, lists the script classes and reads
 * static fields through ValueWriter. Problems are collected in one shared error list, and a single
 * entry there discards the whole answer. The order matters: the runtime before the manager,
 * BeginScriptBuild before an image is read, EndScriptBuild before the manager is unloaded.
 */
#include "Tools/DataBuilder/ScriptCatalogue.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Tools/DataBuilder/BuilderStartup.h"
#include "Tools/DataBuilder/ScriptBuilder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mono/metadata/blob.h>
#include <mono/metadata/tokentype.h>
#include <nlohmann/json.hpp>

namespace
{
namespace fs = std::filesystem;
using json = nlohmann::json;

// ECMA-335 FieldAttributes.
constexpr uint32_t kFieldAccessMask = 0x7;
// The access is a number in the low three bits, not a set of flags, so it is masked and compared
// whole: a public static field has 0x16, which masks to 0x6, while a test of single bits would
// also accept 0x2 or 0x4.
constexpr uint32_t kFieldPublic = 0x6;
constexpr uint32_t kFieldStatic = 0x10;

// Limit for the recursion in ValueWriter::Write. The walk keeps no record of visited objects, so a
// cycle, such as a node whose public field refers to itself, ends here with an error instead of
// recursing without end. The static field itself is depth 0; depth 32 is still written and depth
// 33 is refused.
constexpr int kMaxValueDepth = 32;

// Tags 0-7 are the engine's built-in ones (Tags.h); the user tags start at kFirstUserTag.
constexpr UInt32 kBuiltinTagEnd = 8;

// Joins namespace and name with a dot: Star in the namespace Game gives "Game.Star", and without a
// namespace just "Star". FindClass takes the same form apart at its last dot, so the two have to
// change together. A null class gives an empty string.
std::string FullName(MonoClass* klass)
{
    if (klass == nullptr)
        return std::string();
    const char* nameSpace = mono_class_get_namespace(klass);
    const std::string name = mono_class_get_name(klass);
    return nameSpace != nullptr && *nameSpace != '\0' ? std::string(nameSpace) + "." + name : name;
}

std::string TypeName(MonoType* type)
{
    // The runtime allocates this text for the caller, so it is copied and then released with
    // mono_free, the counterpart of the runtime's own allocator.
    char* name = mono_type_get_name(type);
    std::string text = name != nullptr ? name : "";
    mono_free(name);
    return text;
}

// The runtime's text of an exception (type, message, inner exceptions and trace).
std::string ExceptionText(MonoObject* exception)
{
    MonoObject* failure = nullptr;
    // The exception's ToString is managed code that can raise as well. The second exception lands
    // in `failure`, and the class name then stands in for the text.
    MonoString* text = mono_object_to_string(exception, &failure);
    if (failure != nullptr || text == nullptr)
        return FullName(mono_object_get_class(exception));
    return MonoStringToCpp(text);
}

// Accepts only a bare file name, because the name is later appended to the managed folder and must
// stay directly inside it. "A.dll" passes; ".dll" fails the length test, "sub/A.dll" the separator
// test, and "A.DLL" the suffix test, which is case-sensitive.
bool IsPlainAssemblyName(const std::string& name)
{
    // The set of refused characters is built with an explicit length of 3 so that it includes the
    // NUL character; without the length the string would end before it.
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0 &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// ---- the class table and script classes -------------------------------------------------------------

json ClassTable()
{
    json table = json::object();
    // The JSON object keeps its keys sorted, so the output does not depend on the order in which
    // the registry is walked.
    for (const auto& [classID, record] : Object::GetRegisteredClasses())
        table[record.className] = classID;
    return table;
}

// The built-in tags that have a name, by name.
json BuiltinTagTable()
{
    json table = json::object();
    for (UInt32 tag = 0; tag < kBuiltinTagEnd; ++tag)
    {
        const std::string name = TagToString(tag);
        if (!name.empty())
            table[name] = tag;
    }
    return table;
}

// The serialized fields of `info`'s level and its bases, topmost base first, as the player walks them.
void AddSerializedFields(const TransferScriptInstance& info, json& fields)
{
    ForEachTransferredScriptField(info,
                                  [&](MonoClassField* field, const ScriptFieldPlan&)
                                  {
                                      // An array, not an object keyed by field name, because
                                      // object keys are sorted and the order of serialization
                                      // would be lost.
                                      fields.push_back({{"name", mono_field_get_name(field)},
                                                        {"type", TypeName(mono_field_get_type(field))}});
                                  });
}

// Every top-level, non-generic class of the image that derives from MonoBehaviour or ScriptableObject.
json ScriptClasses(MonoImage* image, const CommonMonoClasses& common)
{
    json classes = json::object();
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Row 1 is the module's own pseudo-class.
    for (int row = 2; row <= rows; ++row)
    {
        // A type token is the table's number in the high byte and a row number counted from 1
        // below it, so row 2 is 0x02000002. This is also why the loop includes `rows` itself.
        MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | static_cast<uint32_t>(row));
        // A generic definition carries a backtick and its parameter count in its metadata name,
        // which is what the character search finds. A row for which the runtime gives no class is
        // passed over without an error.
        if (klass == nullptr || mono_class_get_nesting_type(klass) != nullptr ||
            std::strchr(mono_class_get_name(klass), '`') != nullptr)
            continue;
        const char* kind = nullptr;
        // Either common class may be null, and the test for it is then skipped. The last argument
        // leaves interfaces out of the check.
        if (common.monoBehaviour != nullptr && mono_class_is_subclass_of(klass, common.monoBehaviour, false))
            kind = "MonoBehaviour";
        else if (common.scriptableObject != nullptr &&
                 mono_class_is_subclass_of(klass, common.scriptableObject, false))
            kind = "ScriptableObject";
        // mono_class_is_subclass_of also holds for the class itself, so the two base classes would
        // list themselves when the image is the one that defines them.
        if (kind == nullptr || klass == common.monoBehaviour || klass == common.scriptableObject)
            continue;
        json fields = json::array();
        // Only the class is given and no instance is created, so abstract classes can be described
        // as well.
        AddSerializedFields(MakeTransferScriptInstance(nullptr, klass), fields);
        classes[FullName(klass)] = {
            {"base", FullName(mono_class_get_parent(klass))},
            {"abstract", (mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0},
            {"kind", kind},
            {"fields", std::move(fields)}};
    }
    return classes;
}

// ---- static values ------------------------------------------------------------------------------------

// The shortest decimal that reads back as `value`, as the double JSON writes.
double ShortestFloat(float value)
{
    // to_chars without a precision gives the fewest digits that identify the float. Widening
    // directly to double would expose the rounding: 8.8f would be written as 8.800000190734863,
    // whereas the text "8.8" read back as a double is written as 8.8. One byte is held back
    // because to_chars writes no terminator and strtod needs one.
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text) - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

// Turns managed values into JSON by recursion. Write chooses by the runtime class of the object;
// WriteArray and WriteInstance call Write again for each element or field with a longer path and a
// depth one greater. The first refusal adds one error and unwinds through every level as false, so
// `out` may be partly filled and must then be dropped.
class ValueWriter
{
public:
    ValueWriter(MonoClass* engineObject, std::vector<std::string>& errors)
        : m_EngineObject(engineObject), m_Errors(errors)
    {
    }

    // The value of `object` (a reference, or a boxed value) into `out`; false after one error.
    bool Write(MonoObject* object, json& out, const std::string& where, int depth)
    {
        if (object == nullptr)
        {
            out = nullptr;
            return true;
        }
        // Tested after null, so a null reference is accepted at whatever depth it is found.
        if (depth > kMaxValueDepth)
            return Refuse(where, "nests deeper than " + std::to_string(kMaxValueDepth) + " levels");
        MonoClass* klass = mono_object_get_class(object);
        // A string has a type code of its own that is neither class nor value type. Without this
        // branch it would reach the unboxing below, which is valid only for boxed value types.
        if (klass == mono_get_string_class())
        {
            out = MonoStringToCpp(reinterpret_cast<MonoString*>(object));
            return true;
        }
        MonoType* type = mono_class_get_type(klass);
        // An enum's own type code is that of a value type, so without this branch it would be
        // written as an object of its fields. The underlying type selects the width to read: an
        // enum over byte holding 3 reads one byte and gives 3.
        if (mono_class_is_enum(klass))
            return WritePrimitive(mono_type_get_type(mono_class_enum_basetype(klass)),
                                  mono_object_unbox(object), out, where, klass);
        const int code = mono_type_get_type(type);
        if (code == MONO_TYPE_SZARRAY)
            return WriteArray(reinterpret_cast<MonoArray*>(object), klass, out, where, depth);
        // This has to precede the general branches: a delegate has the type code of an ordinary
        // class and would otherwise be walked field by field.
        if (code == MONO_TYPE_ARRAY || code == MONO_TYPE_PTR || code == MONO_TYPE_FNPTR ||
            code == MONO_TYPE_I || code == MONO_TYPE_U || mono_class_is_delegate(klass))
            return Refuse(where, "is a " + TypeName(type) + ", which has no description");
        if (m_EngineObject != nullptr && mono_class_is_subclass_of(klass, m_EngineObject, false))
            return Refuse(where, "is an engine object (" + FullName(klass) + ")");
        if (code != MONO_TYPE_CLASS && code != MONO_TYPE_VALUETYPE && code != MONO_TYPE_GENERICINST)
            return WritePrimitive(code, mono_object_unbox(object), out, where, klass);
        return WriteInstance(object, klass, out, where, depth);
    }

    // Returns false in every case so that callers can report and leave in one statement. The path
    // leads the message, as in "Settings.levels[2].icon: the value is an engine object (...)".
    bool Refuse(const std::string& where, const std::string& problem)
    {
        m_Errors.push_back(where + ": the value " + problem);
        return false;
    }

private:
    // Copies the bytes instead of casting the pointer, so no alignment or aliasing is assumed. T
    // must be trivially copyable and as wide as the type code says.
    template <class T> static T Read(const void* data)
    {
        T value;
        std::memcpy(&value, data, sizeof(T));
        return value;
    }

    // `data` points at the raw value inside the box. `klass` serves only the message of the
    // default case; for an enum it is the enum's class, not its underlying type.
    bool WritePrimitive(int code, const void* data, json& out, const std::string& where, MonoClass* klass)
    {
        switch (code)
        {
        case MONO_TYPE_BOOLEAN:
            out = Read<UInt8>(data) != 0;
            return true;
        // A char is written as the number of its UTF-16 code unit, so 'A' gives 65 and not a
        // one-letter string.
        case MONO_TYPE_CHAR:
        case MONO_TYPE_U2:
            out = Read<UInt16>(data);
            return true;
        case MONO_TYPE_I1:
            out = Read<int8_t>(data);
            return true;
        case MONO_TYPE_U1:
            out = Read<UInt8>(data);
            return true;
        case MONO_TYPE_I2:
            out = Read<SInt16>(data);
            return true;
        case MONO_TYPE_I4:
            out = Read<SInt32>(data);
            return true;
        case MONO_TYPE_U4:
            out = Read<UInt32>(data);
            return true;
        case MONO_TYPE_I8:
            out = Read<int64_t>(data);
            return true;
        case MONO_TYPE_U8:
            out = Read<uint64_t>(data);
            return true;
        case MONO_TYPE_R4:
        {
            const float value = Read<float>(data);
            // JSON has no notation for NaN or infinity. The library would write them as null,
            // which a reader could not tell from a null reference.
            if (!std::isfinite(value))
                return Refuse(where, "is not a finite number");
            out = ShortestFloat(value);
            return true;
        }
        case MONO_TYPE_R8:
        {
            const double value = Read<double>(data);
            if (!std::isfinite(value))
                return Refuse(where, "is not a finite number");
            out = value;
            return true;
        }
        default:
            return Refuse(where, "is a " + FullName(klass) + ", which has no description");
        }
    }

    bool WriteArray(MonoArray* array, MonoClass* arrayClass, json& out, const std::string& where, int depth)
    {
        MonoClass* element = mono_class_get_element_class(arrayClass);
        const bool byValue = mono_class_is_valuetype(element);
        const int size = mono_array_element_size(arrayClass);
        const uintptr_t count = mono_array_length(array);
        out = json::array();
        for (uintptr_t i = 0; i < count; ++i)
        {
            // Value-type elements lie inline in the array, so each is boxed to give Write an
            // object; reference elements are read as they are and may be null. `size` is the
            // stride: in an int array it is 4, and element 3 starts 12 bytes after the first.
            MonoObject* item = byValue ? mono_value_box(mono_domain_get(), element,
                                                        mono_array_addr_with_size(array, size, i))
                                       : mono_array_get(array, MonoObject*, i);
            json value;
            if (!Write(item, value, where + "[" + std::to_string(i) + "]", depth + 1))
                return false;
            out.push_back(std::move(value));
        }
        return true;
    }

    // The public instance fields of the class and its bases (topmost first, System.Object and
    // System.ValueType have none).
    bool WriteInstance(MonoObject* object, MonoClass* klass, json& out, const std::string& where, int depth)
    {
        std::vector<MonoClass*> levels;
        // The walk goes upwards from the class, and inserting at the front reverses it: for C
        // deriving from B the levels become Object, B, C.
        for (MonoClass* level = klass; level != nullptr; level = mono_class_get_parent(level))
            levels.insert(levels.begin(), level);
        out = json::object();
        for (MonoClass* level : levels)
        {
            // mono_class_get_fields lists only the fields a class declares itself, so each level
            // starts an enumeration of its own from a null iterator.
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(level, &iterator))
            {
                const uint32_t flags = mono_field_get_flags(field);
                if ((flags & kFieldStatic) != 0 || (flags & kFieldAccessMask) != kFieldPublic)
                    continue;
                const char* name = mono_field_get_name(field);
                json value;
                // The runtime boxes a value-type field and hands back the reference of any other,
                // so Write can treat both alike.
                if (!Write(mono_field_get_value_object(mono_domain_get(), field, object), value,
                           where + "." + name, depth + 1))
                    return false;
                // Levels run base first, so when a derived class declares a public field with the
                // name of a base field, the derived value replaces the base one.
                out[name] = std::move(value);
            }
        }
        return true;
    }

    // May be null when the engine assembly yields no such class; the test for engine objects is
    // then skipped.
    MonoClass* m_EngineObject;
    std::vector<std::string>& m_Errors;
};

// Runs the class's static constructor (once per process, as the runtime does); false with the
// exception's text when it raised.
bool RunStaticConstructor(MonoClass* klass, std::string& error)
{
    MonoClass* helpers =
        mono_class_from_name(mono_get_corlib(), "System.Runtime.CompilerServices", "RuntimeHelpers");
    // Looked up by name and parameter count, here one parameter.
    MonoMethod* run =
        helpers != nullptr ? mono_class_get_method_from_name(helpers, "RunClassConstructor", 1) : nullptr;
    if (run == nullptr)
    {
        error = "the class library has no RuntimeHelpers.RunClassConstructor";
        return false;
    }
    // A RuntimeTypeHandle holds the runtime's type.
    MonoType* handle = mono_class_get_type(klass);
    // For a value-type parameter, mono_runtime_invoke expects the address of the value. The handle
    // is a struct of one pointer, so the address of the local pointer serves as the address of the
    // struct.
    void* arguments[] = {&handle};
    MonoObject* exception = nullptr;
    // With somewhere to put it, a managed exception comes back as an object, and its text can go
    // into the error list.
    mono_runtime_invoke(run, nullptr, arguments, &exception);
    if (exception == nullptr)
        return true;
    error = "its static constructor raised " + ExceptionText(exception);
    return false;
}

// Runs the static constructor before the first read, so that field initializers have taken effect.
// Only fields declared by the class itself are listed, unlike WriteInstance, which includes the
// bases. The first value refused ends the class with false and a partly filled `out`, which the
// caller drops.
bool StaticValues(MonoClass* klass, MonoClass* engineObject, json& out, std::vector<std::string>& errors)
{
    const std::string name = FullName(klass);
    std::string error;
    if (!RunStaticConstructor(klass, error))
    {
        errors.push_back(name + ": " + error);
        return false;
    }
    ValueWriter writer(engineObject, errors);
    out = json::object();
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        const uint32_t flags = mono_field_get_flags(field);
        if ((flags & kFieldStatic) == 0 || (flags & kFieldAccessMask) != kFieldPublic)
            continue;
        const char* fieldName = mono_field_get_name(field);
        json value;
        // A static field needs no object, hence the null. Paths start as "Class.field" at depth 0.
        if (!writer.Write(mono_field_get_value_object(mono_domain_get(), field, nullptr), value,
                          name + "." + fieldName, 0))
            return false;
        out[fieldName] = std::move(value);
    }
    return true;
}

// Splits at the last dot: "Game.Data.Levels" is looked up as Levels in the namespace Game.Data.
// Images are searched in the order of the request and the first match wins; null when none has the
// class.
MonoClass* FindClass(const std::vector<MonoImage*>& images, const std::string& fullName)
{
    const size_t dot = fullName.rfind('.');
    const std::string nameSpace = dot == std::string::npos ? std::string() : fullName.substr(0, dot);
    const std::string name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    for (MonoImage* image : images)
        if (MonoClass* klass = mono_class_from_name(image, nameSpace.c_str(), name.c_str()))
            return klass;
    return nullptr;
}

// The script part of the answer, with the assemblies loaded by a script manager of its own (the one a
// build uses, so that fields are classified against the same common classes).
bool DescribeAssemblies(const ScriptCatalogueRequest& request, json& answer, std::vector<std::string>& errors)
{
    // All names are checked before the function gives up, so one run reports every bad one, and
    // this happens before the runtime is started.
    for (const std::string& name : request.assemblies)
        if (!IsPlainAssemblyName(name))
            errors.push_back("the assembly name \"" + name +
                             "\" is not a plain .dll file name of the managed folder");
    if (!request.staticClasses.empty() && request.assemblies.empty())
        errors.push_back("static values are looked for in the described assemblies, and none is named");
    if (!errors.empty())
        return false;
    if (request.managedFolder.empty())
    {
        errors.push_back(
            "script classes need the managed assemblies: give the Managed folder (--managed DIR)");
        return false;
    }
    std::string error;
    if (!StartBuilderScriptingRuntime(request.managedFolder, error))
    {
        errors.push_back(error);
        return false;
    }
    std::error_code failure;
    // The overloads with an error code keep a file system failure from being thrown as an
    // exception.
    const fs::path folder = fs::weakly_canonical(fs::absolute(request.managedFolder, failure), failure);
    for (const std::string& name : request.assemblies)
        if (!fs::is_regular_file(folder / name, failure))
            errors.push_back("the managed folder \"" + folder.string() + "\" has no assembly \"" + name +
                             "\"");
    // The last early return. From here on a manager exists, and every path has to reach
    // EndScriptBuild and UnloadObject at the end.
    if (!errors.empty())
        return false;

    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID(MonoManager)));
    manager->Reset();
    std::vector<std::string>& names = manager->GetAssemblyNames();
    // Index 0 is the engine assembly, index 1 is never loaded.
    names = {"QueltEngine.dll", ""};
    // Keeps one slot per assembly: a request for QueltEngine.dll, A.dll and A.dll again leaves the
    // list as QueltEngine.dll, the empty slot and A.dll.
    for (const std::string& name : request.assemblies)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    bool succeeded = BeginScriptBuild(*manager, "the script catalogue", request.managedFolder, {}, errors);
    if (succeeded)
    {
        MonoImage* engine = manager->GetEngineImage();
        MonoClass* engineObject =
            engine != nullptr ? mono_class_from_name(engine, "QueltEngine", "Object") : nullptr;
        std::vector<MonoImage*> images;
        json assemblies = json::object();
        for (const std::string& name : request.assemblies)
        {
            // The index is looked up by name because the loop's position does not match the
            // manager's list, which has two leading slots and no duplicates.
            MonoImage* image = manager->GetImage(manager->GetAssemblyIndexFromAssemblyName(name));
            images.push_back(image);
            assemblies[name] = ScriptClasses(image, manager->GetCommonClasses());
        }
        answer["scriptAssemblies"] = std::move(assemblies);
        json statics = json::object();
        for (const std::string& name : request.staticClasses)
        {
            MonoClass* klass = FindClass(images, name);
            // A missing class fails the request but not the loop, so the remaining classes are
            // still examined and their problems reported in the same run.
            if (klass == nullptr)
            {
                errors.push_back("static values of \"" + name +
                                 "\": none of the described assemblies has the class");
                succeeded = false;
                continue;
            }
            json values;
            if (StaticValues(klass, engineObject, values, errors))
                statics[name] = std::move(values);
            else
                succeeded = false;
        }
        if (!request.staticClasses.empty())
            answer["staticValues"] = std::move(statics);
    }
    // Runs after a failed BeginScriptBuild too, and before the manager that the build was begun
    // with is unloaded.
    EndScriptBuild();
    UnloadObject(manager);
    return succeeded;
}
} // namespace

ScriptCatalogueResult DescribeScripts(const ScriptCatalogueRequest& request)
{
    InitializeDataBuilderEngine();
    ScriptCatalogueResult result;
    json answer = json::object();
    if (request.classIDs)
        answer["classIDs"] = ClassTable();
    if (request.builtinTags)
        answer["builtinTags"] = BuiltinTagTable();
    // Static classes without assemblies also go in, so that the request is refused with an
    // explanation instead of being ignored. Success is judged below by the error list, so a
    // failure in there has to leave an entry.
    if (!request.assemblies.empty() || !request.staticClasses.empty())
        DescribeAssemblies(request, answer, result.errors);
    result.succeeded = result.errors.empty();
    if (result.succeeded)
        result.json = answer.dump(1) + "\n";
    return result;
}
