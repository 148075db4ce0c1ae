// Runtime/GUI/GUITexture.h
// `GUITexture` (class 131): a screen-space picture placed by its transform in viewport units (x and y
// of the position are the centre, 0 to 1 from the lower-left corner; the scale is the size) plus a
// pixel inset, drawn by every camera's GUI layer as a bordered grid: the four border strips keep their
// pixel size while the middle stretches. The tint goes to every vertex.
// It owns a property sheet of the GUI shader with its texture, rebuilt only when the texture, the
// colour, or the texture's size or mip limit change. Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"

namespace Vorlex
{
class PropertySheet;
}

class GUITexture : public GUIElement
{
    REGISTER_DERIVED_CLASS(GUITexture, GUIElement)
    DECLARE_OBJECT_SERIALIZE(GUITexture)
public:
    GUITexture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~GUITexture() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement() override;
    Rectf GetScreenRect(const Camera* camera) override;
    // The pixel box for a viewport of the given size, y upward; the viewport's origin is not added.
    Rectf CalculateDrawBox(const Rectf& viewport) const;

    Texture* GetTexture() const { return m_Texture; }
    // Null allowed: nothing is drawn then.
    void SetTexture(Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }
    void SetLeftBorder(int border) { m_LeftBorder = border; }
    void SetRightBorder(int border) { m_RightBorder = border; }
    void SetTopBorder(int border) { m_TopBorder = border; }
    void SetBottomBorder(int border) { m_BottomBorder = border; }

    static void InitializeClass();
    // Drops the shared GUI shader and material pointers (nothing is destroyed).
    static void CleanupClass();

private:
    // A new sheet of the GUI shader with the texture; without a texture the old sheet stays.
    void BuildSheet();
    // The texture's data size and effective mip limit, as the sheet was last built for.
    void CacheTextureInfo(Texture* texture);

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset;
    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;

    Vorlex::PropertySheet* m_Sheet = nullptr;
    int m_SheetTextureWidth = 0;
    int m_SheetTextureHeight = 0;
    int m_SheetMipLimit = 0;
};

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
