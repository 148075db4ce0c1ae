/*
 * Turns the script part of a project description into live managed objects: it hosts the scripting
 * runtime, loads the project's assemblies, and lays JSON values over each component's managed
 * instance. FillScriptFields starts the walk at the component's instance. FillLevel then visits
 * the fields that ForEachTransferredScriptField hands out, FillField picks a reader by the field's
 * plan, and embedded classes lead back into FillLevel one level deeper. A value that fails to read
 * is reported through JSONRead and the walk goes on, so one run can gather many errors. The
 * file-level state covers two separate spans: the runtime, and one build between BeginScriptBuild
 * and EndScriptBuild.
 */
#include "Tools/DataBuilder/ScriptBuilder.h"

#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/AssemblyFileCheck.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCurve.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Whether the script classes are the scripting host's (RegisterScriptBuilderClasses ran).
bool s_ScriptClassesRegistered = false;

// The runtime of this process: started once, over one managed folder.
bool s_RuntimeStarted = false;
// Canonical path of the folder the runtime was started over. It is compared as text with later
// requests, and only while s_RuntimeStarted is true.
std::string s_RuntimeFolder;

// BeginScriptBuild's changes, undone by EndScriptBuild.
bool s_InScriptBuild = false;
// This and the saved manager hold meaningful values only while s_InScriptBuild is true.
std::string s_SavedCurrentDirectory;
GameManager* s_SavedMonoManager = nullptr;

// Gives the domain current on the calling thread, so the runtime must be running before anything
// here allocates an array.
MonoDomain* Domain()
{
    return mono_domain_get();
}

// Gives "Namespace.Name", or the bare name for a class in the global namespace, where Mono reports
// an empty namespace.
std::string FullClassName(MonoClass* klass)
{
    const char* nameSpace = mono_class_get_namespace(klass);
    std::string name =
        nameSpace != nullptr && *nameSpace != '\0' ? std::string(nameSpace) + "." : std::string();
    return name + mono_class_get_name(klass);
}

// Whether reading the current node recorded an error (JSONRead leaves the value unchanged then).
class ErrorWatch
{
public:
    // Takes the error count at construction, so the watch must be created before the read it
    // judges. Errors recorded earlier do not count: with 2 errors already present, Clean() stays
    // true until a third arrives.
    explicit ErrorWatch(const JSONRead& transfer) : m_Transfer(transfer), m_Count(transfer.GetErrors().size())
    {
    }
    bool Clean() const { return m_Transfer.GetErrors().size() == m_Count; }

private:
    // Held by reference, so a watch must not outlive its reader.
    const JSONRead& m_Transfer;
    size_t m_Count;
};

// ---- values -----------------------------------------------------------------------------------------

// Reads one fixed-size value of the kind into `value` (the current value is the starting point, so a
// composite given in part keeps the rest); false on error.
template <class Native> bool ReadNative(JSONRead& transfer, Native& value)
{
    ErrorWatch watch(transfer);
    transfer.ReadValue(value);
    return watch.Clean();
}

// Reads through a real bool so that ReadValue is given a boolean and not a number. A successful
// read stores exactly 0 or 1, and a failed one leaves the byte as it was.
bool ReadBoolByte(JSONRead& transfer, UInt8& value)
{
    bool flag = value != 0;
    if (!ReadNative(transfer, flag))
        return false;
    value = flag ? 1 : 0;
    return true;
}

