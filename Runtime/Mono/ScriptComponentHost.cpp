// The scripting host's answers to the engine core about script components and script assets
// (ScriptComponentHooks.h, ScriptingHostHooks.h) and what a reload does to script components.
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/GameCode/ScriptComponentHooks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"

namespace
{
constexpr uint32_t kTypeAttributeInterface = 0x20; // TypeAttributes.Interface

// Answers null for an object of another type. The hooks receive plain Object pointers, so this
// cast and AsBehaviour are their type check.
MonoScript* AsScript(Object* object)
{
    return dynamic_pptr_cast<MonoScript*>(object);
}

MonoBehaviour* AsBehaviour(Object* object)
{
    return dynamic_pptr_cast<MonoBehaviour*>(object);
}

Object* FindRuntimeScriptByName(const char* name)
{
    MonoManager* manager = GetMonoManagerPtr();
    // The name must not be null, because std::string is built from it. Without a manager the
    // answer is null, the same as for a script that was not found.
    return manager ? manager->FindRuntimeScript(std::string(name)) : nullptr;
}

Object* FindRuntimeScriptByClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->FindRuntimeScript(klass) : nullptr;
}

MonoClass* ClassIDToClass(int classID)
{
    return MonoManager::ClassIDToMonoClass(classID);
}

// Null has two causes that callers cannot tell apart: the object is not a script asset, or the
// asset has no class at present.
MonoClass* ScriptClass(Object* script)
{
    MonoScript* asset = AsScript(script);
    return asset ? asset->GetClass() : nullptr;
}

bool IsScriptClassInterface(Object* script)
{
    MonoClass* klass = ScriptClass(script);
    // Only the interface bit counts: a public abstract interface has flags 0xA1, and 0xA1 & 0x20
    // is 0x20, while a plain public class with 0x01 gives 0.
    return klass != nullptr && (mono_class_get_flags(klass) & kTypeAttributeInterface) != 0;
}

bool IsSubclassOf(MonoClass* klass, MonoClass* base)
{
    // The last argument makes the runtime check interfaces too, so a class that implements `base`
    // counts as its subclass.
    return mono_class_is_subclass_of(klass, base, true) != 0;
}

std::string ClassNamespace(MonoClass* klass)
{
    return mono_class_get_namespace(klass);
}

std::string ClassName(MonoClass* klass)
{
    return mono_class_get_name(klass);
}

// AttributeHelperEngine.GetRequiredComponents: null or an array of System.Type (null entries kept).
std::vector<MonoClass*> RequiredComponents(MonoClass* scriptClass)
{
    std::vector<MonoClass*> result;
    MonoManager* manager = GetMonoManagerPtr();
    MonoMethod* method = manager ? manager->GetCommonClasses().getRequiredComponents : nullptr;
    // No manager, or an engine assembly without the helper method, means no known requirements
    // rather than an error.
    if (method == nullptr)
        return result;
    // A System.Type is a reference object, so the argument array holds the object pointer itself,
    // not the address of a variable.
    void* args[] = {mono_type_get_object(mono_domain_get(), mono_class_get_type(scriptClass))};
    MonoObject* exception = nullptr;
    MonoObject* types = CallStaticMonoMethod(method, args, &exception);
    MonoArray* array = reinterpret_cast<MonoArray*>(types);
    const int count = mono_array_length_safe(array);
    for (int i = 0; i < count; ++i)
    {
        MonoReflectionType* type = mono_array_get(array, MonoReflectionType*, i);
        // A null entry keeps its place, so {A, null, B} gives three elements and callers must test
        // each one before using it.
        result.push_back(type ? mono_class_from_mono_type(mono_reflection_type_get_type(type)) : nullptr);
    }
    return result;
}

void SetBehaviourScript(Object* behaviour, Object* script)
{
    // Only the behaviour is tested. A script that is null or of another type becomes a null
    // reference, and SetScript is still called with it.
    if (MonoBehaviour* component = AsBehaviour(behaviour))
        component->SetScript(PPtr<MonoScript>(AsScript(script)));
}

// The class comes from the live managed object, not from the script asset, so it is null while the
// component has no instance even if its script has a class.
MonoClass* BehaviourInstanceClass(Object* behaviour)
{
    MonoBehaviour* component = AsBehaviour(behaviour);
    MonoObject* instance = component ? component->GetInstance() : nullptr;
    return instance ? mono_object_get_class(instance) : nullptr;
}

bool BehaviourDestructionBegun(Object* behaviour)
{
    MonoBehaviour* component = AsBehaviour(behaviour);
    return component && component->IsDestroying();
}

