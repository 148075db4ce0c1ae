#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderBufferManager.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
const char* const kSourceFile = "Runtime/Camera/ImageFilters";
constexpr int kBlitMaterialHideFlags = 13;

const Vorlex::FastPropertyName& MainTexName()
{
    static const Vorlex::FastPropertyName s_Name("_MainTex");
    return s_Name;
}

bool CanRunFilters()
{
    return RenderTexture::IsEnabled() && gGraphicsCaps.npotRenderTextures != 0;
}

// Held by instance ID: a script can find the hidden material (Resources.FindObjectsOfTypeAll) and
// destroy it, and the next blit makes a new one.
Quelt::Material* GetBlitMaterial()
{
    static PPtr<Quelt::Material> s_BlitMaterial;
    Quelt::Material* material = s_BlitMaterial;
    if (material == nullptr)
    {
        if (Shader* shader = GetBuiltinResource<Shader>("Internal-BlitCopy.shader"))
            material = Quelt::Material::CreateMaterial(*shader, kBlitMaterialHideFlags);
        s_BlitMaterial = material;
    }
    return material;
}

// A texture rendered upside down on devices without OpenGL conventions carries a negative vertical
// texel size; this device has them, so nothing ever changes here.
void MakeVerticalTexelSizePositive(RenderTexture* texture)
{
    if (texture != nullptr && device != nullptr && !device->UsesOpenGLTextureCoords() &&
        texture->GetTexelSizeY() < 0.0f)
        texture->SetTexelSize(texture->GetTexelSizeX(), -texture->GetTexelSizeY());
}

// Steps 1-3 of every blit: the target, the source on "_MainTex", the full-screen matrices. Answers
// whether the source is flipped.
bool BeginBlit(Texture* source, RenderTexture* target, Quelt::Material* material)
{
    RenderTexture::SetActive(target, -1, 0);
    bool flipped = false;
    if (source != nullptr)
    {
        if (material->HasProperty(MainTexName()))
            material->SetTexture(MainTexName(), source);
        flipped = source->GetTexelSizeY() < 0.0f;
    }
    LoadFullScreenOrthoMatrix(*device, -1.0f, 100.0f, false);
    return flipped;
}
} // namespace

// ---- the filter list ------------------------------------------------------------------------------

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    const int index = filter.getSortIndex != nullptr ? filter.getSortIndex(filter.owner) : 0;
    std::vector<ImageFilter>::iterator position = m_Filters.begin();
    for (size_t i = m_Filters.size(); i-- > 0;)
    {
        const ImageFilter& existing = m_Filters[i];
        const int existingIndex =
            existing.getSortIndex != nullptr ? existing.getSortIndex(existing.owner) : 0;
        if (existingIndex <= index)
        {
            position = m_Filters.begin() + static_cast<std::ptrdiff_t>(i) + 1;
            break;
        }
    }
    m_Filters.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    m_Filters.erase(std::remove(m_Filters.begin(), m_Filters.end(), filter), m_Filters.end());
}

RenderTexture* ImageFilters::GetTemporaryRT(bool withDepth)
{
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? 2 : 0, kRTFormatARGB32, false, false);
    MakeVerticalTexelSizePositive(texture);
    return texture;
}

void ImageFilters::Prepare(bool forceIntermediate)
{
    if (CanRunFilters() && (!m_Filters.empty() || forceIntermediate))
        m_FirstTargetTexture = GetTemporaryRT(true);
}