// Calls `function` with a default value of the kind's engine record type.
template <class Function> void WithFixedType(ScriptFixedKind fixed, Function&& function)
{
    // The argument mainly carries a type: the generic callback is compiled once for each record
    // type, and the switch picks the instance at run time. Bool and byte share UInt8, so the
    // callback still needs the kind to tell them apart. A kind with no case here calls nothing.
    switch (fixed)
    {
    case ScriptFixedKind::kBool:
    case ScriptFixedKind::kByte:
        function(UInt8());
        break;
    case ScriptFixedKind::kInt:
        function(SInt32());
        break;
    case ScriptFixedKind::kFloat:
        function(float());
        break;
    case ScriptFixedKind::kDouble:
        function(double());
        break;
    case ScriptFixedKind::kVector2:
        function(Vector2f());
        break;
    case ScriptFixedKind::kVector3:
        function(Vector3f());
        break;
    case ScriptFixedKind::kVector4:
        function(Vector4f());
        break;
    case ScriptFixedKind::kQuaternion:
        function(Quaternionf());
        break;
    case ScriptFixedKind::kMatrix:
        function(Matrix4x4f());
        break;
    case ScriptFixedKind::kRect:
        function(Rectf());
        break;
    case ScriptFixedKind::kColor:
        function(ColorRGBAf());
        break;
    case ScriptFixedKind::kLayerMask:
        function(BitField());
        break;
    }
}

// The record type settles most cases at compile time; only UInt8 needs the run-time kind, to
// separate true/false from a byte number. Doubles go through the reader's own ReadDouble. False
// means the caller must not store the value.
template <class Native> bool ReadFixed(JSONRead& transfer, ScriptFixedKind fixed, Native& value)
{
    if constexpr (std::is_same_v<Native, UInt8>)
    {
        if (fixed == ScriptFixedKind::kBool)
            return ReadBoolByte(transfer, value);
    }
    if constexpr (std::is_same_v<Native, double>)
        return transfer.ReadDouble(value);
    else
        return ReadNative(transfer, value);
}

// Works as read, modify, write on the managed field. The value left by the script's constructor is
// loaded first, so describing only x = 5 over an initial (1, 2, 3) stores (5, 2, 3). After an
// error nothing is written back.
void FillFixedField(JSONRead& transfer, MonoObject* instance, MonoClassField* field, ScriptFixedKind fixed)
{
    WithFixedType(fixed,
                  [&](auto initial)
                  {
                      auto value = initial;
                      // Mono copies raw bytes into and out of this local, which is only valid for
                      // a type without copy logic of its own.
                      static_assert(std::is_trivially_copyable_v<decltype(value)>);
                      // The managed value types are laid out like the engine records (checked at start-up).
                      mono_field_get_value(instance, field, &value);
                      if (ReadFixed(transfer, fixed, value))
                          mono_field_set_value(instance, field, &value);
                  });
}

// Builds a new array of `count` elements, which Mono zero-fills. An element that fails to read
// keeps its zero bytes, and the remaining elements are still read so that their errors are
// reported too.
MonoArray* ReadFixedArray(JSONRead& transfer, MonoClass* elementClass, ScriptFixedKind fixed, size_t count)
{
    MonoArray* array = mono_array_new(Domain(), elementClass, count);
    WithFixedType(fixed,
                  [&](auto initial)
                  {
                      typedef decltype(initial) Native;
                      // The copy below steps through the array by sizeof(Native), so the managed
                      // element must have that same size. With a 12-byte record, element 2 is
                      // written at byte 24; if the managed element took 16 bytes it would start at
                      // byte 32, and the write would land inside element 1.
                      if (static_cast<size_t>(mono_array_element_size(
                              mono_object_get_class(reinterpret_cast<MonoObject*>(array)))) != sizeof(Native))
                      {
                          transfer.ReportError("the element type's managed layout differs from the engine's");
                          return;
                      }
                      for (size_t i = 0; i < count; ++i)
                      {
                          transfer.EnterElement(i);
                          // Each element starts from the default value, not from the element
                          // before it, so parts left out of one element do not leak in from its
                          // neighbour.
                          Native value = initial;
                          // A plain memory copy is enough because the fixed kinds hold no object
                          // references. The reference arrays in ReadArray use mono_array_setref
                          // instead.
                          if (ReadFixed(transfer, fixed, value))
                              std::memcpy(mono_array_addr_with_size(array, sizeof(Native), i), &value,
                                          sizeof(Native));
                          transfer.LeaveElement();
                      }
                  });
    return array;
}

// A string value; false (nothing made) on error.
bool ReadString(JSONRead& transfer, MonoString*& value)
{
    std::string text;
    ErrorWatch watch(transfer);
    transfer.ReadValue(text);
    if (!watch.Clean())
        return false;
    // The managed string is made only after a clean read. On failure the caller's pointer is
    // untouched and the caller skips the store, so a field keeps its initial string.
    value = MonoStringNew(text);
    return true;
}

