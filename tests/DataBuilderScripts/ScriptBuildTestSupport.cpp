/*
 * Writes script projects as JSON text, builds them, and loads the built files back so that tests
 * can inspect the managed objects. Text from `ScriptProject` goes through `BuildScripts`; the
 * result is either searched for errors or handed to a `LoadedBuild`, whose `Instance` yields an
 * object for the field readers, which look up their fields through `Field`. The engine is started
 * before the first test and shared by the whole process. A `LoadedBuild` also changes the current
 * directory and the live script manager, and its destructor restores the one and clears the other,
 * so keep one alive at a time.
 */
#include "tests/DataBuilderScripts/ScriptBuildTestSupport.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Utilities/File.h"
#include "Tools/DataBuilder/BuilderStartup.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// GoogleTest calls `SetUp` after `main` has begun and before the first test, so the engine doesn't
// start during static initialization.
class ScriptBuildEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitializeDataBuilderEngine(); }
};

// The initializer registers the environment before `main` runs. GoogleTest owns the object from
// then on, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScriptBuildEnvironment);

constexpr SInt32 kScriptManagerFileID = 6; // manager-context slot 5
} // namespace

namespace ScriptBuildTest
{
const char* const kScriptAssembly = "QueltBuilderScripts.dll";

std::string ScriptProject(const std::vector<ScriptAsset>& scripts, const std::string& mainDataObjects,
                          const std::string& levelObjects)
{
    // The manager always comes first, so every later object can put its separating comma in front
    // of itself. The fixture assembly stands at index 2 of the list, the index `LoadedBuild` asks
    // for when it checks that the scripts were loaded.
    std::string objects = std::string(R"({ "class": "MonoManager", "key": "scriptManager", "fields": {
        "m_AssemblyNames": ["QueltEngine.dll", "", ")") +
                          kScriptAssembly + R"("] } })";
    // Above the global managers and level 0's halo manager and lightmap settings (18, 19).
    SInt32 id = 20;
    // File IDs follow the order of the vector: with two scripts the first asset gets 20 and the
    // second 21. Keys and class names are pasted in unescaped, so they must not contain quotes or
    // backslashes.
    for (const ScriptAsset& script : scripts)
        objects += ",\n{ \"class\": \"MonoScript\", \"key\": \"" + script.key +
                   "\", \"id\": " + std::to_string(id++) + ", \"fields\": { \"m_Name\": \"" +
                   script.className + "\", \"m_ClassName\": \"" + script.className +
                   "\", \"m_Namespace\": \"QueltBuilderTest\", \"m_AssemblyName\": \"" + kScriptAssembly +
                   "\" } }";
    // Without this check an empty text would leave a trailing comma, which is not valid JSON.
    // `levelObjects` needs no check because it is alone in its array.
    if (!mainDataObjects.empty())
        objects += ",\n" + mainDataObjects;
    return "{ \"files\": [ { \"file\": \"mainData\", \"objects\": [\n" + objects +
           "\n] }, { \"file\": \"level0\", \"objects\": [\n" + levelObjects + "\n] } ] }";
}

DataBuildResult BuildScripts(const std::string& projectText)
{
    DataBuildOptions options;
    // The same folder for every build, since the runtime accepts only one per process.
    options.managedFolder = QUELT_TEST_MANAGED_DIR;
    return BuildData(projectText, "scripts.json", std::string(), options);
}

std::string JoinErrors(const DataBuildResult& result)
{
    std::string joined;
    for (const std::string& error : result.errors)
        joined += error + "\n";
    return joined;
}

// The whole text must lie within one error; a match can't span two entries. The comparison is
// case-sensitive.
bool HasErrorContaining(const DataBuildResult& result, const std::string& text)
{
    for (const std::string& error : result.errors)
        if (error.find(text) != std::string::npos)
            return true;
    return false;
}

// The order of steps matters: the files are written and remapped, then the current directory is
// changed, and only then is the script manager loaded, as it looks for its assemblies relative to
// that directory. The process ID in the folder name keeps test programs running side by side
// apart.
LoadedBuild::LoadedBuild(const DataBuildResult& result, const std::string& name)
    : m_Folder((fs::path(QUELT_TEST_SCRATCH) / (name + "-" + std::to_string(::getpid())) / "Data").string()),
      m_SavedCurrentDirectory(File::GetCurrentDirectory())
{
    // Creating the link below throws if one already exists, so leftovers must go first. The
    // removal deletes a link itself and doesn't follow it into the real Managed folder.
    fs::remove_all(m_Folder);
    fs::create_directories(m_Folder);
    fs::create_directory_symlink(QUELT_TEST_MANAGED_DIR, fs::path(m_Folder) / "Managed");
    m_Persistent = std::make_unique<PathNamePersistentManager>(0, 2);
    for (const BuiltDataFile& file : result.files)
    {
        const fs::path path = fs::path(m_Folder) / file.name;
        // The stream is local to the loop body, so each file is flushed and closed before anything
        // is loaded from it.
        std::ofstream stream(path, std::ios::binary);
        stream.write(reinterpret_cast<const char*>(file.bytes.data()),
                     static_cast<std::streamsize>(file.bytes.size()));
        // Lets tests go on naming files as the builder does, such as "level0", while the data is
        // read from the scratch folder.
        m_Persistent->SetPathRemap(file.name, path.string());
        m_Files.push_back(file.name);
    }
    // The player's data folder is its current directory: the script manager loads Managed/<name>.
    File::SetCurrentDirectory(m_Folder);
    // Null when nothing loads there or the object is of another class. `ScriptManagerLoaded` then
    // stays false, and a test should check it before asking for instances.
    MonoManager* manager = dynamic_pptr_cast<MonoManager*>(Load("mainData", kScriptManagerFileID));
    if (manager != nullptr)
    {
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        m_ManagerLoaded = manager->GetImage(2) != nullptr;
    }
}

