/*
 * Answers the engine's script and scripting-host hooks from in-memory maps, so tests can describe
 * managed classes and script assets without a managed runtime. The hook functions receive no host
 * argument; they reach the maps through s_Current, which the constructor sets before it installs
 * them and the destructor clears after it has replaced them. Lookups go from a script object to
 * its record, from a class to its script object, or from a behaviour to its script. One host may
 * live at a time, because a second would take over both s_Current and the hooks.
 */
#include "tests/GameCode/FakeScriptHost.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"

FakeScriptHost* FakeScriptHost::s_Current = nullptr;

struct FakeScriptHostHooks
{
    static FakeScriptHost& Host() { return *FakeScriptHost::s_Current; }

    // Searches by pointer without inserting, so null or an object this host did not make yields
    // null and the callers below turn that into their own "unknown" answer.
    static FakeScript* Record(Object* script)
    {
        auto found = Host().m_Scripts.find(script);
        return found == Host().m_Scripts.end() ? nullptr : &found->second;
    }
    static Object* FindByName(const char* name)
    {
        // The map is ordered by object address, so if two runtime scripts share a name, which one
        // is returned depends on where they were allocated.
        for (auto& [script, record] : Host().m_Scripts)
        {
            if (record.runtimeScript && record.name == name)
                return script;
        }
        return nullptr;
    }
    static Object* FindByClass(MonoClass* klass)
    {
        auto found = Host().m_ScriptOfClass.find(AsFake(klass));
        // The record is used without a null check because NewClass fills m_Scripts and
        // m_ScriptOfClass together, so a script found here has a record.
        if (found == Host().m_ScriptOfClass.end() || !Record(found->second)->runtimeScript)
            return nullptr;
        return found->second;
    }
    static MonoClass* ClassIDToClass(int classID) { return AsMono(Host().EngineClass(classID)); }
    static MonoClass* ScriptClass(Object* script)
    {
        FakeScript* record = Record(script);
        return record ? AsMono(record->klass) : nullptr;
    }
    static bool IsInterface(Object* script)
    {
        FakeScript* record = Record(script);
        return record && record->interfaceClass;
    }
    static bool IsSubclassOf(MonoClass* klass, MonoClass* base)
    {
        // The walk starts at the class itself, so a class counts as a subclass of itself, and a
        // null class answers false.
        for (FakeClass* walk = AsFake(klass); walk != nullptr; walk = walk->base)
        {
            if (walk == AsFake(base))
                return true;
        }
        return false;
    }
    static std::string Namespace(MonoClass* klass) { return AsFake(klass)->nameSpace; }
    static std::string Name(MonoClass* klass) { return AsFake(klass)->name; }
    static std::vector<MonoClass*> Required(MonoClass* klass)
    {
        std::vector<MonoClass*> types;
        // Null entries are passed on as null, so a test can present an empty slot to the code that
        // reads the requirements.
        for (FakeClass* type : AsFake(klass)->required)
            types.push_back(AsMono(type));
        return types;
    }
    static void SetScript(Object* behaviour, Object* script) { Host().m_BehaviourScript[behaviour] = script; }
    static MonoClass* InstanceClass(Object* behaviour)
    {
        auto found = Host().m_InstanceClass.find(behaviour);
        return found == Host().m_InstanceClass.end() ? nullptr : AsMono(found->second);
    }
    static bool DestructionBegun(Object* behaviour)
    {
        // A behaviour that no test has listed counts as not being destroyed.
        auto found = Host().m_DestructionBegun.find(behaviour);
        return found != Host().m_DestructionBegun.end() && found->second;
    }

    static int Validity(Object* script)
    {
        FakeScript* record = Record(script);
        // An unknown script answers -1, which keeps it apart from a record's default validity of
        // 0.
        return record ? record->validity : -1;
    }
    static bool Editor(Object* script)
    {
        FakeScript* record = Record(script);
        return record && record->editorScript;
    }
    static bool HasClass(Object* script)
    {
        FakeScript* record = Record(script);
        return record && record->klass != nullptr;
    }
    static std::string ScriptName(Object* script)
    {
        FakeScript* record = Record(script);
        return record ? record->name : std::string();
    }
    static Object* BehaviourScript(Object* behaviour)
    {
        auto found = Host().m_BehaviourScript.find(behaviour);
        return found == Host().m_BehaviourScript.end() ? nullptr : found->second;
    }
    static std::string FullClassName(Object* behaviour)
    {
        FakeScript* record = Record(BehaviourScript(behaviour));
        // Namespace "Game" and name "Mover" give "Game.Mover"; a behaviour without a script, or a
        // script without a class, gives an empty string.
        return record && record->klass ? record->klass->nameSpace + "." + record->klass->name : std::string();
    }
};

