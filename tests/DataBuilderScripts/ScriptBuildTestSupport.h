// Shared pieces of the script-object build tests: the builder's engine started once for the program
// (the first build with scripts starts the runtime over the test's Managed folder, which holds the
// engine assemblies and the fixture scripts), descriptions around a script manager, and built files
// loaded back the way the player loads them.
#pragma once
#include "Runtime/Mono/MonoIncludes.h"
#include "Tools/DataBuilder/DataBuilder.h"

#include <memory>
#include <string>
#include <vector>

class MonoBehaviour;
class Object;
class PathNamePersistentManager;

namespace ScriptBuildTest
{
// The fixture assembly's file name inside the Managed folder.
extern const char* const kScriptAssembly;

// A project of mainData and level0: mainData holds the script manager (listing the engine assembly,
// an unused entry and the fixture assembly) at file ID 6 and the script assets of `scripts` (each
// {"key", "class name"}, namespace QueltBuilderTest) from file ID 18 on, then `mainDataObjects`;
// level0 holds `levelObjects`. Object lists are JSON texts of comma-separated objects.
struct ScriptAsset
{
    std::string key;
    std::string className;
};
std::string ScriptProject(const std::vector<ScriptAsset>& scripts, const std::string& mainDataObjects,
                          const std::string& levelObjects = std::string());

// BuildData with the test's Managed folder.
DataBuildResult BuildScripts(const std::string& projectText);
std::string JoinErrors(const DataBuildResult& result);
bool HasErrorContaining(const DataBuildResult& result, const std::string& text);

// Built files written into a scratch Data folder (with the test's Managed folder beside them) and read
// through a persistent manager, the script manager first (it loads the assemblies and becomes the live
// one). Everything loaded is destroyed again when it goes out of scope.
class LoadedBuild
{
public:
    LoadedBuild(const DataBuildResult& result, const std::string& name);
    ~LoadedBuild();
    LoadedBuild(const LoadedBuild&) = delete;
    LoadedBuild& operator=(const LoadedBuild&) = delete;

    bool ScriptManagerLoaded() const { return m_ManagerLoaded; }
    SInt32 InstanceID(const std::string& file, SInt32 fileID) const;
    Object* Load(const std::string& file, SInt32 fileID) const;
    // The managed instance of the script component at that place (null when it has none).
    MonoObject* Instance(const std::string& file, SInt32 fileID) const;

private:
    std::string m_Folder;
    std::string m_SavedCurrentDirectory;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<std::string> m_Files;
    bool m_ManagerLoaded = false;
};

// Field access by name on a managed object (searching its class and bases).
MonoClassField* Field(MonoObject* object, const char* name);
template <class T> T Get(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, Field(object, name), &value);
    return value;
}
MonoObject* GetObject(MonoObject* object, const char* name);
// "(null)" for a null string.
std::string GetString(MonoObject* object, const char* name);
// The elements of an array field, or of a List<T> field's items (its count, not its capacity).
MonoArray* GetArray(MonoObject* object, const char* name, int& count);
template <class T> std::vector<T> GetValues(MonoObject* object, const char* name)
{
    int count = 0;
    MonoArray* array = GetArray(object, name, count);
    std::vector<T> values;
    for (int i = 0; i < count; ++i)
        values.push_back(mono_array_get(array, T, i));
    return values;
}
std::vector<std::string> GetStrings(MonoObject* object, const char* name);
std::vector<MonoObject*> GetObjects(MonoObject* object, const char* name);
// The instance ID a wrapper carries (0 for null).
SInt32 WrapperID(MonoObject* wrapper);
} // namespace ScriptBuildTest