// A reference to a produced object, as the wrapper the player's reader would store: the object's
// managed object, which must be an instance of the field's managed class.
bool ReadReference(JSONRead& transfer, MonoClass* fieldClass, MonoObject*& wrapper)
{
    // There are three outcomes: false means an error and the field must stay as it is; true with a
    // null wrapper means an explicit null reference, which the caller does store; true with an
    // object means a checked reference.
    wrapper = nullptr;
    // The reader is given the engine class only. Different script classes can share one engine
    // class, which is why the managed class is tested again further down.
    const int classID = GetClassIDFromMonoClass(fieldClass);
    const char* typeName = mono_class_get_name(fieldClass);
    SInt32 instanceID = 0;
    if (!transfer.ReadReference(classID, typeName, instanceID))
        return false;
    if (instanceID == 0)
        return true;
    Object* object = Object::IDToPointer(instanceID);
    // A script component has a managed object only once its script is set. All components
    // therefore need FillScriptComponentEngineFields before FillScriptFields runs on any of them;
    // otherwise a reference to a component later in the order would fail here.
    MonoObject* managed = object != nullptr ? ObjectToMonoObject(object) : nullptr;
    if (managed == nullptr)
    {
        transfer.ReportError("the referenced " + std::string(object ? object->GetClassName() : "object") +
                             " has no managed object (a script component needs a usable script)");
        return false;
    }
    // Catches what the engine class cannot. If a field has script class A and the reference names
    // a component of an unrelated script class B, both are MonoBehaviours, but the instance test
    // gives null and the mismatch is reported with both full names.
    if (mono_object_isinst(managed, fieldClass) == nullptr)
    {
        transfer.ReportError("the reference names a " + FullClassName(mono_object_get_class(managed)) +
                             ", but the field is a " + FullClassName(fieldClass));
        return false;
    }
    wrapper = managed;
    return true;
}

// ---- the walk -------------------------------------------------------------------------------------------

void FillLevel(const TransferScriptInstance& info, JSONRead& transfer);

// Fills `instance` (an embedded class instance) from the current node, one level deeper than `owner`.
void FillEmbedded(const TransferScriptInstance& owner, MonoObject* instance, MonoClass* klass,
                  JSONRead& transfer)
{
    // EndComposite pairs only with a successful BeginComposite. If the node cannot be entered, the
    // instance keeps the values it already has.
    if (!transfer.BeginComposite())
        return;
    // Whether private fields take part is worked out anew for the embedded class and not inherited
    // from the owner. The common classes are passed on unchanged, and the depth goes up by one per
    // nesting level, so an object embedded in a depth 0 level is walked at depth 1.
    TransferScriptInstance level{instance, klass, CalculateTransferPrivateVariables(klass),
                                 owner.commonClasses, owner.depth + 1};
    FillLevel(level, transfer);
    transfer.EndComposite();
}

