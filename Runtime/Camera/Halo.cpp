/*
 * Keeps a flat list of glow entries and turns it into one vertex strip per camera. The Halo
 * component writes its position, colour, size and layer bit through a HaloHandle, which adds an
 * entry on first use and overwrites that entry afterwards. The list holds copies, so a moved
 * transform or changed field shows only after another write. RenderRenderable takes the entries
 * into camera space, drops or dims them by depth and layer, and draws the rest in one call.
 */
#include "Runtime/Camera/Halo.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

IMPLEMENT_CLASS(HaloManager)
IMPLEMENT_OBJECT_SERIALIZE(HaloManager)
IMPLEMENT_CLASS_HAS_INIT(Halo)
IMPLEMENT_OBJECT_SERIALIZE(Halo)
IMPLEMENT_CLASS(HaloLayer)
IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)

namespace
{
// The one halo material of the run (hide flags 13: not saved, not shown).
PPtr<Quelt::Material> s_HaloMaterial;
constexpr int kHaloMaterialHideFlags = 13;
// Must equal the number of vertices the loop in RenderRenderable writes: 1 centre, 8 pairs of
// centre and rim point, then 4 closing vertices, 1 + 16 + 4 = 21. The buffer is reserved and
// released by this count.
constexpr int kVerticesPerHalo = 21;
constexpr int kTrianglesPerHalo = 19;

struct HaloVertex
{
    Vector3f position; // camera space
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(HaloVertex) == 24, "the dynamic buffer's vertex, colour and uv layout");

UInt32 LayerBit(int layer)
{
    // Layer 3 gives 8. A layer outside 0 to 31 gives 0, which matches no culling mask, and the
    // test also keeps the shift within the 32 bits where it is defined.
    return layer >= 0 && layer < 32 ? 1u << layer : 0u;
}

// The halo material, made (again, once a script destroyed it) from the built-in halo shader.
Quelt::Material* HaloMaterial()
{
    if (Quelt::Material* material = s_HaloMaterial)
        return material;
    // Without the shader nothing is stored, so null is returned and the next call looks again.
    if (Shader* shader = GetBuiltinResource<Shader>("Internal-Halo.shader"))
        s_HaloMaterial =
            PPtr<Quelt::Material>(Quelt::Material::CreateMaterial(*shader, kHaloMaterialHideFlags));
    return s_HaloMaterial;
}
} // namespace

HaloManager::HaloManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : LevelGameManager(allocator, mode)
{
}

HaloManager::~HaloManager()
{
    // Set only by AwakeFromLoad, so a manager that never awoke has nothing to take back. The
    // render manager may already be gone.
    if (m_Registered)
        if (RenderManager* manager = GetRenderManager())
            manager->RemoveCameraRenderable(this);
}

void HaloManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (RenderManager* manager = GetRenderManager())
    {
        // Removed before it is added, so that a repeated awake does not list this manager twice
        // and draw every halo twice.
        manager->RemoveCameraRenderable(this);
        manager->AddCameraRenderable(this, kRenderQueue);
        m_Registered = true;
    }
    // Halos and halo lights kept across a level load still name the previous manager.
    if (GetHaloManager() == this)
    {
        std::vector<Object*> owners;
        Object::FindObjectsOfType(ClassID(Halo), &owners);
        // `::Halo` is the component; inside this class plain `Halo` names the list entry.
        for (Object* object : owners)
            static_cast<::Halo*>(object)->RefreshHalo();
        ApplyFlareAndHaloStrength();
    }
    HaloMaterial();
}

int HaloManager::AddHalo()
{
    Halo halo;
    // Entries are appended with the last handle plus 1 and erasing keeps their order, so handles
    // rise along the list and stay unique. With 1, 2, 5 the next is 6; once 5 is deleted, 3
    // follows. A deleted number can therefore come back, and an owner must forget its handle on
    // removal.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size,
                             UInt32 layers)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.size = size;
        halo.layers = layers;
        return;
    }
}

