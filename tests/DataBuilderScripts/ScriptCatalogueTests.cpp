// What the builder answers generators about the class table, the script classes of an assembly and
// the static values of its classes, and what it refuses to answer.
#include "tests/DataBuilderScripts/ScriptBuildTestSupport.h"

#include "Tools/DataBuilder/ScriptCatalogue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ScriptBuildTest;

namespace
{
using json = nlohmann::json;

// A valid request about the fixture assembly that the tests vary. It leaves `classIDs` and
// `builtinTags` at their defaults, and an empty `staticClasses` asks for no static values.
ScriptCatalogueRequest Request(const std::vector<std::string>& staticClasses = {})
{
    ScriptCatalogueRequest request;
    request.assemblies = {kScriptAssembly};
    request.staticClasses = staticClasses;
    // The folder the build tests use too, which matters when they run in the same process, as the
    // runtime is tied to its first folder.
    request.managedFolder = QUELT_TEST_MANAGED_DIR;
    return request;
}

// For requests that should be answered. Any error fails the test, even beside a successful result,
// and text is parsed only on success; a refused request gives a null JSON value.
json Answer(const ScriptCatalogueRequest& request)
{
    const ScriptCatalogueResult result = DescribeScripts(request);
    EXPECT_TRUE(result.succeeded);
    for (const std::string& error : result.errors)
        ADD_FAILURE() << error;
    return result.succeeded ? json::parse(result.json) : json();
}

// Keeps the order of the JSON array, so comparing the result with a list checks the order of the
// fields as well as their names.
std::vector<std::string> FieldNames(const json& scriptClass)
{
    std::vector<std::string> names;
    for (const json& field : scriptClass["fields"])
        names.push_back(field["name"]);
    return names;
}
} // namespace

// The request names neither an assembly nor a Managed folder, yet must succeed.
TEST(ScriptCatalogue, ClassTableNeedsNoRuntime)
{
    ScriptCatalogueRequest request;
    request.classIDs = true;
    const json answer = Answer(request);
    EXPECT_EQ(answer["classIDs"]["Transform"], 4);
    EXPECT_EQ(answer["classIDs"]["MonoBehaviour"], 114);
    // A placeholder row is part of the table too.
    EXPECT_EQ(answer["classIDs"]["HingeJoint"], 59);
    // Parts that weren't asked for are absent, not present and empty.
    EXPECT_FALSE(answer.contains("scriptAssemblies"));
    EXPECT_FALSE(answer.contains("builtinTags"));
}

TEST(ScriptCatalogue, BuiltinTagsAreTheNamedOnesBelowTheUserTags)
{
    ScriptCatalogueRequest request;
    request.builtinTags = true;
    // Number 4 is skipped because that tag has no name. A braced list of string-first pairs
    // becomes a JSON object here, and comparing it whole means an extra tag fails the test just as
    // a missing one does.
    const json expected = {{"Untagged", 0},   {"Respawn", 1}, {"Finish", 2},        {"EditorOnly", 3},
                           {"MainCamera", 5}, {"Player", 6},  {"GameController", 7}};
    EXPECT_EQ(Answer(request)["builtinTags"], expected);
}

TEST(ScriptCatalogue, ScriptClassesListTheFieldsThePlayerSerializes)
{
    // Classes are found by assembly file name and then by full name with namespace. The value is
    // copied out of the temporary answer, so the references taken below stay valid.
    const json classes = Answer(Request())["scriptAssemblies"][kScriptAssembly];
    // Scripts only: neither the plain classes nor the serializable ones.
    for (const char* name :
         {"QueltBuilderTest.NotAScript", "QueltBuilderTest.Waypoint", "QueltBuilderTest.CatalogueValues"})
        EXPECT_FALSE(classes.contains(name)) << name;

    const json& kinds = classes["QueltBuilderTest.FieldKinds"];
    EXPECT_EQ(kinds["base"], "QueltEngine.MonoBehaviour");
    EXPECT_EQ(kinds["kind"], "MonoBehaviour");
    EXPECT_EQ(kinds["abstract"], false);
    // Private without SerializeField, NonSerialized, static and read-only fields are left out.
    const std::vector<std::string> expected = {"flag",    "small", "mood",   "count",   "height",  "speed",
                                               "precise", "title", "v2",     "v3",      "v4",      "turn",
                                               "tint",    "area",  "matrix", "numbers", "weights", "switches",
                                               "moods",   "words", "names",  "points",  "ramp",    "hidden"};
    // Compares the full list, so a field wrongly included, one left out and a changed order all
    // fail.
    EXPECT_EQ(FieldNames(kinds), expected);
    const json& fields = kinds["fields"];
    // The indices are positions in `expected`: 2 is `mood`, 6 is `precise` and 16 is `weights`.
    // Inserting a field before them shifts these numbers. An enum is listed under its own type
    // name, not as an integer.
    EXPECT_EQ(fields[2]["type"], "QueltBuilderTest.Mood");
    EXPECT_EQ(fields[6]["type"], "System.Double");
    EXPECT_EQ(fields[16]["type"], "System.Collections.Generic.List<System.Single>");

    // A derived script lists its base's fields first; an abstract one is marked.
    EXPECT_EQ(FieldNames(classes["QueltBuilderTest.DerivedScript"]),
              (std::vector<std::string>{"baseValue", "derivedValue"}));
    // `base` is the direct parent, so a script derived from another script names that one and not
    // the engine class.
    EXPECT_EQ(classes["QueltBuilderTest.DerivedScript"]["base"], "QueltBuilderTest.BaseScript");
    EXPECT_EQ(classes["QueltBuilderTest.AbstractScript"]["abstract"], true);
}

