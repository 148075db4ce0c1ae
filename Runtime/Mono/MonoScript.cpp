/*
 * Resolves the class a script asset names, sorts it into a script kind and caches the methods the
 * engine may call on it. AwakeFromLoadThreaded and AwakeFromLoad look the class up by its stored
 * names and hand it to Rebuild. Rebuild fills the name map first, because the fixed slots and then
 * the message slots are looked up in that map; a method with a wrong signature is logged and its
 * slot stays null. CreateMonoScriptFromMonoClass starts from a class instead and derives the names
 * from it. The free lookup functions at the end bypass this cache and walk a class chain directly.
 */
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TransferRedirects.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

// Indexed by ScriptMethodSlot, so the order must follow that enum: Rebuild looks up
// kMethodNames[slot] and stores the result under the same slot. "Start" and "Main" appear twice so
// that one method can be filed both in its plain slot and in its coroutine slot.
const char* const kMethodNames[kFixedMethodSlotCount] = {"Update",
                                                         "LateUpdate",
                                                         "FixedUpdate",
                                                         "Awake",
                                                         "Start",
                                                         "Main",
                                                         "OnRenderObject",
                                                         "OnEnable",
                                                         "OnDisable",
                                                         "OnDisableINTERNAL",
                                                         "Start",
                                                         "Main",
                                                         "OnRenderImage",
                                                         "OnDrawGizmos",
                                                         "OnGUI",
                                                         "OnValidate",
                                                         "OnSerializeNetworkView",
                                                         "OnNetworkInstantiate",
                                                         "OnDestroy"};

// While this is null, Rebuild skips the whole attribute scan for RPC methods.
void (*MonoScript::ms_RegisterMonoRPC)(const char* methodName) = nullptr;
void (*MonoScript::ms_WillDestroyScript)(MonoScript& script) = nullptr;

IMPLEMENT_CLASS(MonoScript)
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

MonoScript::MonoScript(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode) {}

MonoScript::~MonoScript()
{
    // Runs before the map is freed, so the callback receives a script whose method lookups still
    // work.
    if (ms_WillDestroyScript)
        ms_WillDestroyScript(*this);
    ClearMethodMap();
}

void MonoScript::ClearMethodMap()
{
    // The keys are strdup copies, so they must be released with free. Clearing the map afterwards
    // does not compare keys, so the dangling pointers are not read in between.
    for (auto& entry : m_MethodMap)
        std::free(const_cast<char*>(entry.first));
    m_MethodMap.clear();
}

namespace
{
// Returns null without a script manager or when the manager finds no such class; Rebuild turns
// that null into kScriptKindClassMissing.
MonoClass* ResolveClass(const MonoScript& script)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    return manager->GetMonoClassWithAssemblyName(script.GetScriptClassName(), script.GetNameSpace(),
                                                 script.GetAssemblyName());
}

// Script method problems carry the script manager's instance ID as their identifier.
int ScriptErrorIdentifier()
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetInstanceID() : 0;
}

// Parameter types may be wider than the value passed: a method is accepted if it takes
// System.Object, the expected class itself, or a base class or interface of it. A null on either
// side is refused, so an engine class that could not be found makes the check fail instead of
// letting everything through.
bool Accepts(MonoClass* parameterClass, MonoClass* expected)
{
    if (parameterClass == nullptr || expected == nullptr)
        return false;
    return parameterClass == mono_get_object_class() || parameterClass == expected ||
           mono_class_is_subclass_of(expected, parameterClass, true);
}

// The runtime hands out parameter types one by one through the iterator, which must start as null,
// and ends with null. A method without a loadable signature gives an empty list, the same as one
// without parameters; Rebuild keeps such methods out of the map, so its checks do not confuse the
// two.
std::vector<MonoClass*> ParameterClasses(MonoMethod* method)
{
    std::vector<MonoClass*> classes;
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    while (MonoType* type = signature ? mono_signature_get_params(signature, &iterator) : nullptr)
        classes.push_back(mono_class_from_mono_type(type));
    return classes;
}

// Returns an empty string for null because the result is appended to a std::string, which must not
// be given a null pointer.
const char* ClassNameOrEmpty(MonoClass* klass)
{
    return klass ? mono_class_get_name(klass) : "";
}