void HaloManager::DeleteHalo(int handle)
{
    auto found =
        std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (found != m_Halos.end())
        m_Halos.erase(found);
}

// Worked for size 2: z = -1 gives -1, z = -2 gives 0, z = -3 gives 382.5 - 255 + 0.5 = 128, and z
// = -4 or farther gives 255. Size 0 is settled by the first two tests, so the division never sees
// it.
int HaloManager::FadeFactor(float z, float size)
{
    if (z > -size)
        return -1;
    if (z <= -2.0f * size)
        return 255;
    float f = (z * -255.0f / size) - 255.0f + 0.5f;
    if (f < 0.0f)
        f -= 0.9999999f;
    return static_cast<int>(f);
}

void HaloManager::RenderRenderable()
{
    Quelt::Material* material = m_Halos.empty() ? nullptr : HaloMaterial();
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    // The material is fetched only for a non-empty list, and every check comes before the vertex
    // chunk is taken.
    if (m_Halos.empty() || material == nullptr || camera == nullptr || device == nullptr)
        return;
    Shader* shader = material->GetShader();
    DynamicVBO* vbo = device->GetDynamicVBO();
    if (shader == nullptr || vbo == nullptr)
        return;
    const int count = std::min<int>(static_cast<int>(m_Halos.size()), kMaxDrawnHalos);
    void* vertexMemory = nullptr;
    void* indices = nullptr;
    // Reserves room for all considered halos, because how many survive culling is known only after
    // the loop. From here on each path must reach ReleaseChunk.
    if (!vbo->GetChunk(VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_COLOR | VERTEX_FORMAT_TEXCOORD0,
                       static_cast<UInt32>(kVerticesPerHalo * count), 0, DynamicVBO::kDrawTriangleStrip,
                       &vertexMemory, &indices))
        return;
    const UInt32 cullingMask = camera->GetCullingMask();
    const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
    HaloVertex* out = static_cast<HaloVertex*>(vertexMemory);
    int appended = 0;
    for (int i = 0; i < count; ++i)
    {
        const Halo& halo = m_Halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(halo.position);
        const float s = halo.size;
        const int fade = FadeFactor(p.z, s);
        // A fade of 0 still passes and is drawn with its colour scaled to zero; only negative
        // values mean too near.
        if (fade < 0 || (halo.layers & cullingMask) == 0)
            continue;
        ColorRGBA32 color = halo.color;
        // Full fade skips the scaling, since the shift divides by 256 and would turn 255 into 254.
        // At fade 128 a channel of 128 becomes 64.
        if (fade < 255)
        {
            color.r = static_cast<UInt8>((color.r * fade) >> 8);
            color.g = static_cast<UInt8>((color.g * fade) >> 8);
            color.b = static_cast<UInt8>((color.b * fade) >> 8);
            color.a = static_cast<UInt8>((color.a * fade) >> 8);
        }
        // The camera looks along negative z, so adding a third of the radius lifts the centre
        // towards the viewer and makes a shallow cone. As z is at most -s here, the centre stays
        // at least 0.667 s in front of the camera.
        const HaloVertex centre{Vector3f(p.x, p.y, p.z + 0.333f * s), color, Vector2f(0.5f, 0.5f)};
        const HaloVertex rim[8] = {
            {Vector3f(p.x - s, p.y, p.z), color, Vector2f(0.0f, 0.5f)},     // W
            {Vector3f(p.x - s, p.y - s, p.z), color, Vector2f(0.0f, 0.0f)}, // SW
            {Vector3f(p.x, p.y - s, p.z), color, Vector2f(0.5f, 0.0f)},     // S
            {Vector3f(p.x + s, p.y - s, p.z), color, Vector2f(1.0f, 0.0f)}, // SE
            {Vector3f(p.x + s, p.y, p.z), color, Vector2f(1.0f, 0.5f)},     // E
            {Vector3f(p.x + s, p.y + s, p.z), color, Vector2f(1.0f, 1.0f)}, // NE
            {Vector3f(p.x, p.y + s, p.z), color, Vector2f(0.5f, 1.0f)},     // N
            {Vector3f(p.x - s, p.y + s, p.z), color, Vector2f(0.0f, 1.0f)}, // NW
        };
        // C, C, then each rim point after a centre, W again, and a doubled centre that joins the next
        // halo with empty triangles.
        *out++ = centre;
        for (int k = 0; k < 8; ++k)
        {
            *out++ = centre;
            *out++ = rim[k];
        }
        *out++ = centre;
        *out++ = rim[0];
        *out++ = centre;
        *out++ = centre;
        ++appended;
    }
    // Gives the chunk back with the vertices really written, also when that is none, hence before
    // the early return.
    vbo->ReleaseChunk(static_cast<UInt32>(kVerticesPerHalo * appended), 0);
    if (appended == 0)
        return;

    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    // The vertices are already in camera space; the device's own view and world matrices would
    // transform them a second time. Both are put back below even if the pass could not be set.
    device->SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device->SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    if (const Vorlex::ChannelAssigns* channels = material->SetPassWithShader(0, shader, 0))
        vbo->DrawChunk(*channels, static_cast<UInt32>(kTrianglesPerHalo * appended));
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}