// Returns null when there is no array to store, which differs from an empty JSON array: that gives
// a real array of length 0. The result is always a new array, so elements the script's initialiser
// put into the old one are not merged in.
MonoArray* ReadArray(const TransferScriptInstance& info, const ScriptFieldPlan& plan, JSONRead& transfer)
{
    size_t count = 0;
    if (!transfer.BeginArray(count))
        return nullptr;
    MonoClass* elementClass = plan.klass;
    switch (plan.element)
    {
    case ScriptElementKind::kFixed:
        return ReadFixedArray(transfer, elementClass, plan.fixed, count);
    case ScriptElementKind::kString:
    {
        MonoArray* array = mono_array_new(Domain(), mono_get_string_class(), count);
        for (size_t i = 0; i < count; ++i)
        {
            transfer.EnterElement(i);
            MonoString* text = nullptr;
            // A string that fails to read leaves null in its slot, so the later elements keep
            // their indices. mono_array_setref is used because the garbage collector has to be
            // told about references stored into an array.
            if (ReadString(transfer, text))
                mono_array_setref(array, i, text);
            transfer.LeaveElement();
        }
        return array;
    }
    case ScriptElementKind::kPPtr:
    {
        MonoArray* array = mono_array_new(Domain(), elementClass, count);
        for (size_t i = 0; i < count; ++i)
        {
            transfer.EnterElement(i);
            MonoObject* wrapper = nullptr;
            if (ReadReference(transfer, elementClass, wrapper))
                mono_array_setref(array, i, wrapper);
            transfer.LeaveElement();
        }
        return array;
    }
    case ScriptElementKind::kEmbedded:
    {
        MonoArray* array = mono_array_new(Domain(), elementClass, count);
        for (size_t i = 0; i < count; ++i)
        {
            // Each element is made through its constructor, so fields the description leaves out
            // keep the class's own initial values. It goes into the array before it is filled, so
            // the array already refers to it while its nested fields allocate further managed
            // objects.
            MonoObject* element = NewInstanceWithConstructor(elementClass);
            mono_array_setref(array, i, element);
            transfer.EnterElement(i);
            FillEmbedded(info, element, elementClass, transfer);
            transfer.LeaveElement();
        }
        return array;
    }
    }
    return nullptr;
}

// Stores an array read for the field: into the field itself, or as the item array of its list (the
// existing list, or a new one).
void StoreArray(const TransferScriptInstance& info, MonoClassField* field, const ScriptFieldPlan& plan,
                MonoArray* array)
{
    // Without a list class the field is a plain array. Mono takes the object pointer itself when
    // setting a reference field, but the address of the value for a value-type field such as the
    // list's size below.
    if (plan.listClass == nullptr)
    {
        mono_field_set_value(info.instance, field, array);
        return;
    }
    MonoObject* list = nullptr;
    mono_field_get_value(info.instance, field, &list);
    if (list == nullptr)
        list = NewInstanceWithConstructor(plan.listClass);
    if (list == nullptr)
        return;
    // The item array and the size must change together. If an initialiser left 5 entries and the
    // description gives 3, the list receives a 3-element array and size 3; keeping the old size
    // would let the list index past its new items.
    SInt32 count = static_cast<SInt32>(mono_array_length(array));
    mono_field_set_value(list, plan.listItems, array);
    mono_field_set_value(list, plan.listSize, &count);
    // Needed when the list was created just above; for an existing list it stores the same
    // reference again.
    mono_field_set_value(info.instance, field, list);
}

void FillField(const TransferScriptInstance& info, MonoClassField* field, const ScriptFieldPlan& plan,
               JSONRead& transfer)
{
    switch (plan.kind)
    {
    case ScriptFieldKind::kSkip:
    case ScriptFieldKind::kStopLevel:
        break;
    case ScriptFieldKind::kCurve:
    {
        // Described as the curve's serialized fields; null leaves the field null.
        if (transfer.IsNull())
            break;
        // A described curve goes into a new object, so keys from the script's own initialiser do
        // not mix with the described ones.
        MonoObject* curveObject = NewInstanceWithConstructor(plan.klass);
        AnimationCurve* curve = GetScriptCurve(curveObject);
        if (curve == nullptr)
            break;
        transfer.ReadValue(*curve);
        // The test runs on the curve as read and refuses equal times as well: keys at 0, 1, 1 are
        // an error, keys at 0, 1, 2 are not.
        if (!curve->HasStrictlyIncreasingKeys())
            transfer.ReportError("AnimationCurve keys must be in strictly increasing time order");
        mono_field_set_value(info.instance, field, curveObject);
        break;
    }
    case ScriptFieldKind::kFixed:
        FillFixedField(transfer, info.instance, field, plan.fixed);
        break;
    case ScriptFieldKind::kString:
    {
        MonoString* text = nullptr;
        if (ReadString(transfer, text))
            mono_field_set_value(info.instance, field, text);
        break;
    }
    case ScriptFieldKind::kPPtr:
    {
        MonoObject* wrapper = nullptr;
        // A null reference counts as success, so it overwrites whatever the constructor put in the
        // field.
        if (ReadReference(transfer, plan.klass, wrapper))
            mono_field_set_value(info.instance, field, wrapper);
        break;
    }
    case ScriptFieldKind::kEmbedded:
    {
        // The child the constructor made is kept and filled in place, so values set by the owner's
        // initialiser survive unless they are described. A child is created only when the field is
        // null, and it is attached to the owner before it is filled.
        MonoObject* child = nullptr;
        mono_field_get_value(info.instance, field, &child);
        if (child == nullptr)
        {
            child = NewInstanceWithConstructor(plan.klass);
            mono_field_set_value(info.instance, field, child);
        }
        if (child != nullptr)
            FillEmbedded(info, child, plan.klass, transfer);
        break;
    }
    case ScriptFieldKind::kArray:
        // A null result leaves the field's initial array or list in place, while an empty array
        // replaces it.
        if (MonoArray* array = ReadArray(info, plan, transfer))
            StoreArray(info, field, plan, array);
        break;
    }
}