// A forced intermediate texture needs nothing of its own here: it is `first`, copied below.
void ImageFilters::DoRender(RenderTexture* finalTarget, bool)
{
    if (!CanRunFilters())
        return;
    RenderBufferManager& pool = GetRenderBufferManager();
    // Only what this chain borrowed goes back: the ping-pong below ends with the final target in the
    // source role, and that is the camera's, never a temporary of ours.
    RenderTexture* const first = m_FirstTargetTexture;
    RenderTexture* spareBorrowed = nullptr;

    RenderTexture* source = first;
    RenderTexture* spare = nullptr;
    // A filter's script may destroy itself or another filter of the chain: the chain is taken first,
    // and a filter no longer listed at its turn is passed over (the last one still listed writes the
    // final target).
    const std::vector<ImageFilter> chain = m_Filters;
    auto listed = [this](const ImageFilter& filter)
    { return std::find(m_Filters.begin(), m_Filters.end(), filter) != m_Filters.end(); };
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const ImageFilter& filter = chain[i];
        if (!listed(filter))
            continue;
        const bool last =
            std::none_of(chain.begin() + static_cast<std::ptrdiff_t>(i) + 1, chain.end(), listed);
        RenderTexture* destination;
        if (last)
            destination = finalTarget;
        else
        {
            if (spare == nullptr)
                spare = spareBorrowed = GetTemporaryRT(false);
            destination = spare;
        }
        filter.render(filter.owner, source, destination);
        MakeVerticalTexelSizePositive(source);
        spare = source;
        source = destination;
    }
    // No filter (forced, or all removed since the camera began) or the ones after the last that ran
    // removed meanwhile: the last result still reaches the target.
    if (first != nullptr && source != finalTarget)
        Blit(source, finalTarget);

    pool.ReleaseTempBuffer(first);
    pool.ReleaseTempBuffer(spareBorrowed);
    m_FirstTargetTexture = nullptr;
}

// ---- blits ----------------------------------------------------------------------------------------

void ImageFilters::DrawQuad(GfxDevice& gfx, bool flipped)
{
    gfx.ImmediateBegin(kPrimitiveQuads);
    gfx.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const float* corner : corners)
    {
        gfx.ImmediateTexCoordAll(corner[0], flipped ? 1.0f - corner[1] : corner[1], 0.0f);
        gfx.ImmediateVertex(corner[0], corner[1], 0.1f);
    }
    gfx.ImmediateEnd();
}

void ImageFilters::Blit(Texture* source, RenderTexture* target)
{
    if (Quelt::Material* material = GetBlitMaterial())
        Blit(source, target, material, -1);
}

void ImageFilters::Blit(Texture* source, RenderTexture* target, Quelt::Material* material, int pass)
{
    if (device == nullptr || material == nullptr)
        return;
    DeviceMVPMatricesState savedMatrices;
    const bool flipped = BeginBlit(source, target, material);
    const int passCount = material->GetPassCount();
    if (pass == -1)
    {
        for (int i = 0; i < passCount; ++i)
        {
            material->SetPass(i);
            DrawQuad(*device, flipped);
        }
    }
    else if (pass < 0 || pass >= passCount)
        QUELT_LOG("Invalid pass number for Graphics.Blit", kSourceFile, kLogModeError);
    else
    {
        material->SetPass(pass);
        DrawQuad(*device, flipped);
    }
}

void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* target, Quelt::Material* material,
                                int tapCount, const Vector2f* offsets)
{
    if (device == nullptr || material == nullptr || offsets == nullptr || tapCount <= 0)
        return;
    DeviceMVPMatricesState savedMatrices;
    const bool flipped = BeginBlit(source, target, material);
    const float scaleU = source != nullptr ? 1.0f / static_cast<float>(source->GetDataWidth()) : 0.0f;
    const float scaleV = source != nullptr ? 1.0f / static_cast<float>(source->GetDataHeight()) : 0.0f;
    const float vBottom = flipped ? 1.0f : 0.0f;
    const float vTop = flipped ? 0.0f : 1.0f;
    static const Vorlex::FastPropertyName s_BlurOffsets("_BlurOffsets");
    material->SetColor(s_BlurOffsets, ColorRGBAf(offsets[0].x, offsets[0].y, 0.0f, vBottom));

    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        material->SetPass(pass);
        device->ImmediateBegin(kPrimitiveQuads);
        device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        for (const float* corner : corners)
        {
            const float u = corner[0];
            const float v = corner[1] == 0.0f ? vBottom : vTop;
            for (int unit = 0; unit < tapCount; ++unit)
            {
                const float offsetY = flipped ? -offsets[unit].y : offsets[unit].y;
                device->ImmediateTexCoord(unit, u + scaleU * offsets[unit].x, v + scaleV * offsetY, 0.0f);
            }
            device->ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device->ImmediateEnd();
    }
}
