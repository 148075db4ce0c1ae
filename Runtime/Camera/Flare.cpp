/*
 * Draws lens flares as camera-space quads and fades each source separately for each camera.
 * Sources push their state into FlareManager's entry table, where a handle is an index, and a
 * registered camera has a visibility list kept as long as that table. FlareLayer::PostRender calls
 * RenderFlares, which steps the current camera's visibilities through Update, sets the shader pass
 * once and lets each flare still visible write its quads. A source needs AddFlare before
 * UpdateFlare, and a camera needs AddCamera before anything is drawn for it.
 */
#include "Runtime/Camera/Flare.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CLASS(Flare)
IMPLEMENT_OBJECT_SERIALIZE(Flare)
IMPLEMENT_CLASS_HAS_INIT(LensFlare)
IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
IMPLEMENT_CLASS(FlareLayer)
IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

namespace
{
PPtr<Quelt::Material> s_FlareMaterial;
constexpr int kFlareMaterialHideFlags = 13;
constexpr float kDirectionalRayLength = 10000.0f;

struct FlareVertex
{
    Vector3f position; // camera space
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24, "the dynamic buffer's vertex, colour and uv layout");

// Rounds to nearest, so 0.5 gives 127.5 and is stored as 128; brightness can push a channel past
// 1, which is capped instead of wrapping.
UInt8 FlareChannel(float value)
{
    const float scaled = value * 255.0f;
    // Saturating, NaN giving 0.
    return static_cast<UInt8>(scaled >= 255.0f ? 255 : (scaled > 0.0f ? static_cast<int>(scaled + 0.5f) : 0));
}

// Without a physics manager nothing blocks the ray.
bool RaycastBlocks(const Ray& ray, float distance, UInt32 mask)
{
    GameManager* physics =
        static_cast<GameManager*>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
    return physics != nullptr && physics->PhysicsRaycastTest(ray, distance, static_cast<int>(mask));
}
} // namespace

// ---- Flare ----

Flare::Flare(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    m_Elements.resize(1);
}

void Flare::Reset()
{
    Super::Reset();
    m_TextureLayout = 0;
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
}

void Flare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // -1 marks the inset as not computed, so the next Render derives it again from the texture,
    // which may have changed.
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

// Layouts 0 and 1 mix cell sizes; the others are even grids. The half-texel inset keeps filtering
// from blending in a neighbouring cell.
void Flare::GetLayoutCell(int layout, int image, const Vector2f& halfTexel, float& u0, float& u1, float& t0,
                          float& t1)
{
    bool insetStart = true;
    if (layout == 0)
    {
        if (image == 0)
            u0 = 0, u1 = 1, t0 = 0, t1 = 0.5f;
        else
        {
            const int c = (image - 1) % 2, r = (image - 1) / 2;
            u0 = 0.5f * c, u1 = 0.5f * (c + 1), t0 = 0.5f + 0.25f * r, t1 = 0.5f + 0.25f * (r + 1);
        }
    }
    else if (layout == 1)
    {
        if (image <= 2)
        {
            insetStart = false;
            if (image == 0)
                u0 = 0, u1 = 1, t0 = 0, t1 = 0.5f;
            else
                u0 = 0, u1 = 0.5f, t0 = image == 1 ? 0.5f : 0.75f, t1 = image == 1 ? 0.75f : 1.0f;
        }
        else
        {
            // From image 3 on, small cells fill the lower right quarter in two columns of four:
            // image 6 gives c = 1, r = 1, so u runs 0.75 to 1 and t 0.625 to 0.75.
            const int c = (image - 3) % 2, r = (image - 3) / 2;
            u0 = 0.5f + 0.25f * c, u1 = 0.5f + 0.25f * (c + 1), t0 = 0.5f + 0.125f * r,
            t1 = 0.5f + 0.125f * (r + 1);
        }
    }
    else
    {
        // The grid has layout - 1 cells a side, at least one so the division holds: layout 4 is 3
        // by 3, and its image 5 lies at c = 2, r = 1.
        const int g = std::max(layout - 1, 1);
        const float w = 1.0f / g;
        const int c = image % g, r = image / g;
        u0 = c * w, u1 = (c + 1) * w, t0 = r * w, t1 = (r + 1) * w;
    }
    if (insetStart)
    {
        u0 += halfTexel.x;
        t0 += halfTexel.y;
    }
    u1 -= halfTexel.x;
    t1 -= halfTexel.y;
}

