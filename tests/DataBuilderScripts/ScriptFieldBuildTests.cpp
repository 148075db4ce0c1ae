// Script components built from descriptions and loaded back through the player's reader: every field
// kind, references across objects and files, embedded classes; the player's reader consuming exactly
// the bytes written proves the layout.
#include "tests/DataBuilderScripts/ScriptBuildTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCurve.h"
#include "tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace ScriptBuildTest;

namespace
{
// Raw component descriptions with fixed ids, so the test can look each one up in mainData by
// number. The "all" entry mixes the accepted shapes on purpose: "v2" is a plain list while "v3"
// names its parts, and "points" and the curve's keys use both forms within one list. "defaults"
// names nothing but its script, which leaves the other fields to their initialisers. The first
// string of each script pair given to ScriptProject is the key that the "m_Script" references use
// here.
const char* const kFieldKindsComponents = R"(
{ "class": "MonoBehaviour", "key": "all", "id": 30, "fields": {
    "m_Script": { "ref": "fieldKinds" }, "m_Name": "every kind",
    "flag": true, "small": 200, "mood": 250, "count": -12, "height": 300, "speed": 0.25,
    "precise": 1.0000000001, "title": "Grüße",
    "v2": [1, 2], "v3": { "x": 3, "y": 4, "z": 5 }, "v4": [6, 7, 8, 9],
    "turn": { "x": 0, "y": 0.5, "z": 0, "w": 0.75 }, "tint": { "r": 0.1, "g": 0.2, "b": 0.3, "a": 1 },
    "area": { "x": 10, "y": 20, "width": 30, "height": 40 },
    "matrix": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16],
    "numbers": [3, -1, 2147483647], "weights": [0.5, 1.5], "switches": [true, false, true],
    "moods": [7, 0], "words": ["alpha", ""], "names": ["one", "two", "three"],
    "points": [[1, 1, 1], { "x": 2, "y": 2, "z": 2 }], "hidden": 77,
    "ramp": { "m_Curve": [{ "time": 0, "value": 1, "inSlope": 0, "outSlope": 2 }, [2, 5, -1, 0]],
              "m_PreInfinity": 2, "m_PostInfinity": 1 } } },
{ "class": "MonoBehaviour", "key": "defaults", "id": 31, "fields": { "m_Script": { "ref": "fieldKinds" } } },
{ "class": "MonoBehaviour", "key": "derived", "id": 32, "fields": {
    "m_Script": { "ref": "derivedScript" }, "baseValue": 1, "derivedValue": 2 } })";
} // namespace

