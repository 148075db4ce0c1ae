// Script objects the builder refuses, each with a message naming the object and the problem; a failed
// build writes nothing.
#include "Runtime/Utilities/File.h"
#include "tests/DataBuilderScripts/ScriptBuildTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace ScriptBuildTest;

namespace
{
// One refused description. `project` is a complete JSON project text, and `expected` is looked for
// as a substring of a single error, so it may start or stop in the middle of the message. `name`
// only labels the case in the test's failure output.
struct ErrorCase
{
    const char* name;
    // Owned by the case because many of the texts are put together at run time, whereas `name` and
    // `expected` point at string literals that outlive the vector.
    std::string project;
    const char* expected;
};

// Wraps raw JSON members into a script component. The key is fixed to "component", the name that
// expected messages quote, so a project can hold one of these; further components need keys of
// their own. `fields` comes without its braces, and a caller adding to an `m_Script` entry must
// start the addition with a comma, as in `links + R"(, "nonexistent": 1)"`.
std::string Component(const std::string& fields)
{
    return R"({ "class": "MonoBehaviour", "key": "component", "fields": { )" + fields + " } }";
}

// Assembles the table in three styles. Component cases combine `ScriptProject` with `Component`.
// Cases about a bad class need only a script asset and pass no further objects, since the asset
// alone is refused. Cases about assembly names or a missing manager write the whole project by
// hand, because `ScriptProject` puts in a fixed manager that lists the fixture assembly.
std::vector<ErrorCase> ErrorCases()
{
    // These keys are what the `m_Script` references below resolve to. Both assets are present in
    // the component cases, so a component of either script can be added without changing the asset
    // list.
    const std::vector<ScriptAsset> scripts = {{"links", "Links"}, {"fieldKinds", "FieldKinds"}};
    const std::string links = R"("m_Script": { "ref": "links" })";
    const std::string kinds = R"("m_Script": { "ref": "fieldKinds" })";
    // Further components that serve as targets for references of the wrong kind. Each has its own
    // valid script, which leaves the reference pointing at it as the one thing to refuse.
    const std::string kindsComponent =
        R"({ "class": "MonoBehaviour", "key": "kindsComponent", "fields": { "m_Script": { "ref": "fieldKinds" } } })";
    const std::string linksComponent =
        R"({ "class": "MonoBehaviour", "key": "linksComponent", "fields": { "m_Script": { "ref": "links" } } })";
    // Each entry changes one thing in an otherwise acceptable description. Values sit right at the
    // limit where there is one: 256 is one more than a byte holds, and the curve keys have times 1
    // and then 0. Indices in expected paths count from zero, so in `"stops": [{}, { "bogus": 1 }]`
    // the second element is reported as `stops[1]`, and in `several` the null at index 0 is passed
    // over before `several[1]` is refused.
    return {
        {"unknown script field", ScriptProject(scripts, Component(links + R"(, "nonexistent": 1)")),
         "object \"component\" (MonoBehaviour): unknown field \"nonexistent\""},
        {"private field without SerializeField",
         ScriptProject(scripts, Component(kinds + R"(, "secret": 1)")), "unknown field \"secret\""},
        {"NonSerialized field", ScriptProject(scripts, Component(kinds + R"(, "transient": 1)")),
         "unknown field \"transient\""},
        {"unknown field inside an embedded class",
         ScriptProject(scripts, Component(links + R"(, "route": { "label": "x", "bogus": 1 })")),
         "field \"route\": unknown field \"bogus\""},
        {"field of the declaring class itself (never serialized)",
         ScriptProject(scripts, Component(links + R"(, "route": { "self": {} })")),
         "field \"route\": unknown field \"self\""},
        {"unknown field inside an embedded array element",
         ScriptProject(scripts, Component(links + R"(, "stops": [{}, { "bogus": 1 }])")),
         "field \"stops[1]\": unknown field \"bogus\""},
        {"script-class field given another script's component",
         ScriptProject(scripts,
                       Component(links + R"(, "kinds": { "ref": "linksComponent" })") + "," + linksComponent),
         "field \"kinds\": the reference names a QueltBuilderTest.Links, but the field is a "
         "QueltBuilderTest.FieldKinds"},
        {"engine-class field given a script component",
         ScriptProject(scripts, Component(links + R"(, "target": { "ref": "kindsComponent" })") + "," +
                                    kindsComponent),
         "field \"target\": reference \"kindsComponent\" names an object of class MonoBehaviour, but the "
         "field is a GameObject"},
        {"wrong reference class in an array",
         ScriptProject(scripts, Component(links + R"(, "several": [null, { "ref": "kindsComponent" }])") +
                                    "," + kindsComponent),
         "field \"several[1]\": reference \"kindsComponent\" names an object of class MonoBehaviour"},
        {"text for an integer", ScriptProject(scripts, Component(kinds + R"(, "count": "many")")),
         "field \"count\": expects an integer"},
        {"curve keys out of time order",
         ScriptProject(scripts,
                       Component(kinds + R"(, "ramp": { "m_Curve": [[1, 0, 0, 0], [0, 1, 0, 0]] })")),
         "AnimationCurve keys must be in strictly increasing time order"},
        {"byte out of range", ScriptProject(scripts, Component(kinds + R"(, "small": 256)")),
         "field \"small\": 256 is out of range"},
        {"number for a bool", ScriptProject(scripts, Component(kinds + R"(, "flag": 1)")),
         "field \"flag\": expects true or false"},
        {"object for an array", ScriptProject(scripts, Component(kinds + R"(, "numbers": { "a": 1 })")),
         "field \"numbers\": expects an array"},
        {"component without script", ScriptProject(scripts, Component(R"("m_Name": "lost")")),
         "object \"component\" (MonoBehaviour): a script component needs its script asset"},
        {"script asset naming a missing class", ScriptProject({{"ghost", "Ghost"}}, ""),
         "object \"ghost\" (MonoScript): the class \"QueltBuilderTest.Ghost\" of the assembly "
         "\"QueltBuilderScripts.dll\" is not in that assembly"},
        {"abstract script class", ScriptProject({{"abstract", "AbstractScript"}}, ""),
         "the class \"QueltBuilderTest.AbstractScript\" of the assembly \"QueltBuilderScripts.dll\" is "
         "abstract"},
        {"class that is no script", ScriptProject({{"plain", "NotAScript"}}, ""),
         "derives from neither MonoBehaviour nor ScriptableObject"},
        {"script asset of an unlisted assembly",
         R"({ "files": [ { "file": "mainData", "objects": [
            { "class": "MonoManager", "fields": { "m_AssemblyNames": ["QueltEngine.dll", ""] } },
            { "class": "MonoScript", "key": "s", "fields": { "m_ClassName": "Links", "m_Namespace": "QueltBuilderTest",
              "m_AssemblyName": "Elsewhere.dll" } } ] } ] })",
         "(the MonoManager's m_AssemblyNames does not list that assembly)"},
        {"script asset of an assembly without file",
         R"({ "files": [ { "file": "mainData", "objects": [
            { "class": "MonoManager", "fields": { "m_AssemblyNames": ["QueltEngine.dll", "", "Absent.dll"] } },
            { "class": "MonoScript", "key": "s", "fields": { "m_ClassName": "Links", "m_Namespace": "QueltBuilderTest",
              "m_AssemblyName": "Absent.dll" } } ] } ] })",
         "(the assembly is not loaded: no file "},
        {"script assembly name climbing out of the Managed folder",
         R"({ "files": [ { "file": "mainData", "objects": [
            { "class": "MonoManager", "key": "scripts",
              "fields": { "m_AssemblyNames": ["QueltEngine.dll", "", "../../outside/y.dll"] } } ] } ] })",
         "object \"scripts\" (MonoManager), field \"m_AssemblyNames[2]\": \"../../outside/y.dll\" is no "
         "plain "
         "file name in the Managed folder"},
        {"absolute engine assembly name",
         R"({ "files": [ { "file": "mainData", "objects": [
            { "class": "MonoManager", "key": "scripts", "fields": { "m_AssemblyNames": ["/tmp/QueltEngine.dll"] } } ] } ] })",
         "field \"m_AssemblyNames[0]\": \"/tmp/QueltEngine.dll\" is no plain file name"},
        {"engine assembly missing",
         R"({ "files": [ { "file": "mainData", "objects": [
            { "class": "MonoManager", "key": "scripts", "fields": { "m_AssemblyNames": ["NoEngine.dll"] } } ] } ] })",
         "object \"scripts\" (MonoManager), field \"m_AssemblyNames[0]\": the assembly \""},
        {"script component without script manager",
         R"({ "files": [ { "file": "mainData", "objects": [
            { "class": "MonoScript", "key": "s", "fields": { "m_ClassName": "Links", "m_Namespace": "QueltBuilderTest",
              "m_AssemblyName": "QueltBuilderScripts.dll" } },
            { "class": "MonoBehaviour", "fields": { "m_Script": { "ref": "s" } } } ] } ] })",
         "script components and script assets need the project's script manager"},
    };
}
} // namespace

