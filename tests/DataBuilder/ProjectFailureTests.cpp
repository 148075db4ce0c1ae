// Descriptions that must not build: each gives a message naming what is wrong and where, and no file.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A project of one "mainData" file with the given objects.
std::string MainDataWith(const std::string& objects)
{
    // The text goes between the array's brackets as it is, so a caller can pass several objects
    // separated by commas. The file name is fixed, and expected messages that start with file
    // "mainData" depend on it.
    return R"({ "files": [ { "file": "mainData", "objects": [ )" + objects + " ] } ] }";
}
} // namespace

// Runs a table of projects through the in-memory build. A case passes when the build fails,
// returns no files and gives at least one error containing the expected text; further errors
// beside it are allowed.
TEST(DataBuilderFailure, RefusesBrokenDescriptionsWithAMessageAndNoFile)
{
    struct Case
    {
        // Only labels the case in the output of a failed expectation; the build never sees it.
        const char* name;
        std::string project;
        // Part of a message, not the whole: some rows pin the location prefix and others only the
        // reason.
        const char* expected;
    };
    // Faults of the document or of a file entry are written out as whole projects, and faults
    // inside an object go through MainDataWith. An object with a key is reported by it, as in
    // object "x", and one without by its index, as in object #0. In the last row the level manager
    // is written first but has ID 40 against the other object's 30, so it is the file IDs that
    // decide the order, not the order in the text.
    const Case cases[] = {
        {"malformed JSON", R"({ "files": [ { "file": "mainData", "objects": [], } ] })",
         "bad.json: malformed JSON: [json.exception.parse_error"},
        {"truncated JSON", R"({ "files": [ )", "bad.json: malformed JSON"},
        {"duplicate JSON key",
         MainDataWith(R"({ "class": "GameObject", "fields": { "m_Name": "a", "m_Name": "b" } })"),
         "malformed JSON: the key \"m_Name\" appears twice in one object"},
        {"not an object", "[]", "the project must be a JSON object"},
        {"no files", "{}", "\"files\" (an array of file descriptions) is missing"},
        {"unknown document key", R"({ "files": [], "flies": [] })", "bad.json: unknown key \"flies\""},
        {"unknown file key", R"({ "files": [ { "file": "level0", "objects": [], "object": [] } ] })",
         "bad.json: file \"level0\": unknown key \"object\""},
        {"unknown object key", MainDataWith(R"({ "class": "GameObject", "feilds": {} })"),
         "file \"mainData\", object #0 (GameObject): unknown key \"feilds\""},
        {"unknown file name", R"({ "files": [ { "file": "MainData", "objects": [] } ] })",
         "file \"MainData\": not a file name the player opens"},
        {"file listed twice",
         R"({ "files": [ { "file": "level0", "objects": [] }, { "file": "level0", "objects": [] } ] })",
         "file \"level0\" is listed twice"},
        {"missing class", MainDataWith(R"({ "key": "x" })"),
         "object \"x\": \"class\" (a class name) is missing"},
        {"unknown class", MainDataWith(R"({ "key": "x", "class": "Gameobject" })"),
         "file \"mainData\", object \"x\" (Gameobject): unknown class \"Gameobject\""},
        {"abstract class", MainDataWith(R"({ "class": "Behaviour" })"),
         "object #0 (Behaviour): class Behaviour is abstract"},
        {"key used twice",
         MainDataWith(R"({ "key": "a", "class": "GameObject" }, { "key": "a", "class": "Transform" })"),
         "object \"a\" (Transform): the key \"a\" is used twice in the file"},
        {"key with a colon", MainDataWith(R"({ "key": "a:b", "class": "GameObject" })"),
         "a key must not hold ':'"},
        {"fields not an object", MainDataWith(R"({ "class": "GameObject", "fields": [] })"),
         "\"fields\" must be an object"},
        {"unknown field",
         MainDataWith(R"({ "key": "p", "class": "GameObject", "fields": { "m_Nmae": "typo" } })"),
         "object \"p\" (GameObject): unknown field \"m_Nmae\" (the class's fields: m_Component, m_Layer, "
         "m_Name, m_Tag, "
         "m_IsActive)"},
        {"unknown nested field",
         MainDataWith(
             R"({ "key": "t", "class": "Transform", "fields": { "m_LocalPosition": { "x": 1, "w": 2 } } })"),
         "object \"t\" (Transform), field \"m_LocalPosition\": unknown field \"w\" (the type's fields: x, y, "
         "z)"},
        {"unresolved reference",
         MainDataWith(
             R"({ "key": "t", "class": "Transform", "fields": { "m_Father": { "ref": "nobody" } } })"),
         "object \"t\" (Transform), field \"m_Father\": unresolved reference \"nobody\""},
        {"unresolved external file",
         MainDataWith(
             R"({ "key": "t", "class": "Transform", "fields": { "m_Father": { "ref": "level3:t" } } })"),
         "unresolved reference \"level3:t\": the project has no file \"level3\""},
        {"reference of the wrong class",
         MainDataWith(
             R"({ "key": "t", "class": "Transform", "fields": { "m_GameObject": { "ref": "t" } } })"),
         "field \"m_GameObject\": reference \"t\" names an object of class Transform, but the field is a "
         "PPtr<GameObject>"},
        {"file ID 0", MainDataWith(R"({ "key": "g", "class": "GameObject", "id": 0 })"),
         "object \"g\" (GameObject): file ID 0 is outside"},
        {"file ID not an integer", MainDataWith(R"({ "key": "g", "class": "GameObject", "id": "18" })"),
         "\"id\" must be an integer"},
        {"joint without a rigid body",
         MainDataWith(
             R"({ "key": "g", "class": "GameObject", "fields": { "m_Component": [[4, { "ref": "t" }], )"
             R"([59, { "ref": "j" }]] } }, { "key": "t", "class": "Transform", "fields": )"
             R"({ "m_GameObject": { "ref": "g" } } }, { "key": "j", "class": "HingeJoint", "fields": )"
             R"({ "m_GameObject": { "ref": "g" } } })"),
         "object \"j\" (HingeJoint): a joint needs a Rigidbody on its game object"},
        {"level manager after a level object",
         MainDataWith(R"({ "class": "TestLevelSettings", "id": 40 }, { "class": "GameObject", "id": 30 })"),
         "the level managers come first in a level file"},
    };
    for (const Case& test : cases)
    {
        // The second argument is the name the messages start with; no such file is opened from
        // this test. Rows expecting "bad.json:" break if it changes.
        const DataBuildResult result = BuildData(test.project, "bad.json");
        EXPECT_FALSE(result.succeeded) << test.name;
        // A failed build must not hand back files finished before the fault was found, or a caller
        // could write half a project.
        EXPECT_TRUE(result.files.empty()) << test.name;
        // This one asserts, so a case without any error ends the whole test and the rows after it
        // do not run.
        ASSERT_FALSE(result.errors.empty()) << test.name;
        bool found = false;
        for (const std::string& error : result.errors)
            found = found || error.find(test.expected) != std::string::npos;
        // Prints the expected text beside the errors that did come, so a reworded message can be
        // told from a missing check.
        EXPECT_TRUE(found) << test.name << ": expected \"" << test.expected << "\" in\n"
                           << JoinErrors(result);
    }
}

