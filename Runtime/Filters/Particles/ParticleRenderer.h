// Runtime/Filters/Particles/ParticleRenderer.h
// `ParticleRenderer` (class 26): draws the particles of its game object's emitter as one batch of
// view-space quads (camera-facing billboards, quads stretched along the motion, or quads in a fixed
// plane) through the device's shared dynamic vertex buffer, one draw per renderer, with a flip-book of
// texture cells over each particle's life. It is invisible while the emitter holds no particles.
// Render modes outside the six known ones draw as billboards. Main thread only; the depth buffer of
// the sorted mode is shared by all renderers.
#pragma once
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Rect.h"
#include <vector>

// Int-based: a file or script may hold any number, kept as given (one outside the modes draws billboards).
enum ParticleRenderMode : int
{
    kBillboard = 0,
    kForwardStretch = 1,
    kSortedBillboard = 2,
    kStretch = 3,
    kHorizontalBillboard = 4,
    kVerticalBillboard = 5
};

// The flip-book grid of the texture and how often it plays over a particle's life.
struct UVAnimation
{
    int xTile = 1;
    int yTile = 1;
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile", kSimpleFieldFlag);
        transfer.Transfer(yTile, "y Tile", kSimpleFieldFlag);
        transfer.Transfer(cycles, "cycles", kSimpleFieldFlag);
    }
};

// The flip-book frame (0 .. frameCount - 1, frameCount >= 1) of a particle with `energy` of its
// `startEnergy` left: frame 0 at birth, cycles x frameCount frames over the life, wrapping (the frame
// counts as 32-bit unsigned numbers, also beyond 2^32 frames). A zero start energy, a non-finite share
// of life left or a non-finite frame total gives frame 0.
unsigned SelectParticleFrame(float energy, float startEnergy, int frameCount, float cycles);

// The sorted mode's order: back to front by the depth along the view's third row (the most negative
// first), particles of equal depth (-0 and +0 alike) in their previous order; a particle whose depth is
// not a number stays where it is and the runs between such particles sort on their own. Linear in the
// count; no allocation once its work arrays have grown.
void SortBackToFront(ParticleArray& particles, const Matrix4x4f& view);

// The most flip-book frames a renderer builds (a 256 x 256 grid); a finer grid is refused with an error.
constexpr int kMaximumUVFrames = 65536;

class ParticleRenderer : public Renderer
{
    REGISTER_DERIVED_CLASS(ParticleRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE(ParticleRenderer)
public:
    ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void GetWorldAABB(AABB& box) override;
    void GetLocalAABB(AABB& box) override;
    void UpdateRenderer() override;
    void Render(int subsetIndex, const Vorlex::ChannelAssigns& channels) override;

    // The emitter's update queues the renderer for this frame's renderer update.
    void UpdateParticleRenderer();

    // Rebuilds the frames from the tiles (a 1 x 1 grid gives none, and so does one of more than
    // kMaximumUVFrames cells, with a logged error).
    void GenerateUVFrames();
    void SetUVFrames(const Rectf* frames, int count);
    const std::vector<Rectf>& GetUVFrames() const { return m_UVFrames; }

    ParticleRenderMode m_StretchParticles = kBillboard; // the render mode
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f; // fraction of the view's width
    UVAnimation m_UVAnimation;
    float m_CameraVelocityScale = 0.0f;

private:
    // The emitter's bounds with stretch tails and the largest quad, in the particles' space.
    bool GetParticleBounds(MinMaxAABB& box, bool& worldSpace);
    // The particles' box in world space (`inWorld`) or in the renderer's own; zero without particles.
    void GetParticleAABB(AABB& result, bool inWorld);

    // Draws each pass of the renderer's materials once with nothing visible, on the renderer's first
    // update (see the definition).
    void WarmDriverState();

    std::vector<Rectf> m_UVFrames;
    bool m_DriverStateWarmed = false;
};

template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale", 0);
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", kSimpleFieldFlag);
    transfer.Transfer(m_LengthScale, "m_LengthScale", kSimpleFieldFlag);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale", 0);
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize", 0);
    transfer.Transfer(m_UVAnimation, "UV Animation", 0);
}
