/*
 * Starts the engine classes and the script host once for the test binary, then lets tests create
 * script-backed objects, reach their managed fields and methods, and pass their data through
 * serialization. Script classes come from image 2 of gManager, so the helpers that need them work
 * only after SetUp. Writing, reading and type tree building all call TransferScriptData and differ
 * in the transfer object they give it. IdentityFileReferences swaps the global reference hooks for
 * as long as it lives.
 */
#include "tests/MonoFields/MonoFieldsTestSupport.h"
#include "Libraries/RegisterMonoModules.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistentManagerHooks.h"
#include "Runtime/BaseClasses/PlaceholderClasses.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/Generated/ScriptingApiRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoException.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptFields.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/TransferFunctions/TransferKinds.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/ScriptHostStartup.h"

#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace
{
MonoManager* gManager = nullptr;
// Scripts by class name, so that behaviours of the same class share one MonoScript.
std::map<std::string, MonoScript*> gScripts;

class MonoFieldsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        StartEngineClasses(
            []
            {
                RegisterMonoClasses();
                // Registers MonoBehaviour only when no callbacks are recorded for it yet, which
                // avoids registering the class twice.
                if (!Object::HasRecordedClassCallbacks(ClassID(MonoBehaviour)))
                    RegisterClass_MonoBehaviour();
            });
        gManager = StartScriptHost(QUELT_TEST_MANAGED_DIR, QUELT_TEST_DATA_DIR, "QueltMonoFieldsScripts.dll");
        ASSERT_NE(gManager, nullptr);
        // ScriptClass looks in this same slot, so a missing script assembly is reported here,
        // before any test runs.
        ASSERT_NE(gManager->GetImage(2), nullptr);
    }

    void TearDown() override { CleanupMono(); }
};

[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new MonoFieldsEnvironment);

void WriteIdentity(SInt32 instanceID, LocalSerializedObjectIdentifier& identifier)
{
    // The instance ID itself serves as the file identifier: 1234 is written as file 0, identifier
    // 1234, and ReadIdentity turns it back into 1234. References thus survive a round trip without
    // a real file mapping.
    identifier.localSerializedFileIndex = 0;
    identifier.localIdentifierInFile = instanceID;
}

void ReadIdentity(const LocalSerializedObjectIdentifier& identifier, SInt32& instanceID)
{
    instanceID = identifier.localIdentifierInFile;
}

// There is one slot for the saved hooks, so only one IdentityFileReferences may be alive at a
// time: a nested one would store the replacements over the originals.
PersistentManagerHooks gSavedHooks;
} // namespace

namespace MonoFieldsTest
{
MonoClass* ScriptClass(const char* name)
{
    MonoImage* image = gManager->GetImage(2);
    return image ? mono_class_from_name(image, "QueltFieldsTest", name) : nullptr;
}

MonoScript* Script(const char* className)
{
    auto found = gScripts.find(className);
    if (found != gScripts.end())
        return found->second;
    MonoClass* klass = ScriptClass(className);
    EXPECT_NE(klass, nullptr) << className;
    MonoScript* script = CreateMonoScriptFromMonoClass(klass);
    gScripts[className] = script;
    return script;
}

MonoBehaviour* MakeBehaviour(const char* className)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour)));
    behaviour->Reset();
    behaviour->SetScript(PPtr<MonoScript>(Script(className)));
    // The managed instance is expected to exist once the script is set; the field and
    // serialization helpers work on that object, not on the behaviour.
    EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
    return behaviour;
}

Object* MakeEngineObject()
{
    Object* object = Object::Produce(ClassID(GameObject));
    object->Reset();
    return object;
}

MonoClassField* Field(MonoObject* object, const char* name)
{
    // Goes from the object's own class towards the root, so when a derived class hides a base
    // field of the same name, the derived one is found.
    for (MonoClass* klass = mono_object_get_class(object); klass; klass = mono_class_get_parent(klass))
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            return field;
    ADD_FAILURE() << "no field " << name;
    return nullptr;
}

int GetInt(MonoObject* object, const char* name)
{
    // The runtime copies the field's raw bytes here, so the field must be a 32-bit integer; a
    // wider one would write past the variable.
    int value = 0;
    mono_field_get_value(object, Field(object, name), &value);
    return value;
}

void SetInt(MonoObject* object, const char* name, int value)
{
    mono_field_set_value(object, Field(object, name), &value);
}

MonoObject* GetObject(MonoObject* object, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, Field(object, name), &value);
    return value;
}

void SetObject(MonoObject* object, const char* name, MonoObject* value)
{
    // For a reference field the runtime takes the object itself, not the address of a variable as
    // in SetInt; nullptr clears the field.
    mono_field_set_value(object, Field(object, name), value);
}