// Runs each description through a full build. The checks are EXPECT rather than ASSERT, so one
// case that goes wrong doesn't hide the results of those after it.
TEST(ScriptBuildErrors, RefusedDescriptionsNameTheProblem)
{
    // The loop keeps the returned vector alive until it ends, so the reference to each case stays
    // valid throughout the body.
    for (const ErrorCase& errorCase : ErrorCases())
    {
        const DataBuildResult result = BuildScripts(errorCase.project);
        EXPECT_FALSE(result.succeeded) << errorCase.name;
        // The failure flag alone is not enough: a caller that writes out `files` must find none,
        // even when the faulty object comes after good ones.
        EXPECT_TRUE(result.files.empty()) << errorCase.name;
        // Matching part of a message leaves room for text that varies, such as the path after "no
        // file ", and for further errors beside the expected one. On a mismatch all the errors are
        // printed.
        EXPECT_TRUE(HasErrorContaining(result, errorCase.expected))
            << errorCase.name << ": expected \"" << errorCase.expected << "\" in:\n"
            << JoinErrors(result);
    }
}

// Calls `BuildData` directly because `BuildScripts` would fill in the Managed folder. The
// description itself is good: the next test builds the same text successfully, so the missing
// folder is the only reason to refuse it.
TEST(ScriptBuildErrors, ScriptObjectsNeedTheManagedFolder)
{
    const DataBuildResult result = BuildData(ScriptProject({{"links", "Links"}}, ""), "scripts.json");
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(HasErrorContaining(result, "which need the managed assemblies: give the Managed folder"))
        << JoinErrors(result);
}

