// Runtime/Camera/OcclusionArea.h
// `OcclusionArea` (class 192): a box that marks a region for baking visibility data. At run time it is
// data only (no manager, no per-frame work); scripts read and write its centre and size.
#pragma once
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Vector3.h"

class OcclusionArea : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(OcclusionArea, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(OcclusionArea)
public:
    OcclusionArea(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}

    // Size (1, 1, 1), centre 0, both volume flags on, target resolution 0.
    void Reset() override;

    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }

private:
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center = Vector3f::zero;
    bool m_IsViewVolume = true;
    bool m_IsTargetVolume = true;
    SInt32 m_TargetResolution = 0;
};

template <class TransferFunction> void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 2);
    transfer.Transfer(m_Size, "m_Size", 0);
    transfer.Transfer(m_Center, "m_Center", 0);
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume", 0);
    transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
    transfer.Transfer(m_TargetResolution, "m_TargetResolution", 0);
}