// The count is tested before the type, so params[0] is known to exist when it is read. On failure
// the problem is logged against this script and the caller leaves the slot null.
bool CheckOneParameter(MonoMethod* method, MonoClass* expected, const MonoScript& script)
{
    const std::vector<MonoClass*> params = ParameterClasses(method);
    const std::string head = std::string("Script error: ") + mono_method_get_name(method) + ".\n";
    if (params.size() != 1)
    {
        QUELT_LOG(head + "The function must have exactly 1 parameter.\nThe function will be ignored.",
                  __FILE__, kLogModeScriptMethodProblem, script.GetInstanceID(), ScriptErrorIdentifier());
        return false;
    }
    if (Accepts(params[0], expected))
        return true;
    QUELT_LOG(head + "The function parameter has to be of type: " + ClassNameOrEmpty(expected) +
                  "\nThe function will be ignored.",
              __FILE__, kLogModeScriptMethodProblem, script.GetInstanceID(), ScriptErrorIdentifier());
    return false;
}

// The parameters are matched by position: the right two types in the wrong order are refused.
bool CheckTwoParameters(MonoMethod* method, MonoClass* first, MonoClass* second, const MonoScript& script)
{
    const std::vector<MonoClass*> params = ParameterClasses(method);
    const std::string head = std::string("Script error: ") + mono_method_get_name(method) + ".\n";
    if (params.size() != 2)
    {
        QUELT_LOG(head + "The function must have exactly 2 parameters.\nThe function will be ignored.",
                  __FILE__, kLogModeScriptMethodProblem, script.GetInstanceID(), ScriptErrorIdentifier());
        return false;
    }
    if (Accepts(params[0], first) && Accepts(params[1], second))
        return true;
    QUELT_LOG(head + "The function parameters have to of type: " + ClassNameOrEmpty(first) + " and " +
                  ClassNameOrEmpty(second) + "\nThe function will be ignored.",
              __FILE__, kLogModeScriptMethodProblem, script.GetInstanceID(), ScriptErrorIdentifier());
    return false;
}

// The return type must be exactly the given enumerator interface; a method returning a class that
// implements it counts as a plain method. With a null enumerator class no method is a coroutine.
bool IsCoroutine(MonoMethod* method, MonoClass* enumerator)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    MonoType* returnType = signature ? mono_signature_get_return_type(signature) : nullptr;
    return enumerator && returnType && mono_class_from_mono_type(returnType) == enumerator;
}

bool IsStatic(MonoMethod* method)
{
    return (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
}
} // namespace

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & 2) != 0)
        return; // rebuilt already on the loading thread
    // If the class cannot be resolved, Rebuild gets null and marks the script as class-missing,
    // which also drops the slots of an earlier build.
    Rebuild(ResolveClass(*this));
}

void MonoScript::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    // The loading thread resolves classes through the runtime, which aborts on a thread it does not know.
    if (!Thread::CurrentThreadIsMainThread())
        AttachThreadToScriptingIfNeeded();
    Rebuild(ResolveClass(*this));
}

// Stores the names by which ResolveClass can find the class again, but resolves and builds nothing
// itself: m_Class and the slots stay as they were until Rebuild runs. klass must not be null,
// since it is passed straight to the runtime.
void MonoScript::Init(MonoClass* klass)
{
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    MonoAssembly* assembly = mono_image_get_assembly(mono_class_get_image(klass));
    m_AssemblyName = assembly ? mono_assembly_name_get_name(mono_assembly_get_name(assembly)) : "";
    m_IsEditorScript = false;
}