// Collects everything loaded from the built files, destroys it in dependent-first order, and only
// then drops the persistent manager and the folder.
LoadedBuild::~LoadedBuild()
{
    std::set<SInt32> loaded;
    for (const std::string& file : m_Files)
        m_Persistent->GetLoadedInstanceIDsAtPath(file, loaded);
    std::vector<Object*> objects;
    for (SInt32 id : loaded)
        if (Object* object = Object::IDToPointer(id))
            objects.push_back(object);
    // Script components first, then script assets, then the manager (out of the context), then the rest.
    auto destroyWhere = [&](auto&& condition)
    {
        // Iterates by reference so that a destroyed entry can be set to null. The last pass
        // accepts every object and would otherwise destroy the earlier ones a second time.
        for (Object*& object : objects)
            if (object != nullptr && condition(*object))
            {
                DestroySingleObject(object);
                object = nullptr;
            }
    };
    destroyWhere([](Object& o) { return o.IsDerivedFrom(ClassID(MonoBehaviour)); });
    destroyWhere([](Object& o) { return o.IsDerivedFrom(ClassID(MonoScript)); });
    SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
    destroyWhere([](Object&) { return true; });
    // Reset by hand because members are destroyed only after this body ends, which would be after
    // the folder is gone.
    m_Persistent.reset();
    File::SetCurrentDirectory(m_SavedCurrentDirectory);
    std::error_code ignored;
    // Removes the parent, so both the per-process folder and its "Data" go, while the link's
    // target stays. The overload with an error code doesn't throw for a failed removal; an
    // exception leaving a destructor would end the program.
    fs::remove_all(fs::path(m_Folder).parent_path(), ignored);
}

SInt32 LoadedBuild::InstanceID(const std::string& file, SInt32 fileID) const
{
    return m_Persistent->GetInstanceIDFromPathAndFileID(file, fileID);
}

Object* LoadedBuild::Load(const std::string& file, SInt32 fileID) const
{
    return PPtr<Object>::FromInstanceID(InstanceID(file, fileID));
}

// Null both when the object is no script component and when the component has no managed instance.
MonoObject* LoadedBuild::Instance(const std::string& file, SInt32 fileID) const
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour*>(Load(file, fileID));
    return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
}

// Walks from the object's own class towards its bases, so a derived field hides a base field of
// the same name. A name found nowhere is recorded as a test failure.
MonoClassField* Field(MonoObject* object, const char* name)
{
    for (MonoClass* klass = mono_object_get_class(object); klass; klass = mono_class_get_parent(klass))
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            return field;
    ADD_FAILURE() << "no field " << name;
    return nullptr;
}

// For fields of reference type only: Mono then writes the reference itself into `value`. Value
// types would be copied over the pointer and must be read with `Get`.
MonoObject* GetObject(MonoObject* object, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, Field(object, name), &value);
    return value;
}

std::string GetString(MonoObject* object, const char* name)
{
    MonoObject* value = GetObject(object, name);
    return value ? MonoStringToCpp(reinterpret_cast<MonoString*>(value)) : std::string("(null)");
}

MonoArray* GetArray(MonoObject* object, const char* name, int& count)
{
    // Set before anything else, so a null field yields null and zero elements and `GetValues`
    // returns an empty vector.
    count = 0;
    MonoObject* value = GetObject(object, name);
    if (value == nullptr)
        return nullptr;
    MonoClass* klass = mono_object_get_class(value);
    // Rank 0 means the value is no array, and it is then taken to be a `List<T>`. The backing
    // array can be longer than the list: three items in an array of four give a count of 3.
    if (mono_class_get_rank(klass) == 0)
    {
        // A List<T>: its item array and count.
        MonoClassField* items = mono_class_get_field_from_name(klass, "_items");
        MonoClassField* size = mono_class_get_field_from_name(klass, "_size");
        MonoArray* array = nullptr;
        mono_field_get_value(value, items, &array);
        mono_field_get_value(value, size, &count);
        return array;
    }
    MonoArray* array = reinterpret_cast<MonoArray*>(value);
    count = static_cast<int>(mono_array_length(array));
    return array;
}

std::vector<std::string> GetStrings(MonoObject* object, const char* name)
{
    std::vector<std::string> values;
    for (MonoObject* text : GetObjects(object, name))
        values.push_back(text ? MonoStringToCpp(reinterpret_cast<MonoString*>(text)) : "(null)");
    return values;
}

std::vector<MonoObject*> GetObjects(MonoObject* object, const char* name)
{
    return GetValues<MonoObject*>(object, name);
}

SInt32 WrapperID(MonoObject* wrapper)
{
    return GetWrapperInstanceID(wrapper);
}
} // namespace ScriptBuildTest
