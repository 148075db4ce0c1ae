// The text mesh component: rebuilds only on changes, the empty text, the one-tenth scale of fonts
// that are not grid fonts, a two-line block centred on its origin, the hand-over to a mesh renderer
// added later, and the clip of an over-long text.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Serialize/CloneObject.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "tests/MiscFilters/MiscFiltersTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Gives each test a fresh game object whose text component already has the test font. The tests
// change settings on m_Text and then read the mesh, bounds or rebuild count it produced.
class TextMeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_GameObject = &MakeGameObject("TextMesh", nullptr);
        m_Text = m_GameObject->QueryComponent<TextMesh>();
        // A fatal failure here ends SetUp before m_Text is used, and gtest then skips the test
        // body.
        ASSERT_NE(m_Text, nullptr);
        m_Text->SetFont(PPtr<Font>(&TestFont()));
    }
    // Destroys whatever m_GameObject points at by then, so a test that destroys the object itself
    // must first leave a live one in its place.
    void TearDown() override { DestroyObjectHighLevel(m_GameObject); }

    Quelt::GameObject* m_GameObject = nullptr;
    TextMesh* m_Text = nullptr;
};
} // namespace

TEST_F(TextMeshTest, OnlyAChangedSettingRebuildsTheMesh)
{
    // SetUp has already set the font, so rebuilds are counted from here and not from zero.
    const int before = m_Text->GetRebuildCount();
    m_Text->SetText("AB");
    m_Text->SetText("AB");
    // The total of one rebuild holds only because size 1 and anchor 0 are the values the component
    // already has.
    m_Text->SetCharacterSize(1.0f);
    m_Text->SetAnchor(0);
    EXPECT_EQ(m_Text->GetRebuildCount(), before + 1);
    m_Text->SetAnchor(4);
    m_Text->SetLineSpacing(2.0f);
    // Each changed setting counts on its own: one for the text, one for the anchor, one for the
    // line spacing.
    EXPECT_EQ(m_Text->GetRebuildCount(), before + 3);
}

TEST_F(TextMeshTest, AnEmptyTextIsAMeshWithoutVerticesAndOneEmptySubMesh)
{
    // Starting from a glyph makes the empty text clear a filled mesh.
    m_Text->SetText("A");
    m_Text->SetText("");
    Mesh* mesh = m_Text->GetMesh();
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetHideFlags(), 13);
}

TEST_F(TextMeshTest, AFontThatIsNotAGridFontLaysOutAtATenthOfItsUnits)
{
    m_Text->SetText("AB");
    Mesh* mesh = m_Text->GetMesh();
    // Four vertices a glyph. Fatal, because vertex 4, the first of the second quad, is read below.
    ASSERT_EQ(mesh->GetVertexCount(), 8u);
    // The second glyph's quad starts at (10 + 1) font units, scaled by 0.1.
    EXPECT_FLOAT_EQ(mesh->GetVertices()[4].x, 1.1f);
    // Two triangles a quad: 2 glyphs * 6 indices.
    EXPECT_EQ(mesh->GetSubMeshes()[0].indexCount, 12u);
    EXPECT_FALSE(mesh->GetUV().empty());
}

TEST_F(TextMeshTest, TwoLinesAnchoredInTheMiddleCentreAreABlockCentredOnTheOrigin)
{
    m_Text->SetAnchor(4);
    m_Text->SetText("A\nB");
    const AABB& box = m_Text->GetMesh()->GetBounds();
    EXPECT_FLOAT_EQ(box.m_Center.x, 0.0f);
    EXPECT_FLOAT_EQ(box.m_Center.y, 0.0f);
    // Two lines of 20 font units, at a tenth.
    EXPECT_FLOAT_EQ(box.m_Extent.y * 2.0f, 4.0f);
    // m_Extent is half the size, hence the doubling. Each line holds one glyph, so the width is 10
    // font units at a tenth.
    EXPECT_FLOAT_EQ(box.m_Extent.x * 2.0f, 1.0f);
}

TEST_F(TextMeshTest, AMeshRendererAddedLaterDrawsTheTextMeshWithoutARebuild)
{
    m_Text->SetText("AB");
    // Read after the text was built, so a rebuild caused by adding the renderer would show as a
    // difference.
    const int rebuilds = m_Text->GetRebuildCount();
    std::string error;
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*m_GameObject, "MeshRenderer", &error));
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_EQ(static_cast<Mesh*>(renderer->GetSharedMesh()), m_Text->GetMesh());
    EXPECT_EQ(m_Text->GetRebuildCount(), rebuilds);
}

TEST_F(TextMeshTest, AnOverLongTextKeepsTheMeshWithinSixteenBitIndices)
{
    LogCapture log;
    // 20000 glyphs would need 80000 vertices, more than 16 bits can index. The clip leaves 16383 *
    // 4 = 65532.
    m_Text->SetText(std::string(20000, 'A'));
    EXPECT_EQ(m_Text->GetMesh()->GetVertexCount(), 4u * 16383u);
    // One message for the whole text, not one for each of the 3617 glyphs dropped.
    EXPECT_EQ(log.Size(), 1u);
}

TEST_F(TextMeshTest, AClonedTextMeshBuildsAndDrawsAMeshOfItsOwn)
{
    std::string error;
    // The renderer is added before the clone is made, so that the clone gets a renderer too.
    ASSERT_NE(AddComponent(*m_GameObject, "MeshRenderer", &error), nullptr) << error;
    m_Text->SetText("AB");
    TextMesh* clone = static_cast<TextMesh*>(CloneObject(*m_Text));
    ASSERT_NE(clone, nullptr);
    Mesh* cloneMesh = clone->GetMesh();
    EXPECT_NE(cloneMesh, m_Text->GetMesh());
    EXPECT_EQ(clone->GetText(), "AB");
    EXPECT_EQ(cloneMesh->GetVertexCount(), 8u);
    // The cloned renderer has to draw the clone's mesh and not keep pointing at the original's.
    EXPECT_EQ(static_cast<Mesh*>(clone->QueryComponent<MeshRenderer>()->GetSharedMesh()), cloneMesh);
    // The original's mesh goes with the original; the clone's stays.
    const SInt32 cloneMeshID = cloneMesh->GetInstanceID();
    DestroyObjectHighLevel(m_GameObject);
    // TearDown then destroys the clone in place of the original, which is already gone.
    m_GameObject = clone->GetGameObjectPtr();
    // Looking the mesh up by its ID shows whether it is still alive without reading through a
    // pointer that may dangle.
    EXPECT_EQ(Object::IDToPointer(cloneMeshID), cloneMesh);
}