std::string MonoScript::GetScriptFullClassName() const
{
    // For example, namespace "Game" and class "Player" give "Game.Player"; with an empty namespace
    // the result is "Player", without a leading dot.
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// Finds instance methods of the built class, including those that failed a signature check. The
// class test matters because Rebuild(nullptr) returns without clearing the map, and the entries of
// the earlier class must not be found then.
MonoMethod* MonoScript::FindMethod(const char* name) const
{
    if (m_Class == nullptr)
        return nullptr;
    auto found = m_MethodMap.find(name);
    return found == m_MethodMap.end() ? nullptr : found->second;
}

// Drops the old slots, decides the script kind, then fills the map, the fixed slots and the
// message slots in that order. Each early return leaves both slot vectors empty, so a caller must
// not index them before checking that the script has a usable kind or that the vectors have
// entries.
void MonoScript::Rebuild(MonoClass* klass)
{
    m_Methods.clear();
    m_MethodPointers.clear();
    m_Class = nullptr;
    if (klass == nullptr)
    {
        m_ScriptType = kScriptKindClassMissing;
        return;
    }
    // Set before the kind is decided, so GetClass returns the class even when it turns out to be
    // abstract or no script at all.
    m_Class = klass;
    if ((mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0)
    {
        m_ScriptType = kScriptKindAbstract;
        return;
    }
    // Creating a COM import class raises inside the runtime (there is no COM here) with no managed frame
    // to catch it, on whichever thread builds the instance: such a class is no usable script.
    for (MonoClass* walk = klass; walk != nullptr; walk = mono_class_get_parent(walk))
    {
        if ((mono_class_get_flags(walk) & MONO_TYPE_ATTR_IMPORT) == 0)
            continue;
        QUELT_LOG("The script class " + GetScriptFullClassName() +
                      " is a COM import class, which the scripting runtime cannot create",
                  __FILE__, kLogModeError, GetInstanceID());
        m_ScriptType = kScriptKindNeither;
        return;
    }
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager the base classes are unknown, both pointers below are null and the class
    // ends up as kScriptKindNeither.
    const CommonMonoClasses* common = manager ? &manager->GetCommonClasses() : nullptr;
    MonoClass* behaviourClass = common ? common->monoBehaviour : nullptr;
    MonoClass* scriptableClass = common ? common->scriptableObject : nullptr;
    if (behaviourClass && (klass == behaviourClass || mono_class_is_subclass_of(klass, behaviourClass, true)))
        m_ScriptType = kScriptKindMonoBehaviour;
    else if (scriptableClass &&
             (klass == scriptableClass || mono_class_is_subclass_of(klass, scriptableClass, true)))
        m_ScriptType = kScriptKindScriptableObject;
    else
    {
        m_ScriptType = kScriptKindNeither;
        return;
    }
    // The editor flag changes the kind: a ScriptableObject class becomes
    // kScriptKindEditorScriptableObject and goes on to get its methods, while a MonoBehaviour
    // class is turned into kScriptKindNeither and gets none.
    if (m_IsEditorScript)
    {
        if (m_ScriptType == kScriptKindScriptableObject)
            m_ScriptType = kScriptKindEditorScriptableObject;
        else
        {
            m_ScriptType = kScriptKindNeither;
            return;
        }
    }

    ClearMethodMap();
    // For a behaviour the walk stops before the engine's own base class. A ScriptableObject class
    // does not meet behaviourClass on its way up, so its walk runs to the root and also collects
    // the methods of ScriptableObject and System.Object.
    for (MonoClass* walk = klass; walk != nullptr && walk != behaviourClass;
         walk = mono_class_get_parent(walk))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(walk, &iterator))
        {
            if (IsStatic(method))
                continue;
            const char* name = mono_method_get_name(method);
            // The walk starts at the most derived class, so a name already present belongs to an
            // override or hiding method and wins over the base version. Overloads share one entry
            // too: the first one the runtime lists is kept.
            if (m_MethodMap.count(name))
                continue;
            // A method whose signature the runtime cannot load (a type it names is not in the engine
            // assembly, say) cannot be called: it is left out, and the runtime has said why.
            if (mono_method_signature(method) == nullptr)
                continue;
            m_MethodMap.emplace(strdup(name), method);
        }
    }

    if (ms_RegisterMonoRPC && common && common->rpc)
    {
        // The map includes inherited methods, so RPCs declared in script base classes are
        // registered as well. The name passed on is the map's own key and is freed when the map is
        // next cleared, so a receiver must not hold on to the pointer beyond that.
        for (auto& entry : m_MethodMap)
        {
            MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(entry.second);
            if (attributes == nullptr)
                continue;
            if (mono_custom_attrs_has_attr(attributes, common->rpc))
                ms_RegisterMonoRPC(entry.first);
            mono_custom_attrs_free(attributes);
        }
    }

    const size_t messageCount = static_cast<size_t>(Quelt::GameObject::GetMessageHandler().GetMessageCount());
    // One slot per message follows the fixed ones: with 19 fixed slots, message ID 3 is at index
    // 22. Null means the script does not handle that call. The pointer vector has the same size so
    // that one index serves both, but this build fills just its fixed part.
    m_Methods.assign(kFixedMethodSlotCount + messageCount, nullptr);
    m_MethodPointers.assign(m_Methods.size(), nullptr);

    MonoClass* enumerator = common ? common->iEnumerator : nullptr;
    for (int slot = 0; slot < kFixedMethodSlotCount; ++slot)
    {
        MonoMethod* method = FindMethod(kMethodNames[slot]);
        if (method == nullptr)
            continue;
        bool ok = true;
        // Two forms are allowed: the bit stream alone, or the bit stream followed by the message
        // info. Any count other than 1 goes to the two-parameter check, so a method with no
        // parameters is reported as needing exactly 2.
        if (slot == kSerializeNetView)
        {
            const size_t count = ParameterClasses(method).size();
            ok = count == 1 ? CheckOneParameter(method, common ? common->bitStream : nullptr, *this)
                            : CheckTwoParameters(method, common ? common->bitStream : nullptr,
                                                 common ? common->networkMessageInfo : nullptr, *this);
        }
        else if (slot == kNetworkInstantiate)
            ok = CheckOneParameter(method, common ? common->networkMessageInfo : nullptr, *this);
        else if (slot == kRenderImageFilter)
            ok = CheckTwoParameters(method, common ? common->renderTexture : nullptr,
                                    common ? common->renderTexture : nullptr, *this);
        else
        {
            if (!ParameterClasses(method).empty())
            {
                QUELT_LOG(std::string("Script error: ") + kMethodNames[slot] + "() can not take parameters.",
                          __FILE__, kLogModeScriptMethodProblem, GetInstanceID(), ScriptErrorIdentifier());
                ok = false;
            }
            else if (IsCoroutine(method, enumerator))
            {
                // A coroutine is refused silently here because the same method is found again
                // under the coroutine slot. "IEnumerator Start()" therefore fills slot 10 and
                // leaves slot 4 null, while "void Start()" fills both.
                if (slot == kStart || slot == kMain)
                    ok = false;
                else if (slot != kCoroutineStart && slot != kCoroutineMain)
                {
                    QUELT_LOG(
                        std::string("Script error: ") + kMethodNames[slot] + "() can not be a coroutine.",
                        __FILE__, kLogModeScriptMethodProblem, GetInstanceID(), ScriptErrorIdentifier());
                    ok = false;
                }
            }
        }
        if (ok)
        {
            m_Methods[static_cast<size_t>(slot)] = method;
            m_MethodPointers[static_cast<size_t>(slot)] = ResolveMonoMethodPointer(mono_domain_get(), method);
        }
    }
    // Comes last because it needs the finished map and the vector already sized for the message
    // slots.
    if (manager)
        FillMessageSlots(*manager);
}

