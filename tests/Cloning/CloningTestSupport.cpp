// Starts the engine core once for the test program with the test classes registered, and implements
// the fake script runtime, the fixture and the captures.
#include "tests/Cloning/CloningTestSupport.h"

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/ScriptingHostHooks.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/EngineStartup.h"

#include <cstdio>
#include <cstdlib>

IMPLEMENT_CLASS(CloneTestTexture)
IMPLEMENT_OBJECT_SERIALIZE(CloneTestTexture)
IMPLEMENT_CLASS(CloneTestMaterial)
IMPLEMENT_OBJECT_SERIALIZE(CloneTestMaterial)
IMPLEMENT_CLASS(CloneTestRenderer)
IMPLEMENT_OBJECT_SERIALIZE(CloneTestRenderer)
IMPLEMENT_CLASS(CloneTestScript)
IMPLEMENT_OBJECT_SERIALIZE(CloneTestScript)

std::vector<RendererAwakeRecord> CloneTestRenderer::s_AwakeLog;

// The record is a copy of what the renderer can see at the moment it is woken, so it stays
// readable after the renderer is deleted.
void CloneTestRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RendererAwakeRecord record;
    record.renderer = GetInstanceID();
    record.mode = mode;
    // The ID comes from the reference itself, while the father below needs a live target. A target
    // that does not resolve keeps its ID here and leaves targetFather at 0.
    record.target = m_Target.GetInstanceID();
    if (Transform* target = m_Target)
        record.targetFather = target->GetParentPtrInternal().GetInstanceID();
    record.gameObject = GetGameObjectInstanceID();
    if (Quelt::GameObject* owner = GetGameObjectPtr())
        record.gameObjectName = owner->GetName();
    s_AwakeLog.push_back(record);
}

// ---- the fake script runtime ------------------------------------------------------------------------

namespace
{
// The static hook functions get no context argument and find their runtime here. Two runtimes must
// not overlap: the second would take over this pointer and clear it when destroyed.
FakeScriptRuntime* gRuntime = nullptr;

FakeWrapper* AsWrapper(MonoObject* object)
{
    return reinterpret_cast<FakeWrapper*>(object);
}
MonoObject* AsMonoObject(FakeWrapper* wrapper)
{
    return reinterpret_cast<MonoObject*>(wrapper);
}
} // namespace

FakeScriptRuntime::FakeScriptRuntime()
{
    gRuntime = this;
    ScriptingHostHooks hooks;
    hooks.gcHandleNew = &NewHandle;
    hooks.gcHandleNewWeakRef = &NewWeakHandle;
    hooks.gcHandleGetTarget = &GetTarget;
    hooks.gcHandleFree = &FreeHandle;
    SetScriptingHostHooks(hooks);
    GarbageCollectionScriptHooks collection;
    collection.collectManagedGarbage = &Collect;
    collection.rebuildBehaviourInstance = &Rebuild;
    collection.willUnloadScriptableObject = &WillUnload;
    SetGarbageCollectionScriptHooks(collection);
}

// FreeHandle goes through gRuntime, so handles are released first, then the hooks are replaced by
// default ones, and the pointer is cleared last.
FakeScriptRuntime::~FakeScriptRuntime()
{
    // Objects still holding handles release them while the hooks are still in place.
    std::vector<Object*> live;
    Object::FindObjectsOfType(ClassID(Object), &live);
    for (Object* object : live)
        object->SetCachedMonoObject(nullptr);
    SetScriptingHostHooks(ScriptingHostHooks());
    SetGarbageCollectionScriptHooks(GarbageCollectionScriptHooks());
    // Wrappers belong to the runtime, collected ones included. Collect just sets a flag, so a test
    // can still read it after the wrapped object is gone.
    for (FakeWrapper* wrapper : m_Wrappers)
        delete wrapper;
    gRuntime = nullptr;
}

FakeWrapper& FakeScriptRuntime::Wrap(Object& object, bool heldByStatic)
{
    FakeWrapper* wrapper = new FakeWrapper;
    wrapper->heldByStatic = heldByStatic;
    m_Wrappers.push_back(wrapper);
    object.SetCachedMonoObject(AsMonoObject(wrapper));
    return *wrapper;
}

// Numbers start at 1 and are not reused after a free, which leaves 0 to mean that an object has no
// handle.
UInt32 FakeScriptRuntime::NewHandle(MonoObject* object, bool)
{
    const UInt32 handle = gRuntime->m_NextHandle++;
    gRuntime->m_Handles[handle] = Handle{AsWrapper(object), false};
    return handle;
}

UInt32 FakeScriptRuntime::NewWeakHandle(MonoObject* object, bool)
{
    const UInt32 handle = gRuntime->m_NextHandle++;
    gRuntime->m_Handles[handle] = Handle{AsWrapper(object), true};
    return handle;
}

