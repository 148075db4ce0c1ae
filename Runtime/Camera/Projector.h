// Runtime/Camera/Projector.h
// `Projector` (class 119): projects a material onto the geometry inside its frustum, like a slide
// projector. While enabled and active it is a camera renderable of the render manager at its
// material's render queue (2000 becomes 2501, after the opaque geometry; 2501 without a material,
// taken when it registers). Inside each camera's render loop it culls the scene with its own frustum
// and draws every renderer inside both frusta again with its material, the device's built-in
// matrices `_Projector`, `_ProjectorDistance` and `_ProjectorClip` set per object (texture matrix times
// object-to-world). Layers in `m_IgnoreLayers`, sub-meshes whose shader ignores projectors and passes
// that cannot be set up are skipped; the device's view and world matrices are put back afterwards.
// Scripts read and write the fields directly. Main thread only.
#pragma once
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"

class Projector : public Behaviour, public Renderable
{
    REGISTER_DERIVED_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Projector)
public:
    // The queue a material of queue 2000 (and no material) draws at.
    static constexpr int kAfterOpaqueQueue = 2501;

    Projector(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    ~Projector() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void RenderRenderable() override;

    // Orthographic: +-size x aspect wide, +-size high; else perspective from the field of view.
    Matrix4x4f CalculateProjectionMatrix() const;
    // The render queue the projector registers at (see above).
    int CalculateRenderQueue() const;

    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f; // degrees, vertical
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f; // half the height
    PPtr<Quelt::Material> m_Material;
    BitField m_IgnoreLayers;
};

template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", 0);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", 0);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", 0);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio", 0);
    transfer.Transfer(m_Orthographic, "m_Orthographic", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize", 0);
    transfer.Transfer(m_Material, "m_Material", 0);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers", 0);
}