FakeScriptHost::FakeScriptHost()
{
    s_Current = this;
    ScriptComponentHooks hooks;
    hooks.findRuntimeScriptByName = &FakeScriptHostHooks::FindByName;
    hooks.findRuntimeScriptByClass = &FakeScriptHostHooks::FindByClass;
    hooks.classIDToMonoClass = &FakeScriptHostHooks::ClassIDToClass;
    hooks.getScriptClass = &FakeScriptHostHooks::ScriptClass;
    hooks.isScriptClassInterface = &FakeScriptHostHooks::IsInterface;
    hooks.isSubclassOf = &FakeScriptHostHooks::IsSubclassOf;
    hooks.getClassNamespace = &FakeScriptHostHooks::Namespace;
    hooks.getClassName = &FakeScriptHostHooks::Name;
    hooks.getRequiredComponents = &FakeScriptHostHooks::Required;
    hooks.setBehaviourScript = &FakeScriptHostHooks::SetScript;
    hooks.getBehaviourInstanceClass = &FakeScriptHostHooks::InstanceClass;
    hooks.isBehaviourDestructionBegun = &FakeScriptHostHooks::DestructionBegun;
    SetScriptComponentHooks(hooks);

    ScriptingHostHooks host;
    host.getScriptValidity = &FakeScriptHostHooks::Validity;
    host.isEditorScript = &FakeScriptHostHooks::Editor;
    host.scriptHasClass = &FakeScriptHostHooks::HasClass;
    host.getScriptName = &FakeScriptHostHooks::ScriptName;
    host.getBehaviourScript = &FakeScriptHostHooks::BehaviourScript;
    host.getScriptFullClassName = &FakeScriptHostHooks::FullClassName;
    SetScriptingHostHooks(host);
}

FakeScriptHost::~FakeScriptHost()
{
    // Default hooks go in first, so deleting the scripts below cannot call back into a host that
    // is being taken apart.
    SetScriptComponentHooks(ScriptComponentHooks());
    SetScriptingHostHooks(ScriptingHostHooks());
    for (auto& [script, record] : m_Scripts)
        DestroySingleObject(script);
    s_Current = nullptr;
}

// Builds the class on first request and returns the same pointer afterwards, which lets
// IsSubclassOf compare classes by address. An unregistered ID gives null.
FakeClass* FakeScriptHost::EngineClass(int classID)
{
    if (!Object::IsClassRegistered(classID))
        return nullptr;
    auto found = m_EngineClasses.find(classID);
    if (found != m_EngineClasses.end())
        return found->second;
    // Each class has its own allocation, so klass stays valid when the recursion below adds more
    // classes and the vector moves its storage.
    m_Classes.push_back(std::make_unique<FakeClass>());
    FakeClass* klass = m_Classes.back().get();
    klass->nameSpace = "QueltEngine";
    klass->name = Object::ClassIDToString(classID);
    m_EngineClasses[classID] = klass;
    // The recursion climbs one superclass at a time and ends at Object, whose base stays null;
    // that null is what stops the walk in IsSubclassOf.
    if (classID != ClassID(Object))
        klass->base = EngineClass(Object::GetSuperCassID(classID));
    return klass;
}

FakeClass& FakeScriptHost::NewClass(const std::string& name)
{
    FakeClass& klass = NewClassWithoutScript(name);
    Object* script = Object::Produce(ClassID(MonoScript));
    FakeScript record;
    record.name = name;
    record.klass = &klass;
    m_Scripts[script] = record;
    // This reverse entry makes the class findable by class; NewClassWithoutScript leaves it out,
    // so FindByClass answers null for its classes.
    m_ScriptOfClass[&klass] = script;
    return klass;
}

FakeClass& FakeScriptHost::NewClassWithoutScript(const std::string& name)
{
    m_Classes.push_back(std::make_unique<FakeClass>());
    FakeClass& klass = *m_Classes.back();
    klass.nameSpace = "Game";
    klass.name = name;
    klass.base = EngineClass(ClassID(MonoBehaviour));
    return klass;
}

Object* FakeScriptHost::ScriptOf(FakeClass& klass)
{
    // A class made by NewClassWithoutScript or EngineClass has no entry, and at() then throws
    // instead of returning null.
    return m_ScriptOfClass.at(&klass);
}

FakeScript& FakeScriptHost::ScriptRecord(Object* script)
{
    return m_Scripts.at(script);
}