// Compares all static values of one class at once. An enum comes out as its number (`mood` is 7),
// a nested object as its fields, and a null reference as null. `big` is 2 to the power of 40,
// which a 32-bit integer can't hold. Numbers are compared exactly, so 0.1 must come back as that
// same double and not as a widened float such as 0.10000000149.
TEST(ScriptCatalogue, StaticValuesAreReadAfterTheStaticConstructor)
{
    const json values = Answer(Request({"QueltBuilderTest.CatalogueValues"}))["staticValues"];
    const json expected = json::parse(R"({"QueltBuilderTest.CatalogueValues": {
        "Answer": 42, "Motto": "steady", "marks": [8.8, 10.92, -0.5], "mood": 7,
        "start": {"label": "unnamed", "position": {"x": 1.0, "y": 2.5, "z": 3.0}, "tags": [4, 5],
                  "self": null, "next": null},
        "plain": {"value": 0}, "nothing": null, "precise": 0.1, "big": 1099511627776, "ready": true}})");
    EXPECT_EQ(values, expected) << values.dump(1);
}

// Each case takes a request and spoils one part of it, so the expected message can be traced to
// that part.
TEST(ScriptCatalogue, RefusesWhatItCannotAnswer)
{
    struct Case
    {
        const char* what;
        ScriptCatalogueRequest request;
        const char* expected;
    };
    // The name is refused for being a path, whether or not it leads to an existing file.
    ScriptCatalogueRequest outside = Request();
    outside.assemblies = {"../Managed/QueltEngine.dll"};
    ScriptCatalogueRequest absent = Request();
    absent.assemblies = {"Absent.dll"};
    ScriptCatalogueRequest noFolder = Request();
    noFolder.managedFolder.clear();
    // Names a class but no assembly in which it could be looked up.
    ScriptCatalogueRequest noAssembly = Request({"Settings"});
    noAssembly.assemblies.clear();
    // The static value cases expect the path to the value at fault. For the loop it is the static
    // field `loop` followed by `next` twice.
    const Case cases[] = {
        {"a path for an assembly", outside,
         "the assembly name \"../Managed/QueltEngine.dll\" is not a plain .dll file name of the managed "
         "folder"},
        {"an assembly the folder lacks", absent, "has no assembly \"Absent.dll\""},
        {"no managed folder", noFolder, "give the Managed folder (--managed DIR)"},
        {"static values without assemblies", noAssembly, "none is named"},
        {"a class none of the assemblies has", Request({"QueltBuilderTest.Missing"}),
         "static values of \"QueltBuilderTest.Missing\": none of the described assemblies has the class"},
        {"a static constructor that raises", Request({"QueltBuilderTest.RaisingCatalogue"}),
         "QueltBuilderTest.RaisingCatalogue: its static constructor raised "
         "System.TypeInitializationException"},
        {"a delegate", Request({"QueltBuilderTest.DelegateCatalogue"}),
         "QueltBuilderTest.DelegateCatalogue.act: the value is a System.Action, which has no description"},
        {"a loop of references", Request({"QueltBuilderTest.LoopCatalogue"}),
         "QueltBuilderTest.LoopCatalogue.loop.next.next"},
    };
    for (const Case& c : cases)
    {
        const ScriptCatalogueResult result = DescribeScripts(c.request);
        EXPECT_FALSE(result.succeeded) << c.what;
        // A refused request must hand back no partial JSON that a generator could take for an
        // answer.
        EXPECT_TRUE(result.json.empty()) << c.what;
        std::string errors;
        for (const std::string& error : result.errors)
            errors += error + "\n";
        EXPECT_NE(errors.find(c.expected), std::string::npos) << c.what << ":\n" << errors;
    }
    // The raising constructor's own exception is in the message.
    const ScriptCatalogueResult raised = DescribeScripts(Request({"QueltBuilderTest.RaisingCatalogue"}));
    // An ASSERT, because the next line reads the first error and must not run on an empty list. It
    // also requires that one raising constructor gives exactly one error.
    ASSERT_EQ(raised.errors.size(), 1u);
    EXPECT_NE(raised.errors[0].find("no table today"), std::string::npos) << raised.errors[0];
}