// Builds the three components, loads the result through the player's reader and compares the
// managed fields with the description. Exact equality is used nearly throughout, because a value
// should survive the trip bit for bit.
TEST(ScriptFieldBuild, EveryFieldKindReadsBackAsDescribed)
{
    const DataBuildResult result = BuildScripts(ScriptProject(
        {{"fieldKinds", "FieldKinds"}, {"derivedScript", "DerivedScript"}}, kFieldKindsComponents));
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);

    // The capture has to exist before the build is loaded: the check at the end of the test
    // searches the messages written during loading for "byteSize".
    LogCapture log;
    LoadedBuild loaded(result, "every-kind");
    ASSERT_TRUE(loaded.ScriptManagerLoaded());
    MonoObject* all = loaded.Instance("mainData", 30);
    // Fatal, because the checks below read fields through this pointer.
    ASSERT_NE(all, nullptr);

    // Switches are read as one byte, so true comes back as 1.
    EXPECT_EQ(Get<UInt8>(all, "flag"), 1);
    // 200 and the 250 below are above 127, so a signed byte would show them as -56 and -6.
    EXPECT_EQ(Get<UInt8>(all, "small"), 200);
    EXPECT_EQ(Get<UInt8>(all, "mood"), 250);
    EXPECT_EQ(Get<SInt32>(all, "count"), -12);
    // 300 needs more than one byte; cut to eight bits it would read back as 44.
    EXPECT_EQ(Get<SInt32>(all, "height"), 300);
    EXPECT_EQ(Get<float>(all, "speed"), 0.25f);
    // The nearest float to this value is 1.0, so the check fails if the number passes through
    // single precision anywhere on the way.
    EXPECT_EQ(Get<double>(all, "precise"), 1.0000000001);
    // Five characters but seven bytes in UTF-8, so a length counted in characters would cut the
    // text short or shift the fields after it.
    EXPECT_EQ(GetString(all, "title"), "Grüße");
    EXPECT_EQ(Get<Vector2f>(all, "v2"), Vector2f(1, 2));
    EXPECT_EQ(Get<Vector3f>(all, "v3"), Vector3f(3, 4, 5));
    const Vector4f v4 = Get<Vector4f>(all, "v4");
    EXPECT_EQ((std::vector<float>{v4.x, v4.y, v4.z, v4.w}), (std::vector<float>{6, 7, 8, 9}));
    const Quaternionf turn = Get<Quaternionf>(all, "turn");
    EXPECT_EQ((std::vector<float>{turn.x, turn.y, turn.z, turn.w}), (std::vector<float>{0, 0.5f, 0, 0.75f}));
    const ColorRGBAf tint = Get<ColorRGBAf>(all, "tint");
    // The decimals in the description must round to the same floats as these literals, since
    // nothing here allows a tolerance.
    EXPECT_EQ((std::vector<float>{tint.r, tint.g, tint.b, tint.a}),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
    const Rectf area = Get<Rectf>(all, "area");
    EXPECT_EQ((std::vector<float>{area.x, area.y, area.width, area.height}),
              (std::vector<float>{10, 20, 30, 40}));
    // Given row by row: e01 (row 0, column 1) is the second value.
    const Matrix4x4f matrix = Get<Matrix4x4f>(all, "matrix");
    EXPECT_EQ(matrix.Get(0, 1), 2);
    // Row 1, column 0 is value 1 * 4 + 0 = 4 counted from zero, which is 5. A transposed matrix
    // would swap this result with the 2 above.
    EXPECT_EQ(matrix.Get(1, 0), 5);
    EXPECT_EQ(matrix.Get(3, 3), 16);
    // The last number is the largest SInt32; a float on the way would round it up to 2147483648.
    EXPECT_EQ(GetValues<SInt32>(all, "numbers"), (std::vector<SInt32>{3, -1, 2147483647}));
    EXPECT_EQ(GetValues<float>(all, "weights"), (std::vector<float>{0.5f, 1.5f}));
    EXPECT_EQ(GetValues<UInt8>(all, "switches"), (std::vector<UInt8>{1, 0, 1}));
    EXPECT_EQ(GetValues<UInt8>(all, "moods"), (std::vector<UInt8>{7, 0}));
    // The empty second word must still take its place in the list.
    EXPECT_EQ(GetStrings(all, "words"), (std::vector<std::string>{"alpha", ""}));
    EXPECT_EQ(GetStrings(all, "names"), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(GetValues<Vector3f>(all, "points"),
              (std::vector<Vector3f>{Vector3f(1, 1, 1), Vector3f(2, 2, 2)}));
    // Unlike "secret" and "transient" further down, this field is serialized, so the described
    // value replaces the constructor's.
    EXPECT_EQ(Get<SInt32>(all, "hidden"), 77);
    const AnimationCurve* ramp = GetScriptCurve(Get<MonoObject*>(all, "ramp"));
    ASSERT_NE(ramp, nullptr);
    ASSERT_EQ(ramp->GetKeyCount(), 2);
    EXPECT_EQ(ramp->GetKey(0).outSlope, 2.0f);
    // The second key was given as a bare list, [2, 5, -1, 0], read in the order time, value,
    // inSlope, outSlope.
    EXPECT_EQ(ramp->GetKey(1).inSlope, -1.0f);
    // The getter's number is not the described one: m_PostInfinity is given as 1, and 2 is
    // expected back.
    EXPECT_EQ(ramp->GetPostInfinity(), 2);
    // The keys span times 0 to 2, so time 3 lies one whole span after time 1 and a repeating curve
    // gives both the same value. Holding the last key would give 5 instead.
    EXPECT_FLOAT_EQ(ramp->Evaluate(3.0f), ramp->Evaluate(1.0f));
    // Not serialized: the constructor's values.
    EXPECT_EQ(Get<SInt32>(all, "secret"), 9);
    EXPECT_EQ(Get<SInt32>(all, "transient"), 5);

    // Left out of the description: the field initialisers, written by the builder and read back.
    MonoObject* defaults = loaded.Instance("mainData", 31);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(Get<SInt32>(defaults, "count"), 42);
    EXPECT_EQ(Get<float>(defaults, "speed"), 1.5f);
    EXPECT_EQ(GetString(defaults, "title"), "default title");
    EXPECT_TRUE(GetStrings(defaults, "names").empty());
    // A curve field left out is written as an empty curve and reads back as one.
    const AnimationCurve* noRamp = GetScriptCurve(Get<MonoObject*>(defaults, "ramp"));
    ASSERT_NE(noRamp, nullptr);
    EXPECT_EQ(noRamp->GetKeyCount(), 0);

    MonoObject* derived = loaded.Instance("mainData", 32);
    ASSERT_NE(derived, nullptr);
    // The two values differ, so base and derived fields written in the wrong order would show.
    EXPECT_EQ(Get<SInt32>(derived, "baseValue"), 1);
    EXPECT_EQ(Get<SInt32>(derived, "derivedValue"), 2);

    // The reader took exactly the bytes of every component.
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("byteSize"), std::string::npos) << message;
}

