// Runtime/Camera/Projector.h
// `Projector` (class 119): projects a material onto the geometry inside its frustum. Here it holds its
// serialized settings, which scripts read and write directly; it does not draw yet (it registers with
// no manager).
#pragma once
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Materials/Material.h"

class Projector : public Behaviour
{
    REGISTER_DERIVED_CLASS(Projector, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Projector)
public:
    Projector(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    void Reset() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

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
