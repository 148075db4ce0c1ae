// The JSON forms of every field kind, filled through a class's Transfer and read back from the file.
#include "tests/DataBuilder/DataBuilderTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Tools/DataBuilder/JSONRead.h"

#include <gtest/gtest.h>

namespace
{
// One level file holding `fields` on a TestBuilderFields (key "subject", ID 3, after the level's halo
// manager and lightmap settings), with two transforms ("a" at 4, "b" at 5) and a game object ("owner" at
// 6) to point at.
DataBuildResult BuildSubject(const std::string& fields)
{
    // The fields are pasted in as raw JSON text, so a test can pass wrong types and misspelled
    // names as easily as valid values. The name given to BuildData comes back at the start of each
    // error message.
    const std::string project = R"({ "files": [ { "file": "level0", "objects": [
        { "class": "TestBuilderFields", "key": "subject", "fields": )" +
                                fields + R"( },
        { "class": "Transform", "key": "a" },
        { "class": "Transform", "key": "b" },
        { "class": "GameObject", "key": "owner" } ] } ] })";
    return BuildData(project, "subject.json");
}

// Builds and reads the subject back (null with a test failure when anything goes wrong).
LoadedObject<TestBuilderFields> BuildAndRead(const std::string& fields, BuiltFileReader& reader)
{
    // The result may go away when this function returns, because the reader's Open copies the
    // bytes into its own blocks.
    const DataBuildResult result = BuildSubject(fields);
    // ASSERT macros return without a value and so cannot be used in a function that returns an
    // object. The failure is recorded here, and the null returned below lets the calling test stop
    // at its own ASSERT_NE.
    EXPECT_TRUE(result.succeeded) << JoinErrors(result);
    if (!result.succeeded || !reader.Open(result.files[0].bytes, "level0"))
        return nullptr;
    return LoadedObject<TestBuilderFields>(reader.Read<TestBuilderFields>(3));
}
} // namespace

