// Runtime/Mono/MonoManager.h
// The script manager (manager-context slot 5): the script assemblies and their images,
// the registered script assets, the two tables that give every engine class ID its managed class
// (published as gClassIDToClass / gClassIDToVTable), the common managed classes and methods looked
// up once by name, and guarded calls into managed code. Main thread only.
//
// Assemblies are read whole from "Managed/<name>" below the current directory (the data folder) and
// opened from memory under their absolute path, which is also where their AOT image (<path>.so) is
// found. Index 0 is the engine assembly, index 1 is never loaded, script assemblies follow; absent
// script assembly files are not requested (a game may list assemblies it does not ship yet). Before the
// runtime sees an assembly, the file checks of AssemblyFileCheck.h run on it and on what it references;
// an assembly that fails them is not loaded, and every such problem, and a name that is no plain file
// name, is kept as an assembly problem (the player refuses to start while there is one, or while a
// registered script's assembly is not loaded).
//
// Start-up checks the managed layouts that native code reads in place against the engine records,
// field by field and by field name: a QueltEngine.Object whose instance-ID or pointer field is not
// where native code writes it makes the engine assembly unusable (treated as missing: no wrappers),
// and a value type that differs from its engine record logs an error and is left out of the common
// classes.
#pragma once
#include "Runtime/BaseClasses/DynamicBitset.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Utilities/HookTable.h"
#include <set>
#include <string>
#include <vector>

class MonoScript;

extern const char* const kEngineNameSpace; // "QueltEngine"

// The managed classes and static methods the engine looks up by name (null when not found).
struct CommonMonoClasses
{
    MonoClass* monoBehaviour = nullptr;
    MonoClass* component = nullptr;
    MonoClass* scriptableObject = nullptr;
    MonoClass* vector2 = nullptr;
    MonoClass* vector3 = nullptr;
    MonoClass* vector4 = nullptr;
    MonoClass* rect = nullptr;
    MonoClass* quaternion = nullptr;
    MonoClass* matrix4x4 = nullptr;
    MonoClass* resolution = nullptr;
    MonoClass* particle = nullptr;
    MonoClass* color = nullptr;
    MonoClass* raycastHit = nullptr;
    MonoClass* animationState = nullptr;
    MonoClass* collider = nullptr;
    MonoClass* camera = nullptr;
    MonoClass* renderTexture = nullptr;
    MonoClass* layerMask = nullptr;
    MonoClass* serializeField = nullptr;
    MonoClass* systemEnum = nullptr;
    MonoClass* iEnumerator = nullptr;
    MonoClass* uInt16 = nullptr;
    MonoClass* uInt32 = nullptr;
    MonoClass* int16 = nullptr;
    MonoClass* int32 = nullptr;
    MonoClass* byteClass = nullptr;
    MonoClass* string = nullptr;
    MonoClass* floatSingle = nullptr;
    MonoClass* floatDouble = nullptr;
    MonoClass* waitForSeconds = nullptr;
    MonoClass* waitForFixedUpdate = nullptr;
    MonoClass* waitForEndOfFrame = nullptr;
    MonoClass* www = nullptr;
    MonoClass* iPhoneKeyboard = nullptr;
    MonoClass* mesh = nullptr;
    MonoClass* coroutine = nullptr;
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    MonoClass* controllerColliderHit = nullptr;
    MonoClass* event = nullptr;
    MonoClass* engineObject = nullptr;
    MonoClass* hideInInspector = nullptr;
    MonoClass* serializePrivateVariables = nullptr;
    MonoClass* rpc = nullptr;
    MonoClass* hostData = nullptr;
    MonoClass* bitStream = nullptr;
    MonoClass* networkPlayer = nullptr;
    MonoClass* networkViewID = nullptr;
    MonoClass* networkMessageInfo = nullptr;
    MonoClass* guiStyle = nullptr;
    MonoClass* animationCurve = nullptr;
    MonoClass* boneWeight = nullptr;

