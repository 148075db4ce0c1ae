// The managed line renderer, trail renderer and text mesh members run by scripts on the real runtime:
// what each call stores in the engine component, the refused position's and count's messages, the trail's
// autodestruct flag, the text mesh's settings and string conversions, and destroyed components.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GameCode/GameObjectUtility.h"
#include "tests/Support/ConsoleCapture.h"
#include "tests/Support/ScriptFixtureRuntime.h"

#include <gtest/gtest.h>

namespace
{
// Calls script methods by name through ScriptFixtureRuntime and checks what they leave behind,
// either in the engine component a method hands back or in a summary string it returns. gtest sets
// up the environment registered here before the first test and deletes it itself, so nothing else
// may free it. A component obtained through CallComponent is passed to Destroy once the last read
// through its pointer is done.
[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(
    new ScriptFixtureRuntime(QUELT_TEST_MANAGED_DIR, "QueltLineAndTextScripts.dll",
                             "the line and text scripts", "QueltLineAndTextTest", "LineAndTextScripts"));

// The class is checked before the cast, so a script that returns null or some other class gives
// null here, and the caller's ASSERT_NE stops the test before the pointer is used.
template <class T> T* CallComponent(const char* method)
{
    Object* object = MonoObjectToObject(ScriptFixtureRuntime::Call(method));
    return object != nullptr && object->IsDerivedFrom(T::GetClassIDStatic()) ? static_cast<T*>(object)
                                                                             : nullptr;
}

// Takes down the whole game object and the component with it, so the reference must not be used
// afterwards.
void Destroy(Quelt::Component& component)
{
    DestroyObjectHighLevel(component.GetGameObjectPtr());
}
} // namespace

TEST(LineAndTextScripts, ALineTakesItsPositionsWidthsColoursAndSpaceFromScripts)
{
    // Has to exist before the script runs, because the messages checked below are written during
    // that call.
    ConsoleCapture console;
    LineRenderer* line = CallComponent<LineRenderer>("Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetPositions(),
              (std::vector<Vector3f>{Vector3f(0, 0, 0), Vector3f(1, 2, 3), Vector3f(4, 5, 6)}));
    EXPECT_NE(console.Text().find("LineRenderer.SetPosition index out of bounds!"), std::string::npos);
    // The refused count is the largest int. The kept 3 are the same three positions compared
    // above, so the refusal neither cleared nor resized the line.
    EXPECT_NE(
        console.Text().find("LineRenderer.SetVertexCount: 2147483647 positions is more than the 1048576 a "
                            "line can take. Keeping 3."),
        std::string::npos)
        << console.Text();
    EXPECT_EQ(line->GetStartWidth(), 0.5f);
    EXPECT_EQ(line->GetEndWidth(), 0.25f);
    EXPECT_EQ(line->GetStartColor(), ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(line->GetEndColor(), ColorRGBA32(0, 0, 255, 128));
    EXPECT_FALSE(line->GetUseWorldSpace());
    EXPECT_TRUE(line->GetVisible());
    Destroy(*line);

    LineRenderer* empty = CallComponent<LineRenderer>("NegativeCount");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->GetPositions().empty());
    EXPECT_FALSE(empty->GetVisible());
    Destroy(*empty);
}

TEST(LineAndTextScripts, TrailSettingsAndAutodestructReadBack)
{
    EXPECT_EQ(ScriptFixtureRuntime::CallString("Trail"),
              "time 5, autodestruct False; time 2.5, widths 0.75 0.125, autodestruct True then False");
}

TEST(LineAndTextScripts, ATextMeshTakesItsSettingsAndRebuildsFromScripts)
{
    TextMesh* text = CallComponent<TextMesh>("Text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Hi\nthere");
    EXPECT_EQ(text->GetAnchor(), 4);
    EXPECT_EQ(text->GetAlignment(), 2);
    EXPECT_EQ(text->GetCharacterSize(), 2.0f);
    EXPECT_EQ(text->GetLineSpacing(), 1.5f);
    EXPECT_EQ(text->GetTabSize(), 8.0f);
    EXPECT_EQ(text->GetOffsetZ(), -1.0f);
    EXPECT_EQ(text->GetFontSize(), 12);
    EXPECT_EQ(text->GetFontStyle(), 2);
    // Each of the nine changed settings rebuilt the mesh at once; unchanged values rebuild nothing.
    TextMesh* unchanged = CallComponent<TextMesh>("UnchangedText");
    ASSERT_NE(unchanged, nullptr);
    // Subtracting the second mesh's count removes the rebuilds both meshes share, so the result
    // does not depend on how many of them creation causes.
    EXPECT_EQ(text->GetRebuildCount() - unchanged->GetRebuildCount(), 9);
    EXPECT_EQ(text->GetMesh()->GetSubMeshCount(), 1u);
    Destroy(*text);
    Destroy(*unchanged);

    // The ü and ß lie outside ASCII, so they show whether the string conversion keeps such
    // characters both ways. A null text reads back like an empty one.
    EXPECT_EQ(ScriptFixtureRuntime::CallString("TextReadBack"),
              "empty '', text Grüße, null '', anchor LowerRight, alignment Centre, size 1, spacing 1, tab 4");
}

TEST(LineAndTextScripts, ADestroyedComponentRaises)
{
    EXPECT_EQ(ScriptFixtureRuntime::CallString("Destroyed"), "line raises");
}
