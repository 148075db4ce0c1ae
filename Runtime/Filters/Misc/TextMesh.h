// Runtime/Filters/Misc/TextMesh.h
// `TextMesh` (class 102): lays a string out as one textured quad per character (TextMeshGenerator) in
// a private mesh, which it hands to the `MeshRenderer` of its game object; the renderer draws it with
// the font's material. Every setter that changes a value rebuilds the mesh at once; nothing happens per
// frame. A null font is the built-in "Arial.ttf". The mesh is made on first use, never saved (hide
// flags 13) and destroyed with the component. A text is laid out up to 16,383 UTF-16 units (the
// rest is clipped with one console line). Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <string>

class Font;
class Mesh;

class TextMesh : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(TextMesh, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(TextMesh)
public:
    TextMesh(BaseAllocator* allocator, ObjectCreationMode mode);
    ~TextMesh() override;
    static void InitializeClass();
    static void CleanupClass() {}

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    // The font, or the built-in one when none is set.
    Font* GetFont();
    PPtr<Font> GetFontPPtr() const { return m_Font; }
    void SetFont(PPtr<Font> font);
    float GetOffsetZ() const { return m_OffsetZ; }
    void SetOffsetZ(float offset);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetCharacterSize(float size);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    SInt16 GetAnchor() const { return m_Anchor; }
    void SetAnchor(SInt16 anchor);
    SInt16 GetAlignment() const { return m_Alignment; }
    void SetAlignment(SInt16 alignment);
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size);
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style);

    // The generated mesh, made on first call and again when it is gone (a script can find the hidden
    // mesh and destroy it; the next rebuild makes a new one and gives it to the renderer).
    Mesh* GetMesh();
    // Rebuilds the mesh from the text and settings.
    void ApplyToMesh();
    // While active, gives the game object's mesh renderer the generated mesh.
    void SetupMeshRenderer();
    // How many times the mesh was rebuilt (a rebuild is the costly step every setter guards).
    int GetRebuildCount() const { return m_RebuildCount; }

private:
    std::string m_Text;
    PPtr<Font> m_Font;
    float m_OffsetZ = 0.0f;
    SInt16 m_Alignment = 0;
    SInt16 m_Anchor = 0;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    PPtr<Mesh> m_Mesh;
    int m_RebuildCount = 0;
};

template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 3);
    transfer.Transfer(m_Text, "m_Text");
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Font, "m_Font");
}
