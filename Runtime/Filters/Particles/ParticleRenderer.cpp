#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

IMPLEMENT_CLASS(ParticleRenderer)
IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

namespace
{
constexpr float kHalfDiagonal = 0.70710677f;

struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 36);

// The sorted mode's work arrays, kept for the life of the program (no allocation once they have grown).
struct ParticleSortScratch
{
    std::vector<UInt32> keys, keysSpare, order, orderSpare;
    ParticleArray particles;
};

ParticleSortScratch& SortScratch()
{
    static ParticleSortScratch* s_Scratch = new ParticleSortScratch;
    return *s_Scratch;
}

// A depth as an unsigned key in the order of the floats; -0 is made +0 first, as the two compare equal.
inline UInt32 DepthKey(float depth)
{
    depth += 0.0f;
    UInt32 bits;
    std::memcpy(&bits, &depth, sizeof(bits));
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// Sorts order[begin, end) by its keys, keeping the order of equal keys (a stable sort has one result).
// Short runs by insertion, longer ones by three counting passes of 11, 11 and 10 bits.
void SortRunByKeys(ParticleSortScratch& scratch, size_t begin, size_t end)
{
    UInt32* keys = scratch.keys.data();
    UInt32* order = scratch.order.data();
    bool sorted = true;
    for (size_t i = begin + 1; i < end && sorted; ++i)
        sorted = keys[i - 1] <= keys[i];
    if (sorted)
        return;
    const size_t count = end - begin;
    if (count <= 64)
    {
        for (size_t i = begin + 1; i < end; ++i)
        {
            const UInt32 key = keys[i], index = order[i];
            size_t j = i;
            for (; j > begin && keys[j - 1] > key; --j)
            {
                keys[j] = keys[j - 1];
                order[j] = order[j - 1];
            }
            keys[j] = key;
            order[j] = index;
        }
        return;
    }
    constexpr int kShifts[3] = {0, 11, 22};
    UInt32 counts[3][2048] = {};
    for (size_t i = begin; i < end; ++i)
    {
        const UInt32 key = keys[i];
        ++counts[0][key & 2047u];
        ++counts[1][(key >> 11) & 2047u];
        ++counts[2][key >> 22];
    }
    UInt32* fromKeys = keys + begin;
    UInt32* fromOrder = order + begin;
    UInt32* toKeys = scratch.keysSpare.data() + begin;
    UInt32* toOrder = scratch.orderSpare.data() + begin;
    for (int pass = 0; pass < 3; ++pass)
    {
        UInt32* bucket = counts[pass];
        if (bucket[(fromKeys[0] >> kShifts[pass]) & 2047u] == count)
            continue; // every key has the same digit here
        UInt32 start = 0;
        for (int digit = 0; digit < 2048; ++digit)
        {
            const UInt32 n = bucket[digit];
            bucket[digit] = start;
            start += n;
        }
        for (size_t i = 0; i < count; ++i)
        {
            const UInt32 slot = bucket[(fromKeys[i] >> kShifts[pass]) & 2047u]++;
            toKeys[slot] = fromKeys[i];
            toOrder[slot] = fromOrder[i];
        }
        std::swap(fromKeys, toKeys);
        std::swap(fromOrder, toOrder);
    }
    if (fromOrder != order + begin)
    {
        std::memcpy(order + begin, fromOrder, count * sizeof(UInt32));
        std::memcpy(keys + begin, fromKeys, count * sizeof(UInt32));
    }
}

struct SizeLimit
{
    bool orthographic = false;
    float value = 0.0f; // orthographic: the limit; perspective: the factor of the view depth

    float At(float depth) const { return orthographic ? value : depth * value; }
};

void WriteQuad(ParticleVertex* out, const Vector3f corners[4], const Rectf& uv, ColorRGBA32 color)
{
    const float uMin = uv.x, vMin = uv.y, uMax = uv.x + uv.width, vMax = uv.y + uv.height;
    const float us[4] = {uMin, uMax, uMax, uMin};
    const float vs[4] = {vMax, vMax, vMin, vMin};
    for (int k = 0; k < 4; ++k)
    {
        out[k].position = corners[k];
        out[k].normal = Vector3f(0.0f, 0.0f, 1.0f);
        out[k].color = color;
        out[k].u = us[k];
        out[k].v = vs[k];
    }
}

// The four corners of one particle's quad in view space, per render mode.
void ParticleCorners(int mode, const Particle& p, const Matrix4x4f& view, const SizeLimit& limit,
                     const Vector3f& right, const Vector3f& up, const Vector3f& cameraVelocity,
                     float cameraVelocityScale, float lengthScale, float velocityScale, Vector3f corners[4])
{
    static const float kCornerX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    static const float kCornerY[4] = {1.0f, 1.0f, -1.0f, -1.0f};
    if (mode == kStretch || mode == kForwardStretch)
    {
        const Vector3f w = p.velocity - cameraVelocity * cameraVelocityScale;
        const float speedSquared = SqrMagnitude(w);
        const float f =
            speedSquared > 0.00001f ? velocityScale + lengthScale * p.size / std::sqrt(speedSquared) : 0.0f;
        if (mode == kStretch)
        {
            const Vector3f head = view.MultiplyPoint3(p.position);
            const Vector3f tail = view.MultiplyPoint3(p.position - f * w);
            const float s = 0.5f * std::min(p.size, limit.At(tail.z));
            const Vector3f cross = Cross(head, head - tail);
            float ex = cross.x, ey = cross.y;
            const float length = std::sqrt(ex * ex + ey * ey);
            if (length > 0.0f)
            {
                ex = ex / length * s;
                ey = ey / length * s;
            }
            else
                ex = ey = 0.0f;
            corners[0] = Vector3f(head.x + ex, head.y + ey, head.z);
            corners[1] = Vector3f(tail.x + ex, tail.y + ey, tail.z);
            corners[2] = Vector3f(tail.x - ex, tail.y - ey, tail.z);
            corners[3] = Vector3f(head.x - ex, head.y - ey, head.z);
            return;
        }
        const Vector3f a = view.MultiplyPoint3(p.position);
        const Vector3f b = view.MultiplyPoint3(p.position + f * w);
        const float s = 0.5f * std::min(p.size, limit.At(b.z));
        float dx = b.x - a.x, dy = b.y - a.y;
        if (dx * dx + dy * dy < 0.00001f)
        {
            dx = 1.0f;
            dy = 0.0f;
        }
        const float length = std::sqrt(dx * dx + dy * dy);
        const float ex = -dy / length * s, ey = dx / length * s;
        corners[0] = Vector3f(a.x + ex, a.y + ey, a.z);
        corners[1] = Vector3f(b.x + ex, b.y + ey, b.z);
        corners[2] = Vector3f(b.x - ex, b.y - ey, b.z);
        corners[3] = Vector3f(a.x - ex, a.y - ey, a.z);
        return;
    }
    const Vector3f c = view.MultiplyPoint3(p.position);
    const float cosR = std::cos(p.rotation), sinR = std::sin(p.rotation);
    if (mode == kHorizontalBillboard || mode == kVerticalBillboard)
    {
        const float s = 0.5f * std::min(p.size, limit.At(c.z - kHalfDiagonal * p.size));
        const Vector3f r = right * s, u = up * s;
        for (int k = 0; k < 4; ++k)
        {
            float x = kCornerX[k], y = kCornerY[k];
            if (p.rotation != 0.0f)
            {
                const float rx = x * cosR - y * sinR;
                y = x * sinR + y * cosR;
                x = rx;
            }
            corners[k] = view.MultiplyPoint3(p.position + x * r + y * u);
        }
        return;
    }
    // Billboards (modes 0 and 2, and any unknown mode).
    const float s = 0.5f * std::min(p.size, limit.At(c.z));
    for (int k = 0; k < 4; ++k)
    {
        float x = kCornerX[k] * s, y = kCornerY[k] * s;
        if (p.rotation != 0.0f)
        {
            const float rx = x * cosR + y * sinR;
            y = -x * sinR + y * cosR;
            x = rx;
        }
        corners[k] = Vector3f(c.x + x, c.y + y, c.z);
    }
}

// The width of the camera's far plane in world units. Every renderer of a frame asks it of the same
// camera, and working it out inverts four matrices: the last answer is kept with the camera's matrices,
// viewport and far distance it came from, and reused while all of them are bit for bit the same.
struct FarPlaneWidthCache
{
    const Camera* camera = nullptr;
    Matrix4x4f worldToCamera, worldToClip;
    Rectf viewport;
    float farClip = 0.0f;
    float width = 0.0f;
};

float FarPlaneWidthOf(const Camera& camera)
{
    static FarPlaneWidthCache s_Cache;
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    const Matrix4x4f& worldToClip = camera.GetWorldToClipMatrix();
    const Rectf viewport = camera.GetScreenViewportRect();
    const float farClip = camera.GetFar();
    if (s_Cache.camera == &camera &&
        std::memcmp(&s_Cache.worldToCamera, &worldToCamera, sizeof(Matrix4x4f)) == 0 &&
        std::memcmp(&s_Cache.worldToClip, &worldToClip, sizeof(Matrix4x4f)) == 0 &&
        std::memcmp(&s_Cache.viewport, &viewport, sizeof(Rectf)) == 0 &&
        std::memcmp(&s_Cache.farClip, &farClip, sizeof(float)) == 0)
        return s_Cache.width;
    s_Cache.camera = &camera;
    s_Cache.worldToCamera = worldToCamera;
    s_Cache.worldToClip = worldToClip;
    s_Cache.viewport = viewport;
    s_Cache.farClip = farClip;
    s_Cache.width = camera.CalculateFarPlaneWorldSpaceLength();
    return s_Cache.width;
}

// The whole part of a finite value as a 32-bit count, wrapping modulo 2^32 as the frame arithmetic does
// (a plain conversion of a value beyond the unsigned range is undefined). Exact: doubles hold every
// float's whole part.
UInt32 WholeFramesWrapped(float value)
{
    constexpr double kWrap = 4294967296.0;
    double wrapped = std::fmod(std::trunc(static_cast<double>(value)), kWrap);
    if (wrapped < 0.0)
        wrapped += kWrap;
    return static_cast<UInt32>(wrapped);
}
} // namespace