// Answers null for a freed or unknown handle, and also for a weak handle whose wrapper was
// collected.
MonoObject* FakeScriptRuntime::GetTarget(UInt32 handle)
{
    auto found = gRuntime->m_Handles.find(handle);
    return found != gRuntime->m_Handles.end() ? AsMonoObject(found->second.target) : nullptr;
}

void FakeScriptRuntime::FreeHandle(UInt32 handle)
{
    gRuntime->m_Handles.erase(handle);
}

// Needs two passes because handles are visited in number order. With weak handle 1 and strong
// handle 2 on the same wrapper, a single pass would drop the wrapper before seeing what holds it.
// A wrapper without handles is not marked.
void FakeScriptRuntime::Collect()
{
    ++gRuntime->m_Collections;
    std::set<FakeWrapper*> stronglyHeld;
    for (const auto& entry : gRuntime->m_Handles)
    {
        if (!entry.second.weak)
            stronglyHeld.insert(entry.second.target);
    }
    for (auto& entry : gRuntime->m_Handles)
    {
        FakeWrapper* target = entry.second.target;
        // A weak handle emptied by an earlier collection has a null target, which must be ruled
        // out before heldByStatic is read.
        if (entry.second.weak && target != nullptr && !target->heldByStatic &&
            stronglyHeld.count(target) == 0)
        {
            target->collected = true;
            entry.second.target = nullptr;
        }
    }
}

void FakeScriptRuntime::Rebuild(Object* behaviour)
{
    gRuntime->m_Rebuilt.push_back(behaviour->GetInstanceID());
}

bool FakeScriptRuntime::WillUnload(Object* behaviour)
{
    gRuntime->m_AskedToUnload.push_back(behaviour->GetInstanceID());
    return gRuntime->m_WillUnload;
}

// ---- the fixture ------------------------------------------------------------------------------------

void CloningTest::SetUp()
{
    // mkdtemp replaces the X characters in place, so it needs a writable buffer and the folder
    // name is taken from it afterwards.
    std::string pattern = ::testing::TempDir() + "cloningXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Folder = pattern;
    m_Manager = new PathNamePersistentManager(0, 2);
    CloneTestRenderer::s_AwakeLog.clear();
    // Objects alive before the test are noted by ID so that TearDown spares them.
    std::vector<Object*> live;
    Object::FindObjectsOfType(ClassID(Object), &live);
    for (Object* object : live)
        m_ObjectsBefore.insert(object->GetInstanceID());
}

void CloningTest::TearDown()
{
    std::vector<Object*> live;
    Object::FindObjectsOfType(ClassID(Object), &live);
    std::vector<SInt32> made;
    for (Object* object : live)
    {
        if (m_ObjectsBefore.count(object->GetInstanceID()) == 0)
            made.push_back(object->GetInstanceID());
    }
    // The whole batch is deleted under the creation lock. The manager goes after the objects, and
    // its folder last.
    LockObjectCreation();
    for (SInt32 instanceID : made)
        delete_object_internal(Object::IDToPointer(instanceID));
    UnlockObjectCreation();
    delete m_Manager;
    m_Manager = nullptr;
    DeleteFileOrDirectory(m_Folder);
}

// Defaults, name, wake-up and activation are applied in that order; the transform then joins an
// already active game object.
Quelt::GameObject& CloningTest::MakeGameObject(const std::string& name)
{
    auto* gameObject = static_cast<Quelt::GameObject*>(Object::Produce(ClassID(GameObject)));
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    gameObject->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    gameObject->Activate();
    Add<Transform>(*gameObject);
    return *gameObject;
}

// The pointers passed in dangle after this call, so look the objects up again by path and local
// ID. If writing fails, the assertion returns before unloading and they stay alive.
void CloningTest::WriteAndUnload(const std::string& path, const std::vector<Object*>& objects)
{
    ASSERT_TRUE(m_Manager->WriteFile(path, objects, path));
    for (Object* object : objects)
        UnloadObject(object);
}

// ---- the environment --------------------------------------------------------------------------------

namespace
{
class CloningEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterTransformClasses();
                RegisterClass_CloneTestTexture();
                RegisterClass_CloneTestMaterial();
                RegisterClass_CloneTestRenderer();
                RegisterClass_CloneTestScript();
            });
    }
    void TearDown() override { Object::CleanupAllClasses(); }
};

// Runs during static initialization, so the environment is registered before the tests start.
// GoogleTest takes ownership of it.
[[maybe_unused]] ::testing::Environment* const gCloningEnvironment =
    ::testing::AddGlobalTestEnvironment(new CloningEnvironment);
} // namespace