// Files a script method under each engine message sent to scripts whose name it bears, if its
// parameter suits the message. An empty reason means accepted; a method without parameters leaves
// it empty whatever the message carries, so a script may ignore the argument.
void MonoScript::FillMessageSlots(MonoManager& manager)
{
    const MessageHandler& handler = Quelt::GameObject::GetMessageHandler();
    const CommonMonoClasses& common = manager.GetCommonClasses();
    for (int id = 0; id < handler.GetMessageCount(); ++id)
    {
        const MessageIdentifier* message = handler.MessageIDToMessageIdentifier(id);
        if (message == nullptr || !message->HasOption(MessageIdentifier::kSendToScripts))
            continue;
        MonoMethod* method = FindMethod(message->messageName);
        if (method == nullptr)
            continue;
        const std::vector<MonoClass*> params = ParameterClasses(method);
        std::string reason;
        if (params.size() >= 2)
            reason = "The message must have 0 or 1 parameters.\n";
        else if (params.size() == 1)
        {
            MonoClass* parameter = params[0];
            // As used here, 0 means the message carries no argument, -1 means the type is given by
            // scriptParameterName alone, and other values are a class ID or one of the kMessage
            // constants.
            const int classID = message->parameterClassId;
            bool accepted = false;
            if (classID == 0)
                reason = "The message may not have any parameters.\n";
            else
            {
                // First test: the parameter is the class of that name in the engine assembly. For
                // a class ID of -1 this is the test that counts, and even a System.Object
                // parameter is not accepted then.
                if (message->scriptParameterName && manager.GetEngineImage() &&
                    parameter == mono_class_from_name(manager.GetEngineImage(), kEngineNameSpace,
                                                      message->scriptParameterName))
                    accepted = true;
                if (!accepted && classID != -1)
                {
                    // GetClassIDFromMonoClass gives -1 for a class that is no engine object, which
                    // must be excluded before the inheritance test. That test asks whether the
                    // sent class derives from the parameter's class, so a method may declare a
                    // base class of what it receives.
                    const int parameterID = GetClassIDFromMonoClass(parameter);
                    accepted = parameter == mono_get_object_class() ||
                               (classID == kMessageCollisionRecord && parameter == common.collision) ||
                               (parameterID != -1 && Object::IsDerivedFromClassID(classID, parameterID)) ||
                               classID == kMessageManagedObject;
                }
                if (!accepted)
                    accepted = (parameter == mono_get_boolean_class() && classID == kMessageBoolean) ||
                               (parameter == mono_get_int32_class() && classID == kMessagePlainValue) ||
                               (parameter == mono_get_single_class() && classID == kMessageFloat);
                if (!accepted)
                {
                    std::string expected;
                    if (classID == kMessageCollisionRecord)
                        expected = "Collision";
                    else if (classID == -1)
                        expected = message->scriptParameterName ? message->scriptParameterName : "";
                    else
                        expected = Object::ClassIDToString(classID);
                    reason = "This message parameter has to be of type: " + expected + "\n";
                }
            }
        }
        if (!reason.empty())
        {
            QUELT_LOG(std::string("Script error: ") + message->messageName + "\n" + reason +
                          "The message will be ignored.",
                      __FILE__, kLogModeScriptMethodProblem, GetInstanceID(), ScriptErrorIdentifier());
            // The slot keeps its null from Rebuild, so the message is not delivered to this
            // method.
            continue;
        }
        m_Methods[kFixedMethodSlotCount + static_cast<size_t>(id)] = method;
    }
}