std::string GetString(MonoObject* object, const char* name)
{
    MonoObject* value = GetObject(object, name);
    return value ? MonoStringToCpp(reinterpret_cast<MonoString*>(value)) : std::string("(null)");
}

MonoObject* Call(MonoObject* object, const char* method, std::vector<void*> args, MonoClass* klass)
{
    // mono_runtime_invoke runs exactly the method it is given, without virtual dispatch. Passing a
    // base class as klass therefore runs the base version even when the object's class overrides
    // it.
    if (klass == nullptr)
        klass = mono_object_get_class(object);
    MonoMethod* m = nullptr;
    // Stops at the first class that declares the name with this many arguments, so an inherited
    // method is found when the starting class has none.
    for (MonoClass* k = klass; k && !m; k = mono_class_get_parent(k))
        m = mono_class_get_method_from_name(k, method, static_cast<int>(args.size()));
    if (m == nullptr)
    {
        ADD_FAILURE() << "no method " << method;
        return nullptr;
    }
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(m, object, args.empty() ? nullptr : args.data(), &exception);
    if (exception)
        ADD_FAILURE() << method << " threw " << mono_class_get_name(mono_object_get_class(exception));
    return result;
}

int CallInt(MonoObject* object, const char* method, std::vector<void*> args)
{
    MonoObject* boxed = Call(object, method, std::move(args));
    // Marks a call that gave no object: a missing method, an exception or a void method. Tests
    // should not use -999 as a genuine result.
    return boxed ? *static_cast<int*>(mono_object_unbox(boxed)) : -999;
}

Bytes WriteScriptData(MonoObject* instance)
{
    Bytes bytes;
    MemoryCacher store(&bytes, 0);
    StreamedBinaryWrite<false> stream;
    stream.Init(0, kNoBuildTargetPlatform);
    stream.GetCachedWriter().InitWrite(store);
    TransferScriptInstance info = MakeTransferScriptInstance(instance, mono_object_get_class(instance));
    TransferScriptData(info, stream);
    // Writing is completed before the bytes are returned, and a failure to do so fails the test.
    EXPECT_TRUE(stream.GetCachedWriter().CompleteWriting());
    return bytes;
}

bool ReadScriptData(MonoObject* instance, const Bytes& bytes)
{
    // MemoryCacher takes a non-const pointer, hence the cast; the store is handed only to a reader
    // here.
    MemoryCacher store(const_cast<Bytes*>(&bytes), bytes.size());
    StreamedBinaryRead<false> stream;
    stream.Init(0);
    CachedReader& reader = stream.GetCachedReader();
    reader.InitRead(store, 0, bytes.size());
    TransferScriptInstance info = MakeTransferScriptInstance(instance, mono_object_get_class(instance));
    TransferScriptData(info, stream);
    // Taken before End finishes the reading. False tells the caller that the fields asked for more
    // data than the buffer holds.
    const bool whole = !reader.IsOutOfBounds();
    reader.End();
    return whole;
}

TypeTree ScriptTypeTree(MonoObject* instance)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    // Opens the root node by hand so that the script's fields are described beneath it; the
    // matching EndTransfer must come before the tree is returned.
    proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptInstance info = MakeTransferScriptInstance(instance, mono_object_get_class(instance));
    TransferScriptData(info, proxy);
    proxy.EndTransfer();
    return tree;
}

Bytes Int32s(std::initializer_list<SInt32> values)
{
    Bytes bytes;
    // Emits each value least significant byte first, whatever the host's byte order: 258 becomes
    // 02 01 00 00. Converting to unsigned before the shift keeps the bit pattern of negative
    // values, so -1 becomes FF FF FF FF.
    for (SInt32 v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<UInt8>(static_cast<UInt32>(v) >> (8 * i)));
    return bytes;
}

IdentityFileReferences::IdentityFileReferences()
{
    gSavedHooks = GetPersistentManagerHooks();
    // Starts from a copy of the current hooks, so that all but the two replaced below stay as they
    // were.
    PersistentManagerHooks hooks = gSavedHooks;
    hooks.instanceIDToLocalSerializedObjectIdentifier = &WriteIdentity;
    hooks.localSerializedObjectIdentifierToInstanceID = &ReadIdentity;
    SetPersistentManagerHooks(hooks);
}

IdentityFileReferences::~IdentityFileReferences()
{
    // Puts back the whole saved set, so any hook changed during this object's lifetime is undone
    // as well.
    SetPersistentManagerHooks(gSavedHooks);
}
} // namespace MonoFieldsTest