// Back to front by view depth (the most negative first), equal depths in their previous order, as
// sorting by adjacent swaps of strictly greater neighbours did: a particle whose depth is not a number
// never swapped, so it stays where it is and the runs between such particles sort on their own. Linear
// in the particle count (and a single check when the array is still sorted from the frame before).
void SortBackToFront(ParticleArray& particles, const Matrix4x4f& view)
{
    const size_t count = particles.size();
    if (count < 2)
        return;
    ParticleSortScratch& scratch = SortScratch();
    if (scratch.keys.size() < count)
    {
        scratch.keys.resize(count);
        scratch.keysSpare.resize(count);
        scratch.order.resize(count);
        scratch.orderSpare.resize(count);
    }
    const float zx = view.Get(2, 0), zy = view.Get(2, 1), zz = view.Get(2, 2);
    bool sorted = true;
    size_t runBegin = 0;
    float previous = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = particles[i].position;
        const float depth = zx * p.x + zy * p.y + zz * p.z;
        scratch.order[i] = static_cast<UInt32>(i);
        if (std::isnan(depth))
        {
            scratch.keys[i] = 0;
            if (!sorted)
                SortRunByKeys(scratch, runBegin, i);
            sorted = true;
            runBegin = i + 1;
            continue;
        }
        scratch.keys[i] = DepthKey(depth);
        if (i > runBegin && previous > depth)
            sorted = false;
        previous = depth;
    }
    if (!sorted)
        SortRunByKeys(scratch, runBegin, count);

    bool moved = false;
    for (size_t i = 0; i < count && !moved; ++i)
        moved = scratch.order[i] != i;
    if (!moved)
        return;
    scratch.particles.resize(count);
    for (size_t i = 0; i < count; ++i)
        scratch.particles[i] = particles[scratch.order[i]];
    std::copy(scratch.particles.begin(), scratch.particles.end(), particles.begin());
}