MonoScript* CreateMonoScriptFromMonoClass(MonoClass* klass)
{
    MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript)));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    // Init must come before AwakeFromLoad, which is not given klass and can find the class just
    // through the names stored here.
    script->Init(klass);
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->RegisterRuntimeScript(*script);
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

// Unlike the member of the same name, this can find static methods and does not stop at the
// engine's base class. Parameters are not compared, so among overloads the first one listed in the
// most derived class is returned.
MonoMethod* FindMethod(MonoClass* klass, const char* name, bool isStatic)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
            if (IsStatic(method) == isStatic && std::strcmp(mono_method_get_name(method), name) == 0)
                return method;
    }
    return nullptr;
}

// "Void" refers to the parameters: the method must take none, and its return type is not checked.
// An overload with parameters does not end the search, which goes on through the base classes. The
// signature is tested for null before its parameters are counted.
MonoMethod* FindVoidMethod(MonoClass* klass, const char* name)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
            if (!IsStatic(method) && std::strcmp(mono_method_get_name(method), name) == 0 &&
                mono_method_signature(method) != nullptr &&
                mono_signature_get_param_count(mono_method_signature(method)) == 0)
                return method;
    }
    return nullptr;
}

MonoMethod* FindGetMethodSubstringEndsWith(MonoClass* klass, const char* suffix)
{
    const size_t suffixLength = std::strlen(suffix);
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            const char* name = mono_method_get_name(method);
            const size_t length = std::strlen(name);
            // The length test keeps the offset from going below zero. For "get_Current" (11
            // characters) and the suffix "Current" (7), the comparison starts at index 4. Matching
            // the end also finds explicit interface implementations, whose names carry the
            // interface as a prefix.
            if (!IsStatic(method) && length >= suffixLength &&
                std::strcmp(name + length - suffixLength, suffix) == 0)
                return method;
        }
    }
    return nullptr;
}
