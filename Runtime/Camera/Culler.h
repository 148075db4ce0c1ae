// Runtime/Camera/Culler.h
// `Quelt::Culler`: a camera's view query on the culling scene (Scene.h). One per camera, made on first
// use and kept in the camera's culler storage; it also holds the one-frame renderers queued for that
// camera. A cull fills the camera's visible list in walk order (static nodes, dynamic nodes, the
// scene's one-frame renderers, the camera's) and then sends "OnWillRenderObject" to the renderers
// whose game objects want it. A second cull on a culler that is already culling is refused with
// "Recursive culling with the same camera is not possible". Main thread only.
#pragma once
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include <vector>

class Camera;
class IntermediateRenderer;
struct SceneSlot;
struct RendererNode;
class Plane;

namespace Quelt
{
class Culler
{
public:
    Culler();
    // Flushed and unregistered; deletes the camera's queued one-frame renderers.
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // `layerDistances`: 32 distances relative to the far plane (0 keeps the camera's far plane).
    void Cull(const Vector3f& position, const Matrix4x4f& worldToClip, unsigned long cullingMask,
              const float* layerDistances, std::vector<IntermediateRenderer*>* intermediate,
              std::vector<SceneSlot*>& visible, bool useOcclusion, int frame);
    // Adds or removes one from the busy count (a camera brackets its cull and render with it).
    static void SetLocked(bool locked);
    // Empties the visible list (reported as an error while a camera is busy, and done anyway).
    void Flush();
    // Flushes every culler and releases every scene slot (the world is destroyed).
    static void FlushAll();

    std::vector<IntermediateRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }

private:
    static void MarkVisibleFunc(void* userData, RendererNode& node, const Plane* planes, int frame,
                                bool intermediate);

    std::vector<SceneSlot*>* m_VisibleList = nullptr;
    std::vector<SceneSlot*>* m_WillRenderList = nullptr;
    std::vector<IntermediateRenderer*> m_IntermediateRenderers;
    bool m_IsCulling = false;
};
} // namespace Quelt

// The camera's culler, made on first use and kept in the camera's culler storage.
Quelt::Culler& GetCameraCuller(Camera& camera);
// Deletes the camera's culler (the camera is destroyed).
void DestroyCameraCuller(Camera& camera);
