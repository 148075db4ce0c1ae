// Runtime/Camera/ImageFilters.h
// Image effects: full-screen passes that run after a camera has drawn its scene. A camera with filters
// renders into a temporary render texture instead of its target; afterwards each filter reads the
// previous result and writes the next temporary, the last one the camera's real target (a render
// texture, or the screen for null). At most two temporaries are borrowed per camera and frame
// (ping-pong), and only those two go back to the pool: the camera's own target is never released.
//
// Also the full-screen blits that filters use: a screen-filling quad drawn with a material, optionally
// with offset texture coordinates on several units for blur kernels. Main thread only.
#pragma once
#include "Runtime/Math/Vector2.h"

#include <vector>

class GfxDevice;
class RenderTexture;
class Texture;
namespace Quelt
{
class Material;
}

struct ImageFilter
{
    typedef void (*RenderFunction)(void* owner, RenderTexture* source, RenderTexture* destination);
    typedef int (*SortIndexFunction)(void* owner);

    void* owner = nullptr;
    RenderFunction render = nullptr;
    SortIndexFunction getSortIndex = nullptr;

    bool operator==(const ImageFilter& other) const
    {
        return owner == other.owner && render == other.render && getSortIndex == other.getSortIndex;
    }
};

class ImageFilters
{
public:
    // Kept in ascending sort-index order; equal indices keep the order of addition.
    void AddImageFilter(const ImageFilter& filter);
    // Erases every filter equal to this one.
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetFilters() const { return m_Filters; }

    // From the camera's setup: with filters (or forced) and usable render textures, borrows the first
    // intermediate texture, which the camera then renders into.
    void Prepare(bool forceIntermediate);
    // The texture the camera renders into this time, or null (no filters).
    RenderTexture* GetTargetTexture() const { return m_FirstTargetTexture; }
    // After the camera's scene: runs the filters into `finalTarget` (null = the screen) and returns the
    // borrowed temporaries.
    void DoRender(RenderTexture* finalTarget, bool forceIntermediate);

    // Copies with the built-in copy shader ("Internal-BlitCopy.shader"), all passes.
    static void Blit(Texture* source, RenderTexture* target);
    // Pass -1 draws every pass of the material; another pass outside the material logs
    // "Invalid pass number for Graphics.Blit" and draws nothing.
    static void Blit(Texture* source, RenderTexture* target, Quelt::Material* material, int pass);
    // Every pass, with "_BlurOffsets" set and unit i sampling at offsets[i] texels.
    static void BlitMultiTap(Texture* source, RenderTexture* target, Quelt::Material* material, int tapCount,
                             const Vector2f* offsets);

    // One quad over the unit square at depth 0.1, texture coordinates (x, y) on every unit, or
    // (x, 1 - y) when flipped.
    static void DrawQuad(GfxDevice& device, bool flipped);
    // Temporary texture of the current camera's size, with a 24-bit depth buffer or none.
    static RenderTexture* GetTemporaryRT(bool withDepth);

private:
    std::vector<ImageFilter> m_Filters;
    RenderTexture* m_FirstTargetTexture = nullptr;
};