// Checks that success is decided for the project as a whole: "mainData" has nothing wrong with it,
// yet it must not be returned when "level0" fails.
TEST(DataBuilderFailure, AnErrorInOneFileStopsEveryFile)
{
    // The reference does resolve, across files, but to a GameObject where m_Father takes a
    // Transform. The fault is therefore one that needs both files to be known, not one that
    // parsing "level0" alone would show.
    const DataBuildResult result = BuildData(R"({ "files": [
        { "file": "mainData", "objects": [ { "class": "GameObject", "key": "fine" } ] },
        { "file": "level0", "objects": [ { "class": "Transform", "fields": { "m_Father": { "ref": "mainData:fine" } } } ] } ] })",
                                             "bad.json");
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.files.empty());
    // Exactly one error means that the good file adds no follow-on message. It also makes the
    // access to errors[0] below valid, since the assertion stops the test on an empty list.
    ASSERT_EQ(result.errors.size(), 1u) << JoinErrors(result);
    // The transform has no key, so the message has to place it by file, index, class and field.
    // The text is matched as a part, which leaves the end of the message free.
    EXPECT_NE(result.errors[0].find(
                  "bad.json: file \"level0\", object #0 (Transform), field \"m_Father\": reference "
                  "\"mainData:fine\" names an object of class GameObject"),
              std::string::npos)
        << result.errors[0];
}