TEST(ScriptBuildErrors, TheRuntimeRunsOverOneManagedFolderPerProcess)
{
    // The first build with scripts has started the runtime over the test's folder (or this one does).
    ASSERT_TRUE(BuildScripts(ScriptProject({{"links", "Links"}}, "")).succeeded);
    // The options differ from those of `BuildScripts` in the folder alone, so the refusal can't
    // come from the description, which has just been built.
    DataBuildOptions options;
    options.managedFolder = std::string(QUELT_TEST_SCRATCH) + "/other/Managed";
    // The second folder has to exist, otherwise the build could fail for a missing directory
    // instead of a second runtime folder. A directory left by an earlier run is no error here.
    std::filesystem::create_directories(options.managedFolder);
    const DataBuildResult result =
        BuildData(ScriptProject({{"links", "Links"}}, ""), "scripts.json", "", options);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(HasErrorContaining(result, "needs a process of its own")) << JoinErrors(result);
}

// A script assembly the player would refuse is refused by the builder with the same sentence, before the
// scripting runtime reads it (the runtime aborts on a damaged file).
TEST(ScriptBuildErrors, ADamagedScriptAssemblyIsRefusedNamingItsFile)
{
    // The damaged copy has to go into the shared test folder, since the runtime is bound to one
    // Managed folder per process and a folder of its own would be refused for that reason instead.
    const std::filesystem::path managed(QUELT_TEST_MANAGED_DIR);
    const std::filesystem::path damaged = managed / "Damaged.dll";
    std::string bytes;
    ASSERT_TRUE(ReadStringFromFile(&bytes, (managed / kScriptAssembly).string()));
    // Clears what an interrupted run may have left. Removing a file that isn't there is no error.
    std::filesystem::remove(damaged);
    // Keeps the first half of a real assembly, so 4096 bytes would become 2048. The file still
    // begins like an assembly but lacks the data its headers point to, which makes it damaged
    // rather than merely some other kind of file.
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), static_cast<int>(bytes.size() / 2), damaged.string()));
    // The manager's list is enough to have the file examined; no script asset or component is
    // needed, and the error is attached to the manager.
    const DataBuildResult result = BuildScripts(R"({ "files": [ { "file": "mainData", "objects": [
        { "class": "MonoManager", "key": "scripts",
          "fields": { "m_AssemblyNames": ["QueltEngine.dll", "", "Damaged.dll"] } } ] } ] })");
    // Removed as soon as the build has its result, because other tests use the same folder.
    std::filesystem::remove(damaged);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.files.empty());
    // The expected text stops after "damaged: ", as what follows depends on where the file was
    // cut. The path in it is relative to the data folder, not the absolute path used above.
    EXPECT_TRUE(HasErrorContaining(result,
                                   "object \"scripts\" (MonoManager): The assembly Managed/Damaged.dll is "
                                   "damaged: "))
        << JoinErrors(result);
}
