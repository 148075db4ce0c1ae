/*
 * Turns a string and its layout settings into a mesh of character quads and gives that mesh to the
 * game object's MeshRenderer. Setters, and loading while active, lead to ApplyToMesh, which copies
 * the settings into a TextMeshGenerator, lets it fill temporary arrays and moves the result into
 * the mesh. GetMesh makes the mesh on demand, so the other methods need not check for it.
 * SetupMeshRenderer only connects mesh and renderer and does not lay out text.
 */
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/TextLayoutShared.h"
#include "Runtime/GUI/TextMeshGenerator.h"

#include <vector>

IMPLEMENT_CLASS_HAS_INIT(TextMesh)
IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

TextMesh::TextMesh(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}

TextMesh::~TextMesh()
{
    // The pointer is resolved first, because the mesh may never have been made or may already be
    // gone.
    if (Mesh* mesh = m_Mesh)
        DestroySingleObject(mesh);
}

void TextMesh::InitializeClass()
{
    // Covers a MeshRenderer added after this component: it receives the mesh at once instead of
    // waiting for the next rebuild.
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(TextMesh), kDidAddComponent, &MessageCallbackVoid<TextMesh, &TextMesh::SetupMeshRenderer>, 0);
}

void TextMesh::Reset()
{
    // Text, font, font size and font style are not touched here, and the mesh is not rebuilt.
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4.0f;
}

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

// Stores a changed value and rebuilds; an unchanged one costs nothing.
#define QUELT_TEXT_MESH_SETTER(NAME, TYPE, MEMBER)                                                           \
    void TextMesh::NAME(TYPE value)                                                                          \
    {                                                                                                        \
        if (MEMBER == value)                                                                                 \
            return;                                                                                          \
        MEMBER = value;                                                                                      \
        ApplyToMesh();                                                                                       \
    }
// Each change rebuilds on its own, so setting three properties lays the text out three times. The
// comparison is exact: the smallest difference in a float counts as a change.
QUELT_TEXT_MESH_SETTER(SetText, const std::string&, m_Text)
QUELT_TEXT_MESH_SETTER(SetFont, PPtr<Font>, m_Font)
QUELT_TEXT_MESH_SETTER(SetOffsetZ, float, m_OffsetZ)
QUELT_TEXT_MESH_SETTER(SetCharacterSize, float, m_CharacterSize)
QUELT_TEXT_MESH_SETTER(SetLineSpacing, float, m_LineSpacing)
QUELT_TEXT_MESH_SETTER(SetTabSize, float, m_TabSize)
QUELT_TEXT_MESH_SETTER(SetAnchor, SInt16, m_Anchor)
QUELT_TEXT_MESH_SETTER(SetAlignment, SInt16, m_Alignment)
QUELT_TEXT_MESH_SETTER(SetFontSize, int, m_FontSize)
QUELT_TEXT_MESH_SETTER(SetFontStyle, int, m_FontStyle)
#undef QUELT_TEXT_MESH_SETTER

Font* TextMesh::GetFont()
{
    Font* font = m_Font;
    // The default font may be null as well, which is why ApplyToMesh still checks the result.
    return font != nullptr ? font : GetDefaultTextFont();
}

Mesh* TextMesh::GetMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        mesh = ProduceHiddenMesh();
        m_Mesh = mesh;
    }
    return mesh;
}

void TextMesh::SetupMeshRenderer()
{
    if (!IsActive())
        return;
    if (MeshRenderer* renderer = QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    ++m_RebuildCount;
    Font* font = GetFont();
    TextMeshGenerator generator;
    generator.SetFont(font);
    generator.SetText(m_Text);
    generator.m_OffsetZ = m_OffsetZ;
    generator.m_Alignment = m_Alignment;
    generator.m_Anchor = m_Anchor;
    generator.m_LineSpacing = m_LineSpacing;
    generator.m_FontSize = m_FontSize;
    generator.m_FontStyle = m_FontStyle;
    const bool gridFont = font != nullptr && font->GetGridFont();
    // Fonts that are not grid fonts are scaled by a tenth: a character size of 1 reaches the
    // generator as 0.1.
    const float characterSize = gridFont ? m_CharacterSize : m_CharacterSize * 0.1f;
    generator.m_CharacterSize = characterSize;
    // The tab size counts font tab widths and becomes a length here: 4 tabs of width 10 at a
    // scaled size of 0.1 give 4. Without a font it is 0.
    generator.m_TabSize = m_TabSize * (font != nullptr ? font->GetTabWidth() : 0.0f) * characterSize;

    if (MeshRenderer* renderer = QueryComponent<MeshRenderer>())
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    // Cleared before the font check, so a missing font leaves an empty mesh and not the previous
    // text.
    mesh->Clear();
    if (font == nullptr)
        return;

    // Sized for the worst case from the generator's own copy of the text, not from m_Text: 3 units
    // reserve 12 vertices and 18 indices. Generate reports how many it used. At the limit of
    // 16,383 units the 65,532 vertices still fit UInt16 indices.
    const size_t units = generator.m_Text.size();
    std::vector<TextMeshGenerator::Vertex> vertices(units * 4);
    std::vector<UInt16> indices(units * 6);
    int vertexCount = 0, indexCount = 0;
    AABB bounds;
    generator.Generate(vertices.data(), indices.data(), vertexCount, indexCount, bounds);

    // These refer to the mesh's own arrays, so the loop writes into the mesh directly and
    // SetChannelsDirty must follow.
    Mesh::Vertices& positions = mesh->GetVertices();
    Mesh::UVs& uv = mesh->GetUV();
    positions.resize(static_cast<size_t>(vertexCount));
    uv.resize(static_cast<size_t>(vertexCount));
    for (int i = 0; i < vertexCount; ++i)
    {
        positions[i] = vertices[i].position;
        uv[i] = vertices[i].uv;
    }
    mesh->SetBounds(bounds);
    mesh->SetSubMeshCount(1);
    // Set after the positions, so that the indices refer to vertices that exist.
    mesh->SetTriangles(indices.data(), static_cast<unsigned>(indexCount), 0, false);
    mesh->SetChannelsDirty(true, true);
}