// The validity codes are the script kinds themselves (kind 1 and above 1 but 4 and 5: "not a behaviour").
int ScriptValidity(Object* script)
{
    MonoScript* asset = AsScript(script);
    // An object that is not a script asset gets the same answer as a script that was not compiled.
    return asset ? asset->GetScriptType() : kScriptNotCompiled;
}

bool IsEditorScript(Object* script)
{
    MonoScript* asset = AsScript(script);
    return asset && asset->IsEditorScript();
}

bool ScriptHasClass(Object* script)
{
    return ScriptClass(script) != nullptr;
}

// The asset's own name wins and the class name stands in when it is empty: an unnamed asset whose
// class is Door answers "Door". Only an object that is not a script gives an empty string without
// asking for the class name.
std::string ScriptName(Object* script)
{
    MonoScript* asset = AsScript(script);
    if (asset == nullptr)
        return std::string();
    const std::string name = asset->GetName();
    return name.empty() ? asset->GetScriptClassName() : name;
}

Object* BehaviourScript(Object* behaviour)
{
    MonoBehaviour* component = AsBehaviour(behaviour);
    // The component holds a PPtr; the cast turns it into the object pointer that the hook has to
    // return.
    return component ? static_cast<MonoScript*>(component->GetScript()) : nullptr;
}

bool BehaviourHasInstance(Object* behaviour)
{
    MonoBehaviour* component = AsBehaviour(behaviour);
    return component && component->GetInstance() != nullptr;
}

std::string BehaviourFullClassName(Object* behaviour)
{
    MonoBehaviour* component = AsBehaviour(behaviour);
    return component ? component->GetScriptFullClassName() : std::string();
}

// First half of a reload for one component; RebuildAfterReload is the second. Both skip objects
// that are not MonoBehaviours.
void ReleaseForReload(Object* behaviour)
{
    if (MonoBehaviour* component = AsBehaviour(behaviour))
        component->ReleaseMonoInstance();
}

void RebuildAfterReload(Object* behaviour)
{
    if (MonoBehaviour* component = AsBehaviour(behaviour))
        component->RebuildMonoInstance(nullptr);
}

// A script asset going away takes the instances of the components that use it along.
void ReleaseInstancesOfScript(MonoScript& script)
{
    // The components are gathered into a list of their own first, so the loop does not depend on
    // the engine's object table while instances are being dropped.
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(ClassID(MonoBehaviour), &behaviours);
    for (Object* object : behaviours)
    {
        // The search asked for MonoBehaviour objects only, which is what allows the unchecked
        // cast.
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        // Instance IDs are compared instead of pointers, so the component's reference need not be
        // resolved to a script that is on its way out.
        if (behaviour->GetScript().GetInstanceID() == script.GetInstanceID())
            behaviour->SetInstanceNULLAndCreateBackup();
    }
}
} // namespace

// The functions above are local to this source file, so the pointers stored here are the engine
// core's way to reach them.
void InstallScriptComponentHooks()
{
    // This table starts from its defaults, not from the installed one: an entry that is not
    // assigned below is passed on with its default value.
    ScriptComponentHooks components;
    components.findRuntimeScriptByName = &FindRuntimeScriptByName;
    components.findRuntimeScriptByClass = &FindRuntimeScriptByClass;
    components.classIDToMonoClass = &ClassIDToClass;
    components.getScriptClass = &ScriptClass;
    components.isScriptClassInterface = &IsScriptClassInterface;
    components.isSubclassOf = &IsSubclassOf;
    components.getClassNamespace = &ClassNamespace;
    components.getClassName = &ClassName;
    components.getRequiredComponents = &RequiredComponents;
    components.setBehaviourScript = &SetBehaviourScript;
    components.getBehaviourInstanceClass = &BehaviourInstanceClass;
    components.isBehaviourDestructionBegun = &BehaviourDestructionBegun;
    SetScriptComponentHooks(components);

    // Here the current table is read, changed and written back, so entries set elsewhere survive.
    // Starting from an empty table would wipe them.
    ScriptingHostHooks host = GetScriptingHostHooks();
    host.getScriptValidity = &ScriptValidity;
    host.isEditorScript = &IsEditorScript;
    host.scriptHasClass = &ScriptHasClass;
    host.getScriptName = &ScriptName;
    host.getBehaviourScript = &BehaviourScript;
    host.behaviourHasInstance = &BehaviourHasInstance;
    host.getScriptFullClassName = &BehaviourFullClassName;
    SetScriptingHostHooks(host);

    ScriptComponentReloadHooks reload;
    reload.releaseMonoInstance = &ReleaseForReload;
    reload.rebuildMonoInstance = &RebuildAfterReload;
    SetScriptComponentReloadHooks(reload);

    MonoScript::ms_WillDestroyScript = &ReleaseInstancesOfScript;
}
