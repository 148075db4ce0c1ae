// Runtime/Mono/MonoScript.h
// A script asset: names one script class by class name, namespace and assembly, resolves
// it, decides the script kind and builds the method cache that every script component of the class
// shares: a map of all instance methods by name (most derived first, stopping before the engine's
// MonoBehaviour class), 19 fixed life-cycle slots and one slot per engine message. Methods with a
// wrong signature are reported once per build ("Script error: ...", kLogModeScriptMethodProblem) and left out
// of their slot, though they stay in the map. Rebuild runs on the main thread or the loading thread.
#pragma once
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoIncludes.h"
#include <cstring>
#include <map>
#include <string>
#include <vector>

class MonoManager;

enum ScriptKind
{
    kScriptKindNotBuilt = -1,
    kScriptKindMonoBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindNeither = 2, // also a COM import class: the runtime cannot create one here
    kScriptKindEditorScriptableObject = 3,
    kScriptKindClassMissing = 4,
    kScriptKindAbstract = 5
};

// The fixed life-cycle slots (slot: name); 4 and 5 hold plain methods only, 10 and 11 either form.
enum ScriptMethodSlot
{
    kUpdate = 0,
    kLateUpdate,
    kFixedUpdate,
    kAwake,
    kStart,
    kMain,
    kRenderObject,
    kAddToManager,              // OnEnable
    kRemoveFromManager,         // OnDisable
    kRemoveFromManagerInternal, // OnDisableINTERNAL
    kCoroutineStart,
    kCoroutineMain,
    kRenderImageFilter,
    kDrawGizmos,
    kGUI,
    kValidateProperties,
    kSerializeNetView,
    kNetworkInstantiate,
    kOnDestroy,
    kFixedMethodSlotCount
};
extern const char* const kMethodNames[kFixedMethodSlotCount];

class MonoScript : public TextAsset
{
    REGISTER_DERIVED_CLASS(MonoScript, TextAsset)
    DECLARE_OBJECT_SERIALIZE(MonoScript)
public:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };
    // Names are heap copies owned by the map.
    typedef std::map<const char*, MonoMethod*, NameLess> MethodMap;

    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode);
    // Releases the instances of script components bound to this asset (ms_WillDestroyScript), then
    // frees the method map.
    ~MonoScript() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    std::string GetScriptClassName() const override { return m_ClassName; }

    void Rebuild(MonoClass* klass);
    void Init(MonoClass* klass);
    MonoMethod* FindMethod(const char* name) const;

    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    std::string GetScriptFullClassName() const;
    void SetClassIdentity(const std::string& className, const std::string& nameSpace,
                          const std::string& assembly)
    {
        m_ClassName = className;
        m_Namespace = nameSpace;
        m_AssemblyName = assembly;
    }
    void SetEditorScript(bool editor) { m_IsEditorScript = editor; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    MonoClass* GetClass() const { return m_Class; }
    int GetScriptType() const { return m_ScriptType; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    const std::vector<MonoMethod*>& GetMethods() const { return m_Methods; }
    const std::vector<void*>& GetMethodPointers() const { return m_MethodPointers; }
    const MethodMap& GetMethodMap() const { return m_MethodMap; }

    // Set by the scripting API library's networking installer to learn the RPC methods of each built
    // class.
    static void (*ms_RegisterMonoRPC)(const char* methodName);
    // Set by the script component: called first by the destructor, to release the instances of the
    // script components that use this asset.
    static void (*ms_WillDestroyScript)(MonoScript& script);

private:
    void ClearMethodMap();
    void FillMessageSlots(MonoManager& manager);

    int m_ExecutionOrder = 0;
    MonoClass* m_Class = nullptr;
    std::vector<MonoMethod*> m_Methods;
    std::vector<void*> m_MethodPointers;
    MethodMap m_MethodMap;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    int m_ScriptType = kScriptKindNotBuilt;
    bool m_IsEditorScript = false;
};

// In the header so that tools with transfer kinds of their own (the data builder) reach it too.
template <class TransferFunction> void MonoScript::Transfer(TransferFunction& transfer)
{
    // The text-asset fields are not serialized for a script asset: NamedObject's name only.
    NamedObject::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_ClassName, "m_ClassName", kHintBit4);
    transfer.Transfer(m_Namespace, "m_Namespace", kHintBit4);
    transfer.Transfer(m_AssemblyName, "m_AssemblyName", kHintBit4);
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", kHintBit0);
}

MonoScript* CreateMonoScriptFromMonoClass(MonoClass* klass);

// Class lookups of the scripting host, searching the class and then its bases, most derived first.
MonoMethod* FindMethod(MonoClass* klass, const char* name, bool isStatic = false);
MonoMethod* FindVoidMethod(MonoClass* klass, const char* name);
MonoMethod* FindGetMethodSubstringEndsWith(MonoClass* klass, const char* suffix);