unsigned SelectParticleFrame(float energy, float startEnergy, int frameCount, float cycles)
{
    if (frameCount < 1)
        return 0;
    float life = energy / startEnergy;
    life = std::isfinite(life) ? std::clamp(life, 0.0f, 1.0f) : 1.0f;
    const float framesOverLife = static_cast<float>(frameCount) * cycles;
    if (!std::isfinite(framesOverLife))
        return 0;
    const UInt32 wholeFrames = WholeFramesWrapped(framesOverLife);
    // The division by 1.001 keeps a newborn particle on frame 0.
    const UInt32 played = WholeFramesWrapped(framesOverLife / 1.001f * life);
    return (wholeFrames - played - 1u) % static_cast<UInt32>(frameCount);
}

ParticleRenderer::ParticleRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(kRendererParticle, allocator, mode)
{
    SetVisible(false);
}

void ParticleRenderer::Reset()
{
    Super::Reset();
    m_StretchParticles = kBillboard;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
    m_CameraVelocityScale = 0.0f;
}

void ParticleRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Hiding sends "OnBecameInvisible": a script destroying this renderer there waits for the end.
    DestroyHold hold(*this);
    Super::AwakeFromLoad(mode);
    GenerateUVFrames();
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::GenerateUVFrames()
{
    m_UVAnimation.xTile = std::max(m_UVAnimation.xTile, 1);
    m_UVAnimation.yTile = std::max(m_UVAnimation.yTile, 1);
    const int x = m_UVAnimation.xTile, y = m_UVAnimation.yTile;
    m_UVFrames.clear();
    const long long count = static_cast<long long>(x) * y;
    if (count <= 1)
        return;
    // The tiles come from a file or a script: a product near the int range would take tens of gigabytes.
    if (count > kMaximumUVFrames)
    {
        ErrorStringObject(
            Format("The particle renderer's UV animation of %d x %d tiles has more than %d frames. "
                   "Drawing the whole texture instead.",
                   x, y, kMaximumUVFrames),
            GetInstanceID());
        return;
    }
    m_UVFrames.resize(static_cast<size_t>(count));
    for (int i = 0; i < static_cast<int>(count); ++i)
    {
        const int row = i / x;
        Rectf& frame = m_UVFrames[static_cast<size_t>(i)];
        frame.x = static_cast<float>(i - x * row) / static_cast<float>(x);
        frame.y = 1.0f - 1.0f / static_cast<float>(y) - static_cast<float>(row) / static_cast<float>(y);
        frame.width = 1.0f / static_cast<float>(x);
        frame.height = 1.0f / static_cast<float>(y);
    }
}

