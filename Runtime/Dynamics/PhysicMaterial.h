// Runtime/Dynamics/PhysicMaterial.h
// `PhysicMaterial` (asset, class 134): the surface of colliders. It owns one material of the simulated
// kit scene; colliders give its index to their shapes, so a change reaches every shape at once. When
// it is the physics manager's default material, scene material 0 copies it.
//
// Friction combines as the kit approximates it (static friction below a slip speed, dynamic above;
// see PhysicsKit.h). Destroying the asset releases its kit material; shapes that still named it use
// material 0, and the index serves later materials. Non-finite values are refused with a log line. Main
// thread only.
#pragma once
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector3.h"

namespace PhysicsKit
{
struct MaterialDescription;
enum CombineMode : int; // PhysicsKit.h
} // namespace PhysicsKit

class PhysicMaterial : public NamedObject
{
    REGISTER_DERIVED_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE(PhysicMaterial)
public:
    PhysicMaterial(BaseAllocator* allocator, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    float GetDynamicFriction() const { return dynamicFriction; }
    void SetDynamicFriction(float value);
    float GetStaticFriction() const { return staticFriction; }
    void SetStaticFriction(float value);
    float GetBounciness() const { return bounciness; }
    void SetBounciness(float value); // passed unclamped at run time
    float GetDynamicFriction2() const { return dynamicFriction2; }
    void SetDynamicFriction2(float value);
    float GetStaticFriction2() const { return staticFriction2; }
    void SetStaticFriction2(float value);
    // The kit's combine modes, passed on unchanged (the kit refuses a description with one outside them).
    PhysicsKit::CombineMode GetFrictionCombine() const { return frictionCombine; }
    void SetFrictionCombine(PhysicsKit::CombineMode mode);
    PhysicsKit::CombineMode GetBounceCombine() const { return bounceCombine; }
    void SetBounceCombine(PhysicsKit::CombineMode mode);
    const Vector3f& GetFrictionDirection2() const { return frictionDirection2; }
    void SetFrictionDirection2(const Vector3f& direction);

    // The owned kit material's index; 0 (the default material) while it has none.
    int GetMaterialIndex() const { return m_MaterialIndex >= 0 ? m_MaterialIndex : 0; }
    void CopyMaterialToDefault();
    void ChangedMaterial();
    // Scene re-creation: the kit material went with the old scene.
    void ForgetKitMaterial() { m_MaterialIndex = -1; }

    // The material that belongs to `owner` (instance ID 0 without one): `material` itself when it
    // belongs to it already, else a new copy named "<name> (Instance)" ("Default (Instance)" from null).
    static PhysicMaterial* GetInstantiatedMaterial(PhysicMaterial* material, Object* owner);

private:
    void BuildDescription(PhysicsKit::MaterialDescription& description) const;
    void UpdateFrictionDirection2();
    // Reads the owned material, lets `change` edit it and writes it back; nothing without one.
    template <class Change> void ChangeKitMaterial(Change change);

    Vector3f frictionDirection2;
    PhysicsKit::CombineMode frictionCombine;
    PhysicsKit::CombineMode bounceCombine;
    float dynamicFriction;
    float staticFriction;
    float bounciness;
    float dynamicFriction2;
    float staticFriction2;
    int m_MaterialIndex;
    int m_Owner;
};

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(dynamicFriction, "dynamicFriction", kSimpleFieldFlag);
    transfer.Transfer(staticFriction, "staticFriction", kSimpleFieldFlag);
    transfer.Transfer(bounciness, "bounciness", kSimpleFieldFlag);
    transfer.Transfer(frictionCombine, "frictionCombine", kNoTransferFlags);
    transfer.Transfer(bounceCombine, "bounceCombine", kNoTransferFlags);
    transfer.Transfer(frictionDirection2, "frictionDirection2", kNoTransferFlags);
    transfer.Transfer(dynamicFriction2, "dynamicFriction2", kNoTransferFlags);
    transfer.Transfer(staticFriction2, "staticFriction2", kNoTransferFlags);
}
