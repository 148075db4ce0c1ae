/*
 * Turns a texture, a tint, a pixel inset and a transform into a bordered picture over the current
 * camera's viewport. Loading and the texture and colour setters build a property sheet from the
 * shared GUI shader; drawing first rebuilds it if the texture has changed underneath, then fills
 * the dynamic buffer and runs the shader's passes with that sheet. Drawing and GetScreenRect share
 * one box calculation, so the two differ only by the pixel snapping done while the buffer is
 * filled.
 */
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUITextureDrawing.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_CLASS_HAS_INIT(GUITexture)
IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

namespace
{
// The effective mip limit of a texture: the master limit when it has mipmaps, else 0.
int EffectiveMipLimit(const Texture* texture)
{
    // A texture without mipmaps reports 0 whatever the master limit is, so a change of that limit
    // does not cause its sheet to be rebuilt.
    return texture != nullptr && texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}
} // namespace

void GUITexture::InitializeClass() {}

void GUITexture::CleanupClass()
{
    GUITexture_Static::CleanupClass();
}

GUITexture::GUITexture(BaseAllocator* allocator, ObjectCreationMode mode) : GUIElement(allocator, mode)
{
    m_SheetMipLimit = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    delete m_Sheet;
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf();
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading sets "m_Texture" without SetTexture, so the sheet is built here; the cached size is
    // brought up to date by the comparison in RenderGUIElement.
    BuildSheet();
}

void GUITexture::CacheTextureInfo(Texture* texture)
{
    m_SheetMipLimit = EffectiveMipLimit(texture);
    if (texture == nullptr)
    {
        m_SheetMipLimit = Texture::GetMasterTextureLimit();
        return;
    }
    m_SheetTextureWidth = texture->GetDataWidth();
    m_SheetTextureHeight = texture->GetDataHeight();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = texture;
    CacheTextureInfo(texture);
    BuildSheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildSheet();
}

void GUITexture::BuildSheet()
{
    GUITexture_Static::InitializeGuiShaders();
    Shader* shader = GUITexture_Static::GetGuiShader();
    Texture* texture = m_Texture;
    if (texture == nullptr || shader == nullptr)
        return;
    // Deleted only once both texture and shader are known to exist, so a missing shader also
    // leaves the last sheet in place. The sheet is a raw owned pointer, null before the first
    // build, which delete accepts.
    delete m_Sheet;
    m_Sheet = shader->MakeProperties();
    HandleTexture(m_Sheet, texture);
}

Rectf GUITexture::CalculateDrawBox(const Rectf& viewport) const
{
    Vector3f position(0.0f, 0.0f, 0.0f);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (const Transform* transform = QueryComponent<Transform>())
    {
        position = transform->GetPosition();
        scale = transform->GetWorldScaleLossy();
    }
    const float vw = viewport.width;
    const float vh = viewport.height;
    Rectf box;
    // The inset's x moves both edges, its width only the right one. With position 0.5, scale 0.25,
    // a viewport 800 wide and an inset of x 10 and width 20, the left edge is 10 + 300 = 310, the
    // right 30 + 500 = 530 and the width 220. At scale 0 the box has just the inset's size.
    box.x = m_PixelInset.x + (position.x - 0.5f * scale.x) * vw;
    box.width = (m_PixelInset.x + m_PixelInset.width + (position.x + 0.5f * scale.x) * vw) - box.x;
    box.y = m_PixelInset.y + (position.y - 0.5f * scale.y) * vh;
    box.height = (m_PixelInset.y + m_PixelInset.height + (position.y + 0.5f * scale.y) * vh) - box.y;
    return box;
}

Rectf GUITexture::GetScreenRect(const Camera* camera)
{
    if (camera != nullptr)
        return CalculateDrawBox(camera->GetScreenViewportRect());
    RenderManager* manager = GetRenderManager();
    return CalculateDrawBox(manager != nullptr ? manager->GetZeroBaseWindowRect() : Rectf());
}

void GUITexture::RenderGUIElement()
{
    Texture* texture = m_Texture;
    if (texture == nullptr || device == nullptr)
        return;
    // The texture's size and the master limit can change without a call to this object, so they
    // are compared at each draw. The sheet holds scale ratios that HandleTexture derived from
    // them, and these would be stale otherwise.
    if (texture->GetDataWidth() != m_SheetTextureWidth || texture->GetDataHeight() != m_SheetTextureHeight ||
        EffectiveMipLimit(texture) != m_SheetMipLimit)
    {
        CacheTextureInfo(texture);
        BuildSheet();
    }
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    GUITexture_Static::InitializeGuiShaders();
    Shader* shader = GUITexture_Static::GetGuiShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // The sheet is still null when no build has yet found both a texture and a shader.
    if (camera == nullptr || parsed == nullptr || parsed->GetSubShaderCount() == 0 || m_Sheet == nullptr)
        return;
    DynamicVBO* vbo = device->GetDynamicVBO();
    if (vbo == nullptr)
        return;

    const Rectf viewport = camera->GetScreenViewportRect();
    DeviceMVPMatricesState saved;
    LoadPixelMatrix(Rectf(0.0f, 0.0f, viewport.width, viewport.height), *device, true, false);
    const ColorRGBA32 color(m_Color);
    if (!FillGuiTextureVBOChunk(CalculateDrawBox(viewport), texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f),
                                m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder, color))
        return;
    const int passes = parsed->GetSubShader(0).GetTotalPassCount();
    for (int pass = 0; pass < passes; ++pass)
    {
        // FillGuiTextureVBOChunk writes the full grid even with zero borders: 9 cells of 2
        // triangles make 18, the strips then having no area.
        if (const Vorlex::ChannelAssigns* channels = shader->SetPass(0, pass, m_Sheet))
            vbo->DrawChunk(*channels, 18);
    }
}