void ParticleRenderer::SetUVFrames(const Rectf* frames, int count)
{
    m_UVFrames.clear();
    if (frames == nullptr || count <= 0 ||
        static_cast<size_t>(count) > std::numeric_limits<size_t>::max() / sizeof(Rectf))
        return;
    m_UVFrames.assign(frames, frames + count);
}

void ParticleRenderer::UpdateParticleRenderer()
{
    UpdateManagerState(true);
}

// The GL driver builds its program for a draw state on that state's first draw (the software
// renderer spends tens of milliseconds on it). An emitter that starts emitting during play, such as a
// craft's exhaust, paid that in a frame of play; drawing its materials' passes once with a single
// zero-area quad on the renderer's first update pays it while the level starts.
void ParticleRenderer::WarmDriverState()
{
    m_DriverStateWarmed = true;
    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    if (vbo == nullptr)
        return;
    for (int i = 0; i < GetMaterialCount(); ++i)
    {
        Quelt::Material* material = GetMaterial(i);
        Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        Vorlex::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        const int subShader =
            parsed != nullptr ? parsed->GetActiveSubShaderIndex(Vorlex::kRenderPathVertexLit) : -1;
        if (subShader == -1)
            continue;
        const int passCount = parsed->GetSubShader(subShader).GetTotalPassCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            const Vorlex::ChannelAssigns* channels = material->SetPassWithShader(pass, shader, subShader);
            void* vertexMemory = nullptr;
            void* indexMemory = nullptr;
            if (channels == nullptr ||
                !vbo->GetChunk(15u, 4u, 0, DynamicVBO::kDrawQuads, &vertexMemory, &indexMemory))
                continue;
            // Four equal corners, transparent: the quad covers no pixel.
            std::memset(vertexMemory, 0, 4 * sizeof(ParticleVertex));
            vbo->ReleaseChunk(4u, 0);
            vbo->DrawChunk(*channels, 2u);
        }
    }
    // The render loop sets every pass it draws again.
    device->InvalidatePropertyCache();
}

void ParticleRenderer::UpdateRenderer()
{
    if (!m_DriverStateWarmed)
        WarmDriverState();
    if (ParticleEmitter* emitter = QueryComponent<ParticleEmitter>())
    {
        const bool hasParticles = emitter->GetParticleCount() > 0;
        SetVisible(hasParticles);
        if (hasParticles)
            BoundsChanged();
    }
    else
        UpdateManagerState(false);
    Renderer::UpdateRenderer();
}

bool ParticleRenderer::GetParticleBounds(MinMaxAABB& box, bool& worldSpace)
{
    ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    if (emitter == nullptr)
        return false;
    const PrivateParticleInfo& info = emitter->GetPrivateInfo();
    box = info.aabb;
    worldSpace = emitter->GetUseWorldSpace();
    if (m_StretchParticles == kStretch)
    {
        for (const Particle& p : emitter->GetParticles())
        {
            const float speedSquared = SqrMagnitude(p.velocity);
            if (speedSquared > 0.00001f)
            {
                const float length = std::sqrt(speedSquared);
                box.Encapsulate(p.position -
                                p.velocity * (m_VelocityScale + m_LengthScale * p.size / length));
            }
        }
    }
    const float grow = info.maxParticleSize * kHalfDiagonal;
    box.m_Min -= Vector3f(grow, grow, grow);
    box.m_Max += Vector3f(grow, grow, grow);
    return true;
}