bool HaloHandle::Update(const Vector3f& position, ColorRGBA32 color, float size, UInt32 layers)
{
    HaloManager* manager = GetHaloManager();
    // Forgetting the handle makes IsRegistered false, so transform changes are ignored until
    // RefreshHalo or AddToManager tries again.
    if (manager == nullptr)
    {
        m_Handle = 0;
        m_ManagerID = 0;
        return false;
    }
    if (m_Handle == 0 || m_ManagerID != manager->GetInstanceID())
    {
        m_Handle = manager->AddHalo();
        m_ManagerID = manager->GetInstanceID();
    }
    manager->UpdateHalo(m_Handle, position, color, size, layers);
    return true;
}

void HaloHandle::Remove()
{
    if (m_Handle != 0)
    {
        // Looks up the manager that issued the handle, not the current one, where the same number
        // may belong to another owner.
        HaloManager* manager = dynamic_pptr_cast<HaloManager*>(Object::IDToPointer(m_ManagerID));
        if (manager != nullptr)
            manager->DeleteHalo(m_Handle);
    }
    m_Handle = 0;
    m_ManagerID = 0;
}

Halo::~Halo()
{
    // Does nothing if RemoveFromManager ran before, because Remove clears the handle.
    m_Handle.Remove();
}

void Halo::InitializeClass()
{
    Quelt::GameObject::RegisterMessageHandler(ClassID(Halo), kTransformChanged,
                                              &MessageCallbackWithData<Halo, int, &Halo::OnTransformChanged>,
                                              kMessagePlainValue);
}

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

// Without a Transform the halo sits at the origin; without a game object it counts as layer 0,
// mask 1.
void Halo::UpdateEntry()
{
    Transform* transform = QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    m_Handle.Update(position, m_Color, m_Size,
                    GetGameObjectPtr() != nullptr ? LayerBit(GetGameObject().GetLayer()) : 1u);
}

void Halo::RefreshHalo()
{
    // Also one that found no manager when it was enabled.
    if (IsAddedToManager())
        UpdateEntry();
}

void Halo::AddToManager()
{
    UpdateEntry();
}

void Halo::RemoveFromManager()
{
    m_Handle.Remove();
}

void Halo::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Carries an edited colour or size into the manager's copy. The registration test keeps a
    // disabled halo from being added here.
    if ((mode & kDidLoadFromDisk) == 0 && m_Handle.IsRegistered())
        UpdateEntry();
}

void Halo::OnTransformChanged(int)
{
    if (m_Handle.IsRegistered())
        UpdateEntry();
}