// One level of the instance, base classes first: the fields the player serializes, in its order.
void FillLevel(const TransferScriptInstance& info, JSONRead& transfer)
{
    // Also covers an embedded object that could not be created: its level is simply not walked.
    if (info.scriptClass == nullptr || info.commonClasses == nullptr || info.instance == nullptr)
        return;
    ForEachTransferredScriptField(info,
                                  [&](MonoClassField* field, const ScriptFieldPlan& plan)
                                  {
                                      // The script's field list drives the walk, not the JSON, so
                                      // the order of keys in the description does not matter. A
                                      // field that is not entered keeps its constructor value, and
                                      // LeaveField runs only after a successful EnterField.
                                      if (!transfer.EnterField(mono_field_get_name(field)))
                                          return;
                                      FillField(info, field, plan, transfer);
                                      transfer.LeaveField();
                                  });
}

// Gives the end of a sentence that BeginScriptBuild starts with the class and assembly names. Null
// means the script kind is usable.
const char* ScriptKindProblem(int kind)
{
    switch (kind)
    {
    case kScriptKindClassMissing:
        return "is not in that assembly";
    case kScriptKindAbstract:
        return "is abstract";
    case kScriptKindNeither:
        return "derives from neither MonoBehaviour nor ScriptableObject (or is an editor script)";
    case kScriptKindNotBuilt:
        return "was not resolved";
    default:
        return nullptr;
    }
}
} // namespace

// MonoBehaviour gets two fillers because they run at different times: the first makes the managed
// instance, and the second needs the instances of all components to exist.
void RegisterScriptBuilderClasses()
{
    RegisterBuilderClass<MonoScript>();
    RegisterBuilderClass<MonoManager>();
    RegisterBuilderFiller(ClassID(MonoBehaviour), &FillScriptComponentEngineFields);
    RegisterBuilderExtraFields(ClassID(MonoBehaviour), &FillScriptFields);
    s_ScriptClassesRegistered = true;
}

bool IsScriptComponentClass(int classID)
{
    return s_ScriptClassesRegistered && Object::IsDerivedFromClassID(classID, ClassID(MonoBehaviour));
}

bool IsScriptObjectClass(int classID)
{
    if (!s_ScriptClassesRegistered)
        return false;
    return IsScriptComponentClass(classID) || Object::IsDerivedFromClassID(classID, ClassID(MonoScript)) ||
           Object::IsDerivedFromClassID(classID, ClassID(MonoManager));
}