// Covers links between two files and objects described in place. A reference with the "mainData:"
// prefix looks in the other file, and one without it looks in its own.
TEST(ScriptFieldBuild, ReferencesAndEmbeddedClassesReadBackAcrossFiles)
{
    const std::string mainData = R"(
{ "class": "GameObject", "key": "thing", "id": 30, "fields": { "m_Name": "Thing", "m_IsActive": false } },
{ "class": "MonoBehaviour", "key": "kinds", "id": 31, "fields": { "m_Script": { "ref": "fieldKinds" }, "count": 5 } })";
    // These components have no ids, so their numbers follow from their order in the file. "links"
    // names "other" in its peers before "other" is described, and also names itself, so references
    // must work forwards and in a circle. The bare "links" means this component, not the script of
    // the same key in mainData.
    const std::string level = R"(
{ "class": "MonoBehaviour", "key": "links", "fields": {
    "m_Script": { "ref": "mainData:links" },
    "target": { "ref": "mainData:thing" }, "kinds": { "ref": "mainData:kinds" },
    "anyComponent": { "ref": "mainData:kinds" },
    "several": [{ "ref": "mainData:thing" }, null, { "ref": "mainData:thing" }],
    "peers": [{ "ref": "other" }, { "ref": "links" }],
    "route": { "label": "start", "position": [1, 2, 3], "tags": [4, 5], "next": { "label": "second", "back": { "label": "third" } } },
    "stops": [{ "label": "a" }, { "label": "b", "tags": [9] }],
    "more": [{ "position": { "x": 7, "y": 0, "z": 0 } }] } },
{ "class": "MonoBehaviour", "key": "other", "fields": { "m_Script": { "ref": "mainData:links" } } })";
    const DataBuildResult result =
        BuildScripts(ScriptProject({{"fieldKinds", "FieldKinds"}, {"links", "Links"}}, mainData, level));
    ASSERT_TRUE(result.succeeded) << JoinErrors(result);

    LoadedBuild loaded(result, "references");
    ASSERT_TRUE(loaded.ScriptManagerLoaded());
    // Numbers 3 and 4 follow the order of description; they shift if the count of level managers
    // changes.
    MonoObject* links = loaded.Instance("level0", 3); // after the level managers
    MonoObject* other = loaded.Instance("level0", 4);
    MonoObject* kinds = loaded.Instance("mainData", 31);
    ASSERT_NE(links, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(kinds, nullptr);

    // The target is a game object and not a script instance, so its wrapper is matched by instance
    // ID instead of by pointer.
    const SInt32 thing = loaded.InstanceID("mainData", 30);
    EXPECT_EQ(WrapperID(GetObject(links, "target")), thing);
    // Comparing pointers shows that the field holds the very instance loaded from mainData, not a
    // second object with equal values.
    EXPECT_EQ(GetObject(links, "kinds"), kinds);
    EXPECT_EQ(Get<SInt32>(GetObject(links, "kinds"), "count"), 5);
    EXPECT_EQ(GetObject(links, "anyComponent"), kinds);
    const std::vector<MonoObject*> several = GetObjects(links, "several");
    ASSERT_EQ(several.size(), 3u);
    EXPECT_EQ(WrapperID(several[0]), thing);
    // A null in the middle keeps its slot, so the third element is not moved up.
    EXPECT_EQ(several[1], nullptr);
    EXPECT_EQ(WrapperID(several[2]), thing);
    EXPECT_EQ(GetObjects(links, "peers"), (std::vector<MonoObject*>{other, links}));

    // An embedded object has no key or id of its own and is reached only through the field that
    // holds it. The chain from route through "next" to "back" is three objects deep, and each link
    // is checked for null before it is followed.
    MonoObject* route = GetObject(links, "route");
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(GetString(route, "label"), "start");
    EXPECT_EQ(Get<Vector3f>(route, "position"), Vector3f(1, 2, 3));
    EXPECT_EQ(GetValues<SInt32>(route, "tags"), (std::vector<SInt32>{4, 5}));
    ASSERT_NE(GetObject(route, "next"), nullptr);
    EXPECT_EQ(GetString(GetObject(route, "next"), "label"), "second");
    ASSERT_NE(GetObject(GetObject(route, "next"), "back"), nullptr);
    EXPECT_EQ(GetString(GetObject(GetObject(route, "next"), "back"), "label"), "third");

    const std::vector<MonoObject*> stops = GetObjects(links, "stops");
    // The size check is fatal because the elements are indexed next.
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(GetString(stops[0], "label"), "a");
    EXPECT_EQ(GetString(stops[1], "label"), "b");
    EXPECT_EQ(GetValues<SInt32>(stops[1], "tags"), (std::vector<SInt32>{9}));
    const std::vector<MonoObject*> more = GetObjects(links, "more");
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(Get<Vector3f>(more[0], "position"), Vector3f(7, 0, 0));
    // An element the description describes in part keeps its constructor's other values.
    EXPECT_EQ(GetString(more[0], "label"), "unnamed");

    // The other component was given nothing: its reference fields stay null.
    EXPECT_EQ(GetObject(other, "target"), nullptr);
}