void Flare::Render(const Vector3f& position, float strength, const ColorRGBAf& sourceColor,
                   const Vorlex::ChannelAssigns& channels)
{
    Texture* texture = m_FlareTexture;
    // Computed once and kept until AwakeFromLoad clears it; a texture 256 wide gives 0.5 / 256.
    // Without a texture or a size the inset is zero.
    if (m_HalfTexel.x == -1.0f)
        m_HalfTexel = texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0
                          ? Vector2f(0.5f / texture->GetDataWidth(), 0.5f / texture->GetDataHeight())
                          : Vector2f(0.0f, 0.0f);
    // Unit vector from the screen centre towards the source, used to turn rotating elements. Close
    // to the centre it stays (1, 0) instead of dividing by almost zero.
    Vector2f direction(1.0f, 0.0f);
    const float lengthSquared = position.x * position.x + position.y * position.y;
    if (lengthSquared > 0.00001f)
    {
        const float length = std::sqrt(lengthSquared);
        direction = Vector2f(position.x / length, position.y / length);
    }
    if (m_UseFog)
        if (RenderSettings* settings = GetRenderSettings())
            strength *= 1.0f - settings->CalcFogFactor(position.z);

    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    if (vbo == nullptr || m_Elements.empty())
        return;
    const UInt32 vertexCount = static_cast<UInt32>(m_Elements.size() * 4);
    void* memory = nullptr;
    void* indices = nullptr;
    if (!vbo->GetChunk(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR | VERTEX_FORMAT_TEXCOORD0, vertexCount, 0,
                       DynamicVBO::kDrawQuads, &memory, &indices))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    for (const FlareElement& element : m_Elements)
    {
        float u0, u1, t0, t1;
        GetLayoutCell(m_TextureLayout, static_cast<int>(element.m_ImageIndex), m_HalfTexel, u0, u1, t0, t1);
        // Slides the element along the line through the source and the screen centre: 0.5 is
        // halfway, 2 is the mirrored point on the other side.
        const Vector3f centre(position.x - position.x * element.m_Position,
                              position.y - position.y * element.m_Position, position.z);
        // Scaling by depth cancels the perspective divide, so distance does not change the size on
        // screen. A zooming element also grows with strength.
        const float h = element.m_Size * position.z * (element.m_Zoom ? 0.01f * strength : 0.01f);
        // Equal a and b make an upright square of half side h. For a rotating element 1.4
        // approximates the square root of 2, so the corners stay as far from the centre while one
        // diagonal follows the direction: (1, 0) gives a = 1.4h and b = 0, a square standing on a
        // corner.
        const float a = element.m_Rotate ? 1.4f * h * direction.x : h;
        const float b = element.m_Rotate ? 1.4f * h * direction.y : h;
        ColorRGBAf c;
        if (!element.m_UseLightColor)
            c = ColorRGBAf(element.m_Color.r * strength, element.m_Color.g * strength,
                           element.m_Color.b * strength, element.m_Color.a * strength);
        else
        {
            const float fade = element.m_Fade ? strength : 1.0f;
            c = ColorRGBAf(element.m_Color.r * sourceColor.r * fade, element.m_Color.g * sourceColor.g * fade,
                           element.m_Color.b * sourceColor.b * fade,
                           element.m_Color.a * sourceColor.a * fade);
        }
        // Where position.z is negative, h is too for a positive size and strength, so the first
        // corner of an unrotated quad is its upper right; it therefore takes u1 and the cell's
        // top, 1 - t0.
        const ColorRGBA32 colour(FlareChannel(c.r), FlareChannel(c.g), FlareChannel(c.b), FlareChannel(c.a));
        *out++ = {Vector3f(centre.x - a, centre.y - b, centre.z), colour, Vector2f(u1, 1.0f - t0)};
        *out++ = {Vector3f(centre.x + b, centre.y - a, centre.z), colour, Vector2f(u0, 1.0f - t0)};
        *out++ = {Vector3f(centre.x + a, centre.y + b, centre.z), colour, Vector2f(u0, 1.0f - t1)};
        *out++ = {Vector3f(centre.x - b, centre.y + a, centre.z), colour, Vector2f(u1, 1.0f - t1)};
    }
    vbo->ReleaseChunk(vertexCount, 0);
    vbo->DrawChunk(channels, static_cast<UInt32>(m_Elements.size() * 2));
}