TEST(DataBuilderJSONRead, FillsEveryFieldKindFromItsNamedForm)
{
    // Must exist before the subject is read, because references turn into instance IDs during the
    // read. Without the hook, DecodeReference would be taking apart numbers that were not made by
    // EncodeReference.
    ScopedLocalReferences references;
    BuiltFileReader reader;
    // The values are picked to show edges as well as plain cases: 255, -32768 and 4294967295 are
    // limits of their types, m_Numbers repeats 5, the second entry leaves out its count, and
    // m_ByNumber mixes a named entry with a positional one. m_Speed is left out on purpose.
    LoadedObject<TestBuilderFields> subject = BuildAndRead(R"({
        "m_Name": "every kind",
        "m_Flag": true, "m_Letter": "q", "m_Byte": 255, "m_Short": -32768, "m_Mask": 4294967295,
        "m_Bytes": [1, 2, 3],
        "m_Words": ["", "one", "two"],
        "m_Entries": [ { "m_Count": 3, "m_Label": "three" }, { "m_Label": "count stays 0" } ],
        "m_Numbers": [5, 1, 5, 3],
        "m_ByName": { "x": 1, "y": -2 },
        "m_ByNumber": [ { "first": 7, "second": "seven" }, [2, "two"] ],
        "m_Pair": { "first": 11, "second": 0.25 },
        "m_Offset": { "x": 1.5, "y": -2, "z": 1e10 },
        "m_Turn": { "x": 0, "y": 0, "z": 0, "w": 1 },
        "m_Tint": { "r": 1, "g": 0.5, "b": 0.25, "a": 1 },
        "m_Anything": { "ref": "owner" },
        "m_Parent": { "ref": "a" },
        "m_Targets": [ { "ref": "b" }, null, { "ref": "level0:a" } ],
        "m_Blob": [0, 128, 255]
    })",
                                                           reader);
    ASSERT_NE(subject, nullptr);
    EXPECT_STREQ(subject->GetName(), "every kind");
    EXPECT_TRUE(subject->m_Flag);
    EXPECT_EQ(subject->m_Letter, 'q');
    EXPECT_EQ(subject->m_Byte, 255);
    EXPECT_EQ(subject->m_Short, -32768);
    EXPECT_EQ(subject->m_Mask, 4294967295u);
    EXPECT_FLOAT_EQ(subject->m_Speed, 2.5f); // not given: the default stays
    EXPECT_EQ(subject->m_Bytes, (std::vector<UInt8>{1, 2, 3}));
    EXPECT_EQ(subject->m_Words, (std::vector<std::string>{"", "one", "two"}));
    ASSERT_EQ(subject->m_Entries.size(), 2u);
    EXPECT_EQ(subject->m_Entries[0].m_Count, 3);
    EXPECT_EQ(subject->m_Entries[0].m_Label, "three");
    // The entry's JSON has no "m_Count", so the value comes from the member's initializer in
    // TestBuilderEntry.
    EXPECT_EQ(subject->m_Entries[1].m_Count, 0);
    // Four values were given, but the set keeps one 5 and sorts the rest, so three remain.
    EXPECT_EQ(subject->m_Numbers, (std::set<SInt32>{1, 3, 5}));
    EXPECT_EQ(subject->m_ByName, (std::map<std::string, SInt32>{{"x", 1}, {"y", -2}}));
    EXPECT_EQ(subject->m_ByNumber, (std::map<SInt32, std::string>{{2, "two"}, {7, "seven"}}));
    // The pair is compared exactly, which works because 0.25 is a power of two and a float holds
    // it without rounding.
    EXPECT_EQ(subject->m_Pair, (std::pair<SInt32, float>(11, 0.25f)));
    EXPECT_EQ(subject->m_Offset, Vector3f(1.5f, -2, 1e10f));
    EXPECT_EQ(subject->m_Turn, Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(subject->m_Tint, ColorRGBAf(1, 0.5f, 0.25f, 1));
    // "owner" has local ID 6 in file index 0, so the field was read as 2 * (0 * 100000 + 6) = 12,
    // which decodes to 0 and 6. File index 0 means the file itself.
    EXPECT_EQ(DecodeReference(subject->m_Anything.GetInstanceID()), (LocalReference{0, 6}));
    EXPECT_EQ(DecodeReference(subject->m_Parent.GetInstanceID()), (LocalReference{0, 4}));
    ASSERT_EQ(subject->m_Targets.size(), 3u);
    EXPECT_EQ(DecodeReference(subject->m_Targets[0].GetInstanceID()), (LocalReference{0, 5}));
    // A JSON null is stored as local ID 0, which the hook maps to instance ID 0 without encoding
    // it, so the raw value is compared.
    EXPECT_EQ(subject->m_Targets[1].GetInstanceID(), 0);
    // A "file:key" naming the file being written is file-local as well.
    EXPECT_EQ(DecodeReference(subject->m_Targets[2].GetInstanceID()), (LocalReference{0, 4}));
    EXPECT_EQ(subject->m_Blob, (std::vector<UInt8>{0, 128, 255}));
    // Had "level0:a" been treated as a reference to another file, level0 would be listed here as
    // an external file.
    EXPECT_TRUE(reader.File().GetExternalRefs().empty());
}