void ParticleRenderer::GetWorldAABB(AABB& result)
{
    GetParticleAABB(result, true);
}

void ParticleRenderer::GetLocalAABB(AABB& result)
{
    GetParticleAABB(result, false);
}

void ParticleRenderer::GetParticleAABB(AABB& result, bool inWorld)
{
    MinMaxAABB box;
    bool worldSpace = true;
    if (!GetParticleBounds(box, worldSpace) || !(box.m_Min.x <= box.m_Max.x))
    {
        result = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    const AABB bounds(box.GetCenter(), box.GetExtent());
    if (worldSpace == inWorld)
    {
        result = bounds;
        return;
    }
    Transform& transform = GetTransform();
    if (inWorld)
        TransformAABB(bounds, transform.GetRotation(), transform.GetPosition(), result);
    else
        InverseTransformAABB(bounds, transform.GetRotation(), transform.GetPosition(), result);
}

void ParticleRenderer::Render(int, const Vorlex::ChannelAssigns& channels)
{
    ParticleEmitter* emitter = QueryComponent<ParticleEmitter>();
    if (emitter == nullptr || emitter->GetParticleCount() == 0 || device == nullptr)
        return;
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCameraPtr() : nullptr;
    if (camera == nullptr)
        return;
    ParticleArray& particles = emitter->GetParticles();
    const ParticleRenderMode mode = m_StretchParticles;

    Vector3f right(1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    if (mode == kVerticalBillboard)
    {
        Transform* cameraTransform = camera->QueryComponent<Transform>();
        up = Vector3f(0.0f, 1.0f, 0.0f);
        const Vector3f forward = cameraTransform != nullptr
                                     ? cameraTransform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                     : Vector3f(0.0f, 0.0f, 1.0f);
        right = NormalizeSafe(Cross(up, forward));
    }

    const Matrix4x4f savedView = device->GetViewMatrix();
    Matrix4x4f view = savedView;
    Vector3f cameraVelocity = camera->GetVelocity();
    if (!emitter->GetUseWorldSpace())
    {
        Transform& transform = GetTransform();
        view = savedView * transform.GetLocalToWorldMatrixNoScale();
        cameraVelocity = transform.InverseTransformDirection(cameraVelocity);
    }

    SizeLimit limit;
    const float farWidth = FarPlaneWidthOf(*camera);
    limit.orthographic = camera->GetOrthographic();
    limit.value =
        limit.orthographic ? farWidth * m_MaxParticleSize : -farWidth * m_MaxParticleSize / camera->GetFar();

    if (mode == kSortedBillboard)
        SortBackToFront(particles, view);

    const int frameCount = static_cast<int>(m_UVFrames.size());
    // Cycles are kept finite and non-negative here too, so the frame arithmetic stays defined.
    const float cycles =
        std::isfinite(m_UVAnimation.cycles) ? std::clamp(m_UVAnimation.cycles, 0.0f, 1e6f) : 0.0f;

    DynamicVBO* vbo = device->GetDynamicVBO();
    const UInt32 vertexCount = static_cast<UInt32>(particles.size()) * 4u;
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (vbo == nullptr ||
        !vbo->GetChunk(15u, vertexCount, 0, DynamicVBO::kDrawQuads, &vertexMemory, &indexMemory))
        return;
    ParticleVertex* out = static_cast<ParticleVertex*>(vertexMemory);
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    const Rectf wholeTexture(0.0f, 0.0f, 1.0f, 1.0f);
    for (const Particle& p : particles)
    {
        Vector3f corners[4];
        ParticleCorners(mode, p, view, limit, right, up, cameraVelocity, m_CameraVelocityScale, m_LengthScale,
                        m_VelocityScale, corners);
        Rectf uv = wholeTexture;
        if (frameCount >= 1)
            uv = m_UVFrames[SelectParticleFrame(p.energy, p.startEnergy, frameCount, cycles)];
        ColorRGBA32 color = p.color;
        if (swizzle)
            std::swap(color.r, color.b);
        WriteQuad(out, corners, uv, color);
        out += 4;
    }
    vbo->ReleaseChunk(vertexCount, 0);
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    vbo->DrawChunk(channels, static_cast<UInt32>(particles.size()) * 2u);
    device->SetViewMatrix(savedView.GetPtr());
}
