/*
 * Draws the geometry inside a projector's frustum again with the projector's material.
 * RenderRenderable works for the manager's current camera: it leaves early when something it needs
 * is absent, puts the camera's planes and three texture matrices into a ProjectorCuller, and hands
 * that to the scene cull as user data. The cull calls ProjectorBoundVisible, which tests the node
 * against the camera too, sets the per-object matrices and draws each pass. Material and shader
 * travel as instance IDs because scripts can run between nodes. AddToManager fixes the render
 * queue at registration, so a later change of material does not move the projector by itself.
 */
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GameCode/DestroyHold.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_CLASS(Projector)
IMPLEMENT_OBJECT_SERIALIZE(Projector)

namespace
{
constexpr int kProjectorLayerCount = 32;

// What one projector's render for one camera works with; the scene cull's user data.
struct ProjectorCuller
{
    Projector* projector = nullptr;
    // Looked up again after each node's visibility notice: the scripts may destroy them.
    int materialID = 0;
    int shaderID = 0;
    int passCount = 0;
    Plane cameraPlanes[6];
    float cameraFar = 0.0f;
    // Per layer, what is added to the far plane's distance; 0 keeps the camera's own far plane.
    float cameraLayerDistances[kProjectorLayerCount] = {};
    Matrix4x4f projectionMatrix, distanceMatrix, clipMatrix;
    // A negative index makes the callback skip that matrix.
    int projectorIndex = -1, distanceIndex = -1, clipIndex = -1;
};

// The identity with its first row (0, 0, 1, 0): x becomes the distance along the forward axis.
Matrix4x4f ForwardDistanceRow()
{
    // The point (5, 2, 30) becomes (30, 2, 30), so a texture read along x varies with depth.
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 0) = 0.0f;
    matrix.Get(0, 2) = 1.0f;
    return matrix;
}

Matrix4x4f TranslateMatrix(float x, float y, float z)
{
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(x, y, z));
    return matrix;
}

bool ShaderIgnoresProjectors(Quelt::Material* material)
{
    // A material without a shader, or a shader without a parsed form, does not count as ignoring
    // projectors, so its sub-mesh is drawn.
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr && parsed->GetIgnoreProjector();
}

void ProjectorBoundVisible(void* userData, RendererNode& node, const Plane*, int frame, bool intermediate)
{
    ProjectorCuller& culler = *static_cast<ProjectorCuller*>(userData);
    // Only what the camera sees receives the projection (the camera's far plane as for the node's layer).
    Plane planes[6];
    // Works on a copy, because the far plane is changed for this node while the culler's planes
    // serve the following nodes.
    std::copy(culler.cameraPlanes, culler.cameraPlanes + 6, planes);
    // A layer outside 0-31 reads as 0, which keeps the array access in bounds.
    const int layer = node.m_Layer >= 0 && node.m_Layer < kProjectorLayerCount ? node.m_Layer : 0;
    planes[5].distance = culler.cameraFar + culler.cameraLayerDistances[layer];
    if (!IntersectAABBFrustumFull(node.m_AABB, planes))
        return;
    BaseRenderer* renderer = node.m_Renderer;
    // Making the slot may send "OnBecameVisible", whose script may destroy the renderer (that waits),
    // the projector's material or its shader (the projector then draws no more).
    DestroyHold hold(renderer->GetRendererObject());
    // An intermediate node gets no slot here, so its slot may be null further down; for a scene
    // node a null slot ends the draw.
    if (!intermediate)
    {
        Quelt::CreateOrUpdateSceneSlot(node, frame);
        if (node.m_Slot == nullptr)
            return;
    }
    auto* material = dynamic_pptr_cast<Quelt::Material*>(Object::IDToPointer(culler.materialID));
    // Found by its own ID and not through the material, so passCount still belongs to it if a
    // script has given the material another shader.
    auto* shader = dynamic_pptr_cast<Shader*>(Object::IDToPointer(culler.shaderID));
    if (material == nullptr || shader == nullptr)
        return;
    SceneSlot* slot = node.m_Slot;

    Matrix4x4f objectToWorld;
    renderer->GetObjectToWorldMatrix(objectToWorld);
    if (device == nullptr)
        return;
    // Each texture matrix starts from object space, so it is rebuilt for every node: object to
    // world first, then world to texture.
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    if (culler.projectorIndex >= 0)
        values.SetMatrixParam(culler.projectorIndex, culler.projectionMatrix * objectToWorld);
    if (culler.distanceIndex >= 0)
        values.SetMatrixParam(culler.distanceIndex, culler.distanceMatrix * objectToWorld);
    if (culler.clipIndex >= 0)
        values.SetMatrixParam(culler.clipIndex, culler.clipMatrix * objectToWorld);
    // A node without a slot is set up with transform type 1.
    GLSetupMatrix(objectToWorld, slot != nullptr ? slot->m_TransformType : 1);

    for (int pass = 0; pass < culler.passCount; ++pass)
    {
        const Vorlex::ChannelAssigns* channels = material->SetPassWithShader(pass, shader, 0);
        // A pass that cannot be set up is skipped alone; the passes after it still draw.
        if (channels == nullptr)
            continue;
        const int materialCount = renderer->GetMaterialCount();
        for (int m = 0; m < materialCount; ++m)
        {
            // The material asked here is the receiving sub-mesh's own, not the projector's.
            if (ShaderIgnoresProjectors(renderer->GetMaterial(m)))
                continue;
            renderer->Render(renderer->GetSubsetIndex(m), *channels);
        }
    }
}
} // namespace