// ---- FlareManager ----

FlareManager& FlareManager::Get()
{
    static FlareManager* s_Manager = new FlareManager;
    // Checked on each call, so a destroyed material is made again and a missing shader is looked
    // up again.
    if (static_cast<Quelt::Material*>(s_FlareMaterial) == nullptr)
    {
        if (Shader* shader = GetBuiltinResource<Shader>("Internal-Flare.shader"))
            s_FlareMaterial =
                PPtr<Quelt::Material>(Quelt::Material::CreateMaterial(*shader, kFlareMaterialHideFlags));
    }
    return *s_Manager;
}

// Reuses the first free slot or appends one. Each camera's list changes in step, so an index means
// the same source in both, and a reused slot starts at 0 instead of inheriting the old visibility.
// The fresh entry ignores all layers, so Update skips it until UpdateFlare fills it in.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].m_Used)
            continue;
        m_Entries[i] = FlareEntry();
        for (auto& [camera, visibilities] : m_Visibilities)
            visibilities[i] = 0.0f;
        return static_cast<int>(i);
    }
    m_Entries.push_back(FlareEntry());
    for (auto& [camera, visibilities] : m_Visibilities)
        visibilities.push_back(0.0f);
    return static_cast<int>(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, UInt32 layers, UInt32 ignoreLayers)
{
    if (handle < 0 || handle >= static_cast<int>(m_Entries.size()))
        return;
    FlareEntry& entry = m_Entries[handle];
    entry.m_Flare = PPtr<Flare>(flare);
    entry.m_Position = position;
    entry.m_Directional = directional;
    entry.m_Brightness = brightness;
    entry.m_Color = color;
    entry.m_Layers = layers;
    entry.m_IgnoreLayers = ignoreLayers;
}

// Only marks the slot free: erasing it would shift later entries and break the handles other
// sources hold.
void FlareManager::DeleteFlare(int handle)
{
    if (handle >= 0 && handle < static_cast<int>(m_Entries.size()))
        m_Entries[handle].m_Used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    m_Visibilities[camera.GetInstanceID()].assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Visibilities.erase(camera.GetInstanceID());
}

float FlareManager::GetVisibility(const Camera& camera, int handle) const
{
    auto found = m_Visibilities.find(camera.GetInstanceID());
    if (found == m_Visibilities.end() || handle < 0 || handle >= static_cast<int>(found->second.size()))
        return -1.0f;
    return found->second[handle];
}