TEST(DataBuilderJSONRead, PositionalFormsMatchTheNamedOnes)
{
    BuiltFileReader reader;
    // Array elements go to the fields in the order in which the type's Transfer visits them, so
    // [4, "four"] fills m_Count and then m_Label. Reordering those Transfer calls would change
    // what positional JSON means. The integer 65 is the character code of 'A'. No reference is
    // given, so this test needs no ScopedLocalReferences.
    LoadedObject<TestBuilderFields> subject = BuildAndRead(R"({
        "m_Letter": 65,
        "m_Entries": [ [4, "four"] ],
        "m_Pair": [1, 2],
        "m_Offset": [1, 2, 3],
        "m_Tint": [0.1, 0.2, 0.3, 0.4]
    })",
                                                           reader);
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->m_Letter, 'A');
    ASSERT_EQ(subject->m_Entries.size(), 1u);
    EXPECT_EQ(subject->m_Entries[0].m_Count, 4);
    EXPECT_EQ(subject->m_Entries[0].m_Label, "four");
    EXPECT_EQ(subject->m_Pair, (std::pair<SInt32, float>(1, 2.0f)));
    EXPECT_EQ(subject->m_Offset, Vector3f(1, 2, 3));
    EXPECT_EQ(subject->m_Tint, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(DataBuilderJSONRead, ExtraFieldFillersVisitFieldsTheClassDoesNotName)
{
    // The tests' extra filler stands in for a script component's fields: "m_ExtraField" is accepted,
    // and what it fills is the object's (the class does not serialize it, so it is checked in memory).
    const DataBuildResult result = BuildSubject(R"({ "m_ExtraField": 12 })");
    EXPECT_TRUE(result.succeeded) << JoinErrors(result);

    const nlohmann::json fields = nlohmann::json::parse(R"({ "m_ExtraField": 12, "m_Other": 1 })");
    LoadedObject<TestBuilderFields> object(
        static_cast<TestBuilderFields*>(Object::Produce(CLASS_TestBuilderFields)));
    JSONRead transfer(fields, nullptr, "in memory");
    // The same steps by hand: the class's fields first, then the extra one as the filler would do
    // it, and Finish last. Finish reports the names that no Transfer call asked for, so calling it
    // before the extra field was visited would report "m_ExtraField" along with "m_Other".
    object->Transfer(transfer);
    transfer.Transfer(object->m_ExtraField, "m_ExtraField");
    EXPECT_FALSE(transfer.Finish());
    EXPECT_EQ(object->m_ExtraField, 12);
    ASSERT_EQ(transfer.GetErrors().size(), 1u);
    EXPECT_NE(transfer.GetErrors()[0].find("unknown field \"m_Other\""), std::string::npos);
}

// Each value that does not fit its field: the message names the field's path and the problem.
TEST(DataBuilderJSONRead, ReportsValuesThatDoNotFitTheirField)
{
    struct Case
    {
        const char* fields;
        const char* expected;
    };
    // Each row holds one mistake, and the expected text is a part of the message, starting with
    // the field's path where that matters. 1e39 is a valid JSON number but exceeds the largest
    // float, about 3.4e38. An object is refused for m_ByNumber since JSON object keys are strings
    // and the map's keys are integers. "owner" is refused for m_Parent, a PPtr<Transform>,
    // although the PPtr<Object> in m_Anything accepts it.
    const Case cases[] = {
        {R"({ "m_Flag": 1 })", "field \"m_Flag\": expects true or false, not the integer 1"},
        {R"({ "m_Byte": 256 })", "field \"m_Byte\": 256 is out of range for UInt8 (0 to 255)"},
        {R"({ "m_Short": -40000 })", "out of range for SInt16"},
        {R"({ "m_Mask": -1 })", "field \"m_Mask\": -1 is out of range for UInt32"},
        {R"({ "m_Mask": 1.5 })", "expects an integer (UInt32), not the number 1.5"},
        {R"({ "m_Speed": 1e39 })", "out of range for float"},
        {R"({ "m_Speed": "fast" })", "field \"m_Speed\": expects a number, not string"},
        {R"({ "m_Letter": "ab" })", "expects one letter or an integer"},
        {R"({ "m_Name": 5 })", "field \"m_Name\": expects a string, not the integer 5"},
        {R"({ "m_Words": "one" })", "field \"m_Words\": expects an array, not string"},
        {R"({ "m_Words": ["one", 2] })", "field \"m_Words[1]\": expects a string"},
        {R"({ "m_Entries": [ { "m_Cout": 1 } ] })",
         "field \"m_Entries[0]\": unknown field \"m_Cout\" (the type's fields: m_Count, m_Label)"},
        {R"({ "m_Entries": [ 5 ] })", "field \"m_Entries[0]\": expects an object of fields"},
        {R"({ "m_Offset": [1, 2] })", "field \"m_Offset\": 2 values are given; the type takes more"},
        {R"({ "m_Offset": [1, 2, 3, 4] })", "field \"m_Offset\": 4 values are given; the type takes 3"},
        {R"({ "m_ByNumber": { "1": "one" } })", "field \"m_ByNumber\": expects an array of entries"},
        {R"({ "m_ByNumber": [ [1, "a"], [1, "b"] ] })", "field \"m_ByNumber[1]\": the key is given twice"},
        {R"({ "m_Blob": [1, 300] })", "field \"m_Blob\": expects an array of byte values"},
        {R"({ "m_Parent": "a" })", "field \"m_Parent\": a reference (PPtr<Transform>) is null or {\"ref\""},
        {R"({ "m_Parent": { "ref": "a", "extra": 1 } })", "a reference (PPtr<Transform>) is null or"},
        {R"({ "m_Parent": { "ref": "owner" } })",
         "field \"m_Parent\": reference \"owner\" names an object of class GameObject, but the field is a "
         "PPtr<Transform>"},
        {R"({ "m_Targets": [ { "ref": "subject" } ] })",
         "field \"m_Targets[0]\": reference \"subject\" names an object of class TestBuilderFields"},
        {R"({ "m_Anything": { "ref": "nobody" } })",
         "field \"m_Anything\": unresolved reference \"nobody\": file \"level0\" has no object with the key"},
        {R"({ "m_Anything": { "ref": "level9:a" } })", "the project has no file \"level9\""},
        {R"({ "m_Nmae": "typo" })", "unknown field \"m_Nmae\" (the class's fields: m_Name, m_Flag,"},
    };
    for (const Case& test : cases)
    {
        const DataBuildResult result = BuildSubject(test.fields);
        EXPECT_FALSE(result.succeeded) << test.fields;
        // One bad field is enough to leave the whole result without files, so a caller cannot pick
        // up a partly built project.
        EXPECT_TRUE(result.files.empty());
        // Exactly one error: a value that does not fit must not set off further messages, such as
        // an unknown field report for the same name.
        ASSERT_EQ(result.errors.size(), 1u) << test.fields << "\n" << JoinErrors(result);
        // Checked apart from the expected text because this part is the same in all rows: project
        // name, file, key and class lead the reader to the object.
        EXPECT_NE(
            result.errors[0].find("subject.json: file \"level0\", object \"subject\" (TestBuilderFields)"),
            std::string::npos)
            << result.errors[0];
        EXPECT_NE(result.errors[0].find(test.expected), std::string::npos) << test.fields << "\n"
                                                                           << result.errors[0];
    }
}

TEST(DataBuilderJSONRead, ReportsEveryProblemOfOneObject)
{
    // An integer for a bool, a value below the range of UInt8 and an unknown name give three
    // errors, so reading must go on after a field has failed.
    const DataBuildResult result = BuildSubject(R"({ "m_Flag": 2, "m_Byte": -1, "m_Unknown": 0 })");
    EXPECT_EQ(result.errors.size(), 3u) << JoinErrors(result);
}

// Integer fields that hold a serialized bool (a game object's UInt8 m_IsActive) take true and false.
TEST(DataBuilderJSONRead, BoolsGivenForIntegerFieldsStoreOneAndZero)
{
    BuiltFileReader reader;
    // The conversion goes one way: true and false fit integer fields, while the integer 1 is
    // refused for the bool m_Flag in the cases above. The fields given true start at 0 and
    // m_Letter starts at 'a', so a value that was skipped would show.
    LoadedObject<TestBuilderFields> subject =
        BuildAndRead(R"({ "m_Byte": true, "m_Mask": true, "m_Short": true, "m_Letter": false })", reader);
    ASSERT_NE(subject, nullptr);
    EXPECT_EQ(subject->m_Byte, 1);
    EXPECT_EQ(subject->m_Mask, 1u);
    EXPECT_EQ(subject->m_Short, 1);
    EXPECT_EQ(subject->m_Letter, 0); // the default 'a' is replaced

    // The same rule on a class of the engine itself, whose active state is then read through
    // IsActive instead of a raw field.
    const DataBuildResult result = BuildData(R"({ "files": [ { "file": "level0", "objects": [
        { "class": "GameObject", "key": "on", "fields": { "m_IsActive": true } },
        { "class": "GameObject", "key": "off", "fields": { "m_IsActive": false } } ] } ] })",
                                             "active.json");
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);
    BuiltFileReader levelReader;
    ASSERT_TRUE(levelReader.Open(result.files[0].bytes, "level0"));
    // The two game objects are at 3 and 4 because the level's halo manager and lightmap settings
    // come first, even though the project does not describe them. Both are declared after
    // levelReader and so are unloaded before it is destroyed.
    LoadedObject<Quelt::GameObject> on(levelReader.Read<Quelt::GameObject>(3));
    LoadedObject<Quelt::GameObject> off(levelReader.Read<Quelt::GameObject>(4));
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(on->IsActive());
    EXPECT_FALSE(off->IsActive());
}
