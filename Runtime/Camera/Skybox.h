// Runtime/Camera/Skybox.h
// `Skybox` (class 45): a camera's own skybox material (the camera prefers it, when enabled, over the
// render settings' one), and `Skybox::RenderSkybox`, which draws a skybox material around the camera
// at infinity: a six-pass shader draws a cube, pass i on face i (+z, -z, +x, -x, +y, -y); any other
// shader one far plane with its first pass. The device's matrices are restored afterwards.
// Main thread only.
#pragma once
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Materials/Material.h"

class Camera;

class Skybox : public Behaviour
{
    REGISTER_DERIVED_CLASS(Skybox, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Skybox)
public:
    Skybox(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    // It registers nowhere: the camera finds it on its game object.
    void AddToManager() override {}
    void RemoveFromManager() override {}

    Quelt::Material* GetMaterial() const { return m_CustomSkybox; }
    void SetMaterial(Quelt::Material* material) { m_CustomSkybox = material; }

    // Null material: nothing. The device's view matrix must be the camera's.
    static void RenderSkybox(Quelt::Material* material, const Camera& camera);

private:
    PPtr<Quelt::Material> m_CustomSkybox;
};

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kSimpleFieldFlag);
}
