// A scripting host of the tests' own: managed classes are plain records, script assets are MonoScript
// objects described by a record, and script components get their script through the hooks. Installed
// for the lifetime of a FakeScriptHost; the engine classes get managed classes named
// "QueltEngine.<class name>" with the engine's base chain.
#pragma once
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/ScriptComponentHooks.h"
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FakeClass
{
    std::string nameSpace;
    std::string name;
    FakeClass* base = nullptr;
    std::vector<FakeClass*> required; // null entries are empty slots
};

inline MonoClass* AsMono(FakeClass* klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}
inline FakeClass* AsFake(MonoClass* klass)
{
    return reinterpret_cast<FakeClass*>(klass);
}

struct FakeScript
{
    std::string name;
    int validity = 0;
    bool editorScript = false;
    bool interfaceClass = false;
    FakeClass* klass = nullptr;
    bool runtimeScript = true; // found by FindRuntimeScript (by name and by class)
};

class FakeScriptHost
{
public:
    FakeScriptHost();
    ~FakeScriptHost();

    // A script class in namespace "Game" (base: the engine's MonoBehaviour class) with its script asset.
    FakeClass& NewClass(const std::string& name);
    // The script asset (a MonoScript object) of a class made by NewClass.
    Object* ScriptOf(FakeClass& klass);
    FakeScript& ScriptRecord(Object* script);
    // A class that has no runtime script.
    FakeClass& NewClassWithoutScript(const std::string& name);
    FakeClass* EngineClass(int classID);

    // The live managed instance's class of a script component (null: none).
    std::map<Object*, FakeClass*> m_InstanceClass;
    std::map<Object*, Object*> m_BehaviourScript;
    std::map<Object*, bool> m_DestructionBegun;

    static FakeScriptHost* s_Current;

private:
    std::vector<std::unique_ptr<FakeClass>> m_Classes;
    std::map<int, FakeClass*> m_EngineClasses;
    std::map<Object*, FakeScript> m_Scripts;
    std::map<FakeClass*, Object*> m_ScriptOfClass;

    friend struct FakeScriptHostHooks;
};