    MonoMethod* invokeMember = nullptr;
    MonoMethod* invokeStatic = nullptr;
    MonoMethod* getRequiredComponents = nullptr;
    MonoMethod* checkIsEditorScript = nullptr;
    MonoMethod* extractStackTrace = nullptr;
    MonoMethod* extractStringFromExceptionInternal = nullptr;
    MonoMethod* postprocessStacktrace = nullptr;
    MonoMethod* beginGUI = nullptr;
    MonoMethod* endGUI = nullptr;
    MonoMethod* beginWindows = nullptr;
    MonoMethod* beginTabControlSearch = nullptr;
    MonoMethod* endTabControlSearch = nullptr;
    MonoMethod* getKeyboardControl = nullptr;
    MonoMethod* setKeyboardControl = nullptr;
    MonoMethod* endWindows = nullptr;
    MonoMethod* cullAllTerrains = nullptr;
    MonoMethod* cullAllTerrainsShadowCaster = nullptr;
    MonoMethod* callLogCallback = nullptr;
    MonoMethod* doSendMouseEvents = nullptr;

    MonoClass* animationEvent = nullptr;
    MonoClass* assetBundleRequest = nullptr;
    MonoClass* asyncOperation = nullptr;
    MonoClass* cacheIndex = nullptr;
    MonoClass* cachedFile = nullptr;
    MonoClass* keyframe = nullptr;
    MonoClass* idList = nullptr;
    MonoClass* inputEvent = nullptr;
};

// What a reload does to script components; filled by the script component's area.
// Absent hooks leave the components alone.
struct ScriptComponentReloadHooks
{
    void (*releaseMonoInstance)(Object* behaviour) = nullptr;
    void (*rebuildMonoInstance)(Object* behaviour) = nullptr;
};
void SetScriptComponentReloadHooks(const ScriptComponentReloadHooks& hooks);
const ScriptComponentReloadHooks& GetScriptComponentReloadHooks();
// The table's entries: whether the player fills each, and what an absent one answers (HookTable.h).
#define QUELT_SCRIPT_COMPONENT_RELOAD_HOOK_ENTRIES(ENTRY, T)                                                 \
    ENTRY(T, releaseMonoInstance, Player, "nothing")                                                         \
    ENTRY(T, rebuildMonoInstance, Player, "nothing")
QUELT_HOOK_TABLE_COVERS(ScriptComponentReloadHooks, QUELT_SCRIPT_COMPONENT_RELOAD_HOOK_ENTRIES);

namespace ScriptComponentReloadServices
{
void ReleaseMonoInstance(Object& behaviour); // absent: nothing
void RebuildMonoInstance(Object& behaviour); // absent: nothing
} // namespace ScriptComponentReloadServices

class MonoManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(MonoManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE(MonoManager)
public:
    enum ReloadResult
    {
        kReloadSucceeded = 0,
        kReloadAssemblyFailed = 1,
        kReloadEngineAssemblyMissing = 2
    };

    MonoManager(BaseAllocator* allocator, ObjectCreationMode mode);
    // Clears the published tables and removes the log preprocessor.
    ~MonoManager() override;

    // Loads the available assemblies (ReloadAssembly); mode and result are ignored.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Bit 0 set, bit 1 clear, from bit 2 on set when the assembly's file exists or its name is no plain
    // file name (so that loading refuses it; such a name is never looked up on disk).
    dynamic_bitset GetAvailableDllAssemblyMask() const;
    // "Managed/<assembly name>", relative to the current directory.
    std::string GetAssemblyPath(int index) const;
    void LoadAssemblies(const dynamic_bitset& mask);
    // Waits for the queued loads and stops the loading thread first, then releases every script
    // instance and wrapper and loads the assemblies of the mask.
    int ReloadAssembly(const dynamic_bitset& mask);
    void RebuildClassIDToMonoClass(MonoImage* engineImage, MonoImage* unused);
    void RebuildCommonMonoClasses();

    static MonoClass* ClassIDToMonoClass(int classID);
    static MonoVTable* ClassIDToVTable(int classID);
    MonoClass* GetMonoClass(const char* className, const char* nameSpace) const;
    MonoClass* GetBuiltinMonoClass(const char* className, bool optional = false) const;
    MonoClass* GetMonoClassWithAssemblyName(const std::string& className, const std::string& nameSpace,
                                            const std::string& assemblyName) const;
    int GetAssemblyIndexFromAssemblyName(const std::string& name) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    MonoImage* GetEngineImage() const { return m_ScriptImages.empty() ? nullptr : m_ScriptImages[0]; }
    MonoImage* GetImage(int index) const
    {
        return index >= 0 && index < static_cast<int>(m_ScriptImages.size()) ? m_ScriptImages[index]
                                                                             : nullptr;
    }

    void RegisterRuntimeScript(MonoScript& script);
    MonoScript* FindRuntimeScript(MonoClass* klass);
    MonoScript* FindRuntimeScript(const std::string& className);

    MonoMethod* GetStaticMonoMethodRequire(const char* className, const char* methodName) const;
    MonoMethod* GetStaticMonoMethodDontRequireHack(const char* className, const char* methodName) const;

    const CommonMonoClasses& GetCommonClasses() const { return m_CommonClasses; }

    std::vector<std::string>& GetAssemblyNames() { return m_AssemblyNames; }
    const std::set<PPtr<MonoScript>>& GetScripts() const { return m_Scripts; }
    // What the last load found wrong with the assemblies it was asked for, one sentence naming the file
    // each: a name that is no plain file name, an absent or unreadable file, a file that fails the checks
    // before loading (a damaged assembly or image, an image missing under full AOT, a referenced assembly
    // that is missing or fails them), one the runtime refused, and an engine assembly whose managed
    // layout differs from the engine's. The player refuses to start while this is not empty: it would
    // run without those scripts, or abort in the runtime.
    const std::vector<std::string>& GetAssemblyProblems() const { return m_AssemblyProblems; }
    // The first registered script (m_Scripts, loaded here when it is not yet) whose assembly is listed
    // but not loaded, as a sentence naming the script and the file; empty when there is none.
    std::string FindScriptWithoutAssembly();

private:
    MonoClass* LookupClass(const char* nameSpace, const char* className, bool required, MonoImage* image);
    MonoMethod* LookupStaticMethod(const char* className, const char* methodName, bool required);
    bool CheckManagedLayouts();

    std::vector<MonoImage*> m_ScriptImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_AssemblyProblems;
    std::set<PPtr<MonoScript>> m_Scripts;
    std::vector<MonoClass*> m_ClassIDToMonoClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CommonMonoClasses m_CommonClasses;
};

// In the header so that tools with transfer kinds of their own (the data builder) reach it too.
template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_Scripts, "m_Scripts", 0);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames", 0);
}

// The class tables' data (null until a script manager exists) and their size.
extern MonoClass** gClassIDToClass;
extern MonoVTable** gClassIDToVTable;
extern int gClassIDTableSize;

// A value class of the engine assembly that the script manager keeps (`which`, e.g.
// &CommonMonoClasses::vector3), so that a binding asked every frame finds it without a lookup by
// name; without a manager (bindings registered alone in tests) the class named `name` beside
// `beside`'s own class, null when neither is there.
MonoClass* GetEngineValueClass(MonoClass* CommonMonoClasses::*which, const char* name, MonoObject* beside);

// The engine class ID of a managed class: the first class in its base chain that is in namespace
// QueltEngine and names a registered engine class ("ScriptableObject" reads as "MonoBehaviour");
// -1 when none.
int GetClassIDFromMonoClass(MonoClass* klass);

// The static method by name: the class in namespace QueltEngine, else QueltEditor, else
// QueltEditorInternal, of any loaded image.
MonoMethod* FindStaticMonoMethod(const char* className, const char* methodName);
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments, MonoObject** exception);
MonoObject* CallStaticMonoMethod(MonoMethod* method, void** arguments);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments,
                                 MonoObject** exception);
MonoObject* CallStaticMonoMethod(const char* className, const char* methodName, void** arguments);

// Calls a method with at most one argument, checking the call first; every problem is logged as an
// error tagged with the context object's instance ID and answers null (see the source for the rules).
MonoObject* CallMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method,
                              MonoObject* argument, Object* context);
MonoObject* CallMethodChecked(MonoObject* instance, const char* methodName, MonoObject* argument,
                              Object* context);

// Registers the scripting host's engine classes (MonoManager, MonoScript, MonoBehaviour); the start-up
// calls it before RegisterPlaceholderClasses, so these rows replace their placeholders.
void RegisterMonoClasses();