bool StartBuilderScriptingRuntime(const std::string& managedFolder, std::string& error)
{
    std::error_code failure;
    // The canonical form makes different spellings of one folder equal, which the text comparison
    // with s_RuntimeFolder relies on. weakly_canonical accepts a path that does not exist, so the
    // directory test below is still needed.
    const fs::path folder = fs::weakly_canonical(fs::absolute(managedFolder, failure), failure);
    if (failure || !fs::is_directory(folder, failure))
    {
        error = "the managed folder \"" + managedFolder + "\" does not exist";
        return false;
    }
    // The script manager loads "Managed/<assembly name>" relative to the data folder, as in the player.
    if (folder.filename() != "Managed")
    {
        error = "the managed folder \"" + managedFolder +
                "\" must be named Managed (the script manager loads Managed/<assembly name>)";
        return false;
    }
    if (s_RuntimeStarted)
    {
        if (folder.string() == s_RuntimeFolder)
            return true;
        error = "the scripting runtime of this process runs over \"" + s_RuntimeFolder +
                "\"; a build over \"" + folder.string() + "\" needs a process of its own";
        return false;
    }
    // The hooks and the module registration come first so that they are in place when the runtime
    // starts. The started flag is set only after success, so a failed start is not mistaken for a
    // running runtime.
    InstallScriptingApiHooks();
    RegisterMonoModules();
    if (!InitializeMonoFromMain(std::vector<std::string>{folder.string()}, folder.string(), 0, nullptr))
    {
        error = "the scripting runtime could not be started over \"" + folder.string() + "\"";
        return false;
    }
    s_RuntimeStarted = true;
    s_RuntimeFolder = folder.string();
    return true;
}

void StopBuilderScriptingRuntime()
{
    if (!s_RuntimeStarted)
        return;
    CleanupMono();
    s_RuntimeStarted = false;
}

bool BeginScriptBuild(MonoManager& manager, const std::string& managerLabel, const std::string& managedFolder,
                      const std::vector<ScriptAssetToCheck>& scripts, std::vector<std::string>& errors)
{
    // `errors` may already hold messages from earlier steps. Comparing with this count makes the
    // result depend only on what this call adds.
    const size_t errorCount = errors.size();
    std::error_code failure;
    // Resolved before the current directory changes below, because a relative folder would
    // otherwise be taken from the wrong place.
    const fs::path folder = fs::weakly_canonical(fs::absolute(managedFolder, failure), failure);

    // From here on every return, including the failures, leaves the current directory and the live
    // manager changed, so EndScriptBuild must follow a false result too. Two calls must not
    // overlap, because the second would overwrite the saved values.
    s_InScriptBuild = true;
    s_SavedCurrentDirectory = File::GetCurrentDirectory();
    s_SavedMonoManager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    // The parent of the managed folder takes the part of the data folder: for "out/Managed" the
    // current directory becomes "out", and "Managed/<name>" resolves from there.
    File::SetCurrentDirectory(folder.parent_path().string());
    SetManagerPtrInContext(ManagerContext::kMonoManager, &manager);

    const std::vector<std::string>& names = manager.GetAssemblyNames();
    if (names.empty())
    {
        errors.push_back(managerLabel + ", field \"m_AssemblyNames\": the list is empty (index 0 names the "
                                        "engine assembly \"QueltEngine.dll\")");
        return false;
    }
    // Names are file names directly inside the Managed folder; the player refuses any other.
    for (size_t i = 0; i < names.size(); ++i)
        if (!(i == 1 && names[i].empty()) && !IsPlainAssemblyFileName(names[i]))
            errors.push_back(managerLabel + ", field \"m_AssemblyNames[" + std::to_string(i) + "]\": \"" +
                             names[i] + "\" is no plain file name in the Managed folder");
    // Stops before loading only after all names were checked, so every bad name is reported at
    // once. An empty name is accepted at index 1 alone.
    if (errors.size() != errorCount)
        return false;
    const dynamic_bitset mask = manager.GetAvailableDllAssemblyMask();
    // The project's script components get their scripts only after the reload (step 3): a reload
    // that rebuilt their instances now would only warn that their scripts are missing.
    SetScriptComponentReloadHooks(ScriptComponentReloadHooks());
    const int result = manager.ReloadAssembly(mask);
    // The component hooks go back whatever the reload returned, ahead of the early return below.
    InstallScriptComponentHooks();
    for (size_t i = 0; i < mask.size(); ++i)
    {
        // Only assemblies the mask asked for count as failures; a clear bit is not an error.
        if (mask.test(i) && manager.GetImage(static_cast<int>(i)) == nullptr)
            errors.push_back(managerLabel + ", field \"m_AssemblyNames[" + std::to_string(i) +
                             "]\": the assembly \"" + (folder / names[i]).string() + "\" cannot be loaded");
    }
    // The player refuses to start with any of these (a damaged file, one whose references are missing).
    for (const std::string& problem : manager.GetAssemblyProblems())
        errors.push_back(managerLabel + ": " + problem);
    // The general message is added only when nothing more precise was reported. If the file at
    // index 0 could not be loaded, the loop above has already named it.
    if (result == MonoManager::kReloadEngineAssemblyMissing && errors.size() == errorCount)
        errors.push_back(managerLabel + ": \"" + names[0] +
                         "\" is not a usable engine assembly (its managed object layout differs)");
    // Without the engine assembly the script classes cannot be judged, so the script checks are
    // skipped. Other assembly problems do not stop here, and script errors are reported along with
    // them.
    if (result == MonoManager::kReloadEngineAssemblyMissing)
        return false;

    for (const ScriptAssetToCheck& entry : scripts)
    {
        // Every entry must have its script pointer set, as it is dereferenced without a test. The
        // kind read below is the one resolved during the reload, so this loop has to come after
        // it.
        const MonoScript& script = *entry.script;
        const char* problem = ScriptKindProblem(script.GetScriptType());
        if (problem == nullptr)
            continue;
        std::string message = entry.label + ": the class \"" + script.GetScriptFullClassName() +
                              "\" of the assembly \"" + script.GetAssemblyName() + "\" " + problem;
        if (script.GetScriptType() == kScriptKindClassMissing)
        {
            // Separates the causes of a missing class: the assembly is not listed, it is listed
            // but has no image, or it is loaded and really lacks the class. The last case adds
            // nothing to the message.
            const int index = manager.GetAssemblyIndexFromAssemblyName(script.GetAssemblyName());
            if (index < 0)
                message += " (the MonoManager's m_AssemblyNames does not list that assembly)";
            else if (manager.GetImage(index) == nullptr)
                message += " (the assembly is not loaded: " +
                           (index == 1 ? std::string("index 1 is never loaded")
                                       : "no file " + (folder / names[static_cast<size_t>(index)]).string()) +
                           ")";
        }
        errors.push_back(message);
    }
    return errors.size() == errorCount;
}