void FlareManager::Update(Camera& camera, float fadeIn, float fadeOut)
{
    auto found = m_Visibilities.find(camera.GetInstanceID());
    if (found == m_Visibilities.end())
        return;
    std::vector<float>& visibilities = found->second;
    const Vector3f cameraPosition = camera.GetPosition();
    for (size_t i = 0; i < m_Entries.size() && i < visibilities.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        // With the ignore mask 6, a source on layer 1 gives 2 & ~6 = 0 and is skipped, while layer
        // 0 gives 1 and is tested.
        if (!entry.m_Used || (entry.m_Layers & ~entry.m_IgnoreLayers) == 0)
            continue;
        float target = 0.0f;
        const Vector3f viewport = camera.WorldToViewportPoint(
            entry.m_Directional ? cameraPosition + entry.m_Position : entry.m_Position);
        // A source behind the camera projects into the viewport mirrored: it is not in view either.
        const bool inFront = viewport.z > 0.0f && (entry.m_Directional || viewport.z < camera.GetFar());
        if (inFront && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f)
        {
            Vector3f towards = entry.m_Directional ? -entry.m_Position : entry.m_Position - cameraPosition;
            const float length =
                std::sqrt(towards.x * towards.x + towards.y * towards.y + towards.z * towards.z);
            // A positional source's ray ends at the source, so colliders beyond it do not hide it.
            const float distance = entry.m_Directional ? kDirectionalRayLength : length;
            if (length > 0.0f)
                towards = towards * (1.0f / length);
            target =
                RaycastBlocks(Ray(cameraPosition, towards), distance, ~entry.m_IgnoreLayers) ? 0.0f : 1.0f;
        }
        float& visibility = visibilities[i];
        if (visibility < target)
            visibility = std::min(visibility + fadeIn, 1.0f);
        else if (visibility > target)
            visibility = std::max(visibility - fadeOut, 0.0f);
    }
}

void FlareManager::RenderFlares()
{
    Quelt::Material* material = s_FlareMaterial;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    if (shader == nullptr || camera == nullptr || device == nullptr)
        return;
    // Unscaled, these steps exceed the whole 0 to 1 range, so outside play a flare appears or
    // vanishes in one draw. In play a frame of 0.02 s adds 0.06, reaching 1 from 0 in 17 frames,
    // or takes off 0.03.
    float fadeIn = 3.0f, fadeOut = 1.5f;
    if (IsWorldPlaying())
        if (TimeManager* time = GetTimeManager())
        {
            fadeIn = 3.0f * time->GetDeltaTime();
            fadeOut = 1.5f * time->GetDeltaTime();
        }
    Update(*camera, fadeIn, fadeOut);
    auto found = m_Visibilities.find(camera->GetInstanceID());
    if (found == m_Visibilities.end())
        return;
    const std::vector<float>& visibilities = found->second;

    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    // The quads are written in camera space, so both matrices become identity, the view first
    // because loading it resets the world matrix.
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const Vorlex::ChannelAssigns* channels = nullptr;
    Texture* boundLast = nullptr;
    bool first = true;
    for (size_t i = 0; i < m_Entries.size() && i < visibilities.size(); ++i)
    {
        const FlareEntry& entry = m_Entries[i];
        Flare* flare = entry.m_Flare;
        if (!entry.m_Used || visibilities[i] <= 0.0f || flare == nullptr)
            continue;
        // A directional entry holds a direction, so its flare is placed against it at twice the
        // near distance: near 0.3 puts it 0.6 from the camera.
        const Vector3f position =
            entry.m_Directional
                ? worldToCamera.MultiplyVector3(entry.m_Position * (-2.0f * camera->GetNear()))
                : worldToCamera.MultiplyPoint3(entry.m_Position);
        Texture* texture = flare->m_FlareTexture;
        // The pass is set once, after the first drawn flare's texture is put in the built-in
        // parameter. Later flares reuse the pass and swap only the texture on unit 0 when theirs
        // differs.
        if (first)
        {
            first = false;
            int index = -1;
            if (texture != nullptr && IsTexEnvBuiltinParam("_FlareTexture", &index))
            {
                Vector4f texelSize;
                GetBuiltinTexEnvParam(index).InitFromTexture(texture, &texelSize);
            }
            channels = material->SetPassWithShader(0, shader, 0);
            boundLast = texture;
        }
        // Leaves the loop, not the method, so the matrices below are still put back.
        if (channels == nullptr)
            break;
        if (texture != boundLast && texture != nullptr)
        {
            device->SetTexture(0, texture->GetTextureID(), texture->GetDimension());
            boundLast = texture;
        }
        flare->Render(position, visibilities[i] * entry.m_Brightness, entry.m_Color, *channels);
    }
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}