Projector::~Projector()
{
    // The manager holds a plain pointer to this renderable, so it must be dropped before the
    // memory goes; the manager itself may already be absent.
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCameraRenderable(this);
}

void Projector::Reset()
{
    Super::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    // With no layer ignored, the cull mask, which is the complement of these bits, admits every
    // layer.
    m_IgnoreLayers.m_Bits = 0;
}

int Projector::CalculateRenderQueue() const
{
    Quelt::Material* material = m_Material;
    if (material == nullptr)
        return kAfterOpaqueQueue;
    const int queue = material->GetRenderQueue();
    // Only 2000 is replaced: a queue of 2100 or 3000 is kept as the material gives it.
    return queue == 2000 ? kAfterOpaqueQueue : queue;
}

void Projector::AddToManager()
{
    RenderManager* manager = GetRenderManager();
    if (manager == nullptr)
        return;
    // Removing first keeps a repeated call from registering the projector twice and lets it take
    // the material's present queue.
    manager->RemoveCameraRenderable(this);
    manager->AddCameraRenderable(this, CalculateRenderQueue());
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveCameraRenderable(this);
}

Matrix4x4f Projector::CalculateProjectionMatrix() const
{
    Matrix4x4f matrix;
    // A size of 10 with aspect 2 spans -20 to 20 across and -10 to 10 up.
    if (m_Orthographic)
        matrix.SetOrtho(-m_OrthographicSize * m_AspectRatio, m_OrthographicSize * m_AspectRatio,
                        -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    else
        matrix.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return matrix;
}

void Projector::RenderRenderable()
{
    Quelt::Material* material = m_Material;
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCameraPtr() : nullptr;
    Quelt::Scene* scene = Quelt::GetCullingScene();
    if (material == nullptr || camera == nullptr || scene == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const int layer = GetGameObject().GetLayer();
    // The projector's own layer decides whether this camera shows it; the receivers' layers are
    // left to the cull. The range test must come first, since shifting by a negative count or by
    // 32 is undefined.
    if (layer < 0 || layer >= kProjectorLayerCount || (camera->GetCullingMask() & (1u << layer)) == 0)
        return;
    Shader* shader = material->GetShader();
    Vorlex::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    // Subshader 0 is read below, so a shader with none has to stop here.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return;
    // The scene cull may call scripts ("OnBecameVisible"), which must not delete this projector (the
    // render loop walks the renderables) or its camera meanwhile.
    DestroyHold hold(*this);
    DestroyHold holdCamera(*camera);

    ProjectorCuller culler;
    culler.projector = this;
    culler.materialID = material->GetInstanceID();
    culler.shaderID = shader->GetInstanceID();
    culler.passCount = parsed->GetSubShader(0).GetTotalPassCount();

    Transform* transform = QueryComponent<Transform>();
    const Matrix4x4f worldToLocal =
        transform != nullptr ? transform->GetWorldToLocalMatrixNoScale() : Matrix4x4f::identity;
    const Matrix4x4f projection = CalculateProjectionMatrix();
    // The projector faces along +z in its local space while the projection looks along -z, so z is
    // negated before projecting.
    const Matrix4x4f flip = MakeScale(1.0f, 1.0f, -1.0f);
    Plane projectorPlanes[6];
    // The matrix takes world-space points, so the planes come out in world space, ready for
    // testing the nodes' boxes.
    ExtractProjectionPlanes(projection * flip * worldToLocal, projectorPlanes);

    ExtractProjectionPlanes(camera->GetWorldToClipMatrix(), culler.cameraPlanes);
    culler.cameraFar = culler.cameraPlanes[5].distance;
    const float* cullDistances = camera->GetLayerCullDistances();
    // With a camera far of 1000, a layer distance of 200 gives -800, which pulls the far plane in
    // by 800 for that layer; a distance of 0 means no limit of its own.
    for (int i = 0; i < kProjectorLayerCount; ++i)
        culler.cameraLayerDistances[i] =
            cullDistances[i] != 0.0f ? cullDistances[i] - camera->GetFar() : 0.0f;

    // Read from right to left. Halving x and y before the projection works because the frustum is
    // symmetric. A point on the right edge would project to x = w; halved it is w/2, the
    // translation adds w/2, and the division by w gives 1. The left edge gives 0.
    culler.projectionMatrix =
        TranslateMatrix(0.5f, 0.5f, 0.0f) * projection * flip * MakeScale(0.5f, 0.5f, 1.0f) * worldToLocal;
    const float far = m_FarClipPlane, near = m_NearClipPlane;
    // Depth as a fraction of the far distance: with far 100, a point 25 ahead gives 0.25.
    culler.distanceMatrix =
        ForwardDistanceRow() * MakeScale(1.0f / far, 1.0f / far, 1.0f / far) * worldToLocal;
    // Depth between the clip planes as 0 to 1: with near 10 and far 110, a point 60 ahead gives
    // (60 - 10) / 100 = 0.5. The near distance is subtracted before scaling, hence the translation
    // on the right.
    const float range = 1.0f / (far - near);
    culler.clipMatrix = ForwardDistanceRow() * MakeScale(range, range, range) *
                        TranslateMatrix(-near, -near, -near) * worldToLocal;
    IsMatrixBuiltinParam("_Projector", &culler.projectorIndex);
    IsMatrixBuiltinParam("_ProjectorDistance", &culler.distanceIndex);
    IsMatrixBuiltinParam("_ProjectorClip", &culler.clipIndex);

    Matrix4x4f savedView, savedWorld;
    if (device != nullptr)
    {
        savedView = device->GetViewMatrix();
        savedWorld = device->GetWorldMatrix();
    }
    float farDistances[kProjectorLayerCount];
    // Every layer gets the projector's own far plane here; the camera's layer distances are
    // applied in the callback.
    std::fill(farDistances, farDistances + kProjectorLayerCount, projectorPlanes[5].distance);
    Quelt::CullParameters parameters;
    parameters.viewer = Vector3f(0.0f, 0.0f, 0.0f);
    parameters.callback = &ProjectorBoundVisible;
    parameters.userData = &culler;
    parameters.planes = projectorPlanes;
    // Ignoring layer 2 alone (bits 4) leaves a mask with every bit but that one.
    parameters.cullingMask = ~m_IgnoreLayers.m_Bits;
    parameters.layerFarDistances = farDistances;
    parameters.cameraIntermediate = &GetCameraCuller(*camera).GetIntermediateRenderers();
    parameters.useOcclusion = false;
    parameters.frame = GetSceneFrameCountOrZero();
    // The culler and the plane and distance arrays live on this stack frame, so the callbacks must
    // be over when Cull returns.
    scene->Cull(parameters);
    if (device != nullptr)
    {
        device->SetViewMatrix(savedView.GetPtr());
        device->SetWorldMatrix(savedWorld.GetPtr());
    }
}