// Does nothing when no build is open, so it can follow any outcome of BeginScriptBuild and may be
// called twice. It restores only the manager pointer and the current directory; the runtime keeps
// running.
void EndScriptBuild()
{
    if (!s_InScriptBuild)
        return;
    s_InScriptBuild = false;
    SetManagerPtrInContext(ManagerContext::kMonoManager, s_SavedMonoManager);
    File::SetCurrentDirectory(s_SavedCurrentDirectory);
}

void FillScriptComponentEngineFields(Object& object, JSONRead& transfer)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    // Reads the engine fields and hands back the script reference, leaving it to this function to
    // set it once it has been checked.
    const PPtr<MonoScript> script = behaviour.TransferEngineData(transfer);
    if (script.GetInstanceID() == 0)
    {
        transfer.ReportError("a script component needs its script asset: \"m_Script\": {\"ref\": \"key\"}");
        return;
    }
    // Without a running runtime or a live manager no managed instance can be made. The engine
    // fields have been read by then, but the script stays unset.
    if (!IsMonoRunning() || GetMonoManagerPtr() == nullptr)
        return;
    // Creates the managed instance, whose constructor values are the base that FillScriptFields
    // later writes over.
    behaviour.SetScript(script);
    if (behaviour.GetInstance() == nullptr)
        transfer.ReportError("the script asset gives no script instance (see its own error)");
}

void FillScriptFields(Object& object, JSONRead& transfer)
{
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    MonoObject* instance = behaviour.GetInstance();
    // No instance means the script was not set or gave none, so there is nothing to fill.
    if (instance == nullptr)
        return;
    // Uses the class of the instance itself, so the walk covers the script's actual class.
    const TransferScriptInstance info = MakeTransferScriptInstance(instance, mono_object_get_class(instance));
    FillLevel(info, transfer);
}