// ---- LensFlare ----

LensFlare::~LensFlare()
{
    if (m_FlareHandle != -1)
        FlareManager::Get().DeleteFlare(m_FlareHandle);
}

void LensFlare::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(
        ClassID(LensFlare), kTransformChanged,
        &MessageCallbackWithData<LensFlare, int, &LensFlare::OnTransformChanged>, kMessagePlainValue);
}

void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_IgnoreLayers.m_Bits = 6u;
    m_Directional = false;
}

// Copies the whole state into the manager's entry. Without a handle it does nothing, so setters
// may run before AddToManager, which pushes after registering. A public field changed directly has
// no effect on the entry until the next push.
void LensFlare::PushData()
{
    if (m_FlareHandle == -1)
        return;
    Transform* transform = QueryComponent<Transform>();
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                 : transform->GetPosition();
    // The layer becomes a one-bit mask, so layer 3 gives 8. Shifting by 32 or more is undefined;
    // an out-of-range layer gives 0 instead, which makes Update skip the source.
    const int layer = GetGameObjectPtr() != nullptr ? GetGameObject().GetLayer() : 0;
    FlareManager::Get().UpdateFlare(m_FlareHandle, m_Flare, position, m_Directional, m_Brightness, m_Color,
                                    layer >= 0 && layer < 32 ? 1u << layer : 0u, m_IgnoreLayers.m_Bits);
}

void LensFlare::AddToManager()
{
    m_FlareHandle = FlareManager::Get().AddFlare();
    PushData();
}

void LensFlare::RemoveFromManager()
{
    if (m_FlareHandle != -1)
        FlareManager::Get().DeleteFlare(m_FlareHandle);
    // The freed slot may go to another source; forgetting the handle keeps later pushes and the
    // destructor away from it.
    m_FlareHandle = -1;
}

void LensFlare::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kDidLoadFromDisk) == 0)
        PushData();
}

void LensFlare::OnTransformChanged(int)
{
    PushData();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare);
    PushData();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    PushData();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    PushData();
}

// ---- FlareLayer ----

FlareLayer::~FlareLayer()
{
    if (m_RegisteredCamera == 0)
        return;
    if (Camera* camera = dynamic_pptr_cast<Camera*>(Object::IDToPointer(m_RegisteredCamera)))
        FlareManager::Get().RemoveCamera(*camera);
}

void FlareLayer::AddToManager()
{
    // A flare layer on an object without a camera registers nothing.
    if (Camera* camera = QueryComponent<Camera>())
    {
        FlareManager::Get().AddCamera(*camera);
        // Kept as an ID, not a pointer, because the camera may be destroyed before this layer.
        m_RegisteredCamera = camera->GetInstanceID();
    }
    Super::AddToManager();
}

void FlareLayer::RemoveFromManager()
{
    Super::RemoveFromManager();
    if (m_RegisteredCamera == 0)
        return;
    if (Camera* camera = dynamic_pptr_cast<Camera*>(Object::IDToPointer(m_RegisteredCamera)))
        FlareManager::Get().RemoveCamera(*camera);
    // Zero means not registered, so the destructor has nothing left to undo.
    m_RegisteredCamera = 0;
}

void FlareLayer::PostRender()
{
    // Draws for the render manager's current camera, not m_RegisteredCamera, so it must run while
    // that camera is current.
    FlareManager::Get().RenderFlares();
}
