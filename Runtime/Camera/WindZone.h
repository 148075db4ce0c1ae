// Runtime/Camera/WindZone.h
// Wind for trees. A `WindZone` (class 182) blows while enabled and active: a directional zone along
// its transform's forward axis, a spherical one outward from its position, weakening to nothing at
// `m_Radius` (squared distance over squared radius). Every zone pulses with the time since the level
// loaded. The `WindManager` sums the active zones' contributions for a world box: (x, y, z) is the
// wind, w the turbulence; (0, 0, 0, 0) without zones. A `Tree` component (class 193) handles
// `OnWillRenderObject`: each time a camera is about to draw its game object's mesh renderer, the
// renderer's property block is cleared and given "_Wind", the wind on the renderer's world bounds;
// without a mesh renderer it does nothing. Main thread only.
#pragma once
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <vector>

class WindZone : public Behaviour
{
    REGISTER_DERIVED_CLASS(WindZone, Behaviour)
    DECLARE_OBJECT_SERIALIZE(WindZone)
public:
    enum Mode
    {
        kDirectional = 0,
        kSpherical = 1 // any mode other than 0 counts as spherical
    };

    WindZone(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    ~WindZone() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // This zone's wind on `box` at `time` seconds since the level loaded.
    Vector4f ComputeWindForce(const AABB& box, float time) const;

    SInt32 m_Mode = kDirectional;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;

private:
    bool m_Listed = false;
};

// The active zones in the order they became active; made on first use.
class WindManager
{
public:
    static WindManager& GetInstance();
    void Add(WindZone& zone);
    void Remove(WindZone& zone);
    // The sum of the zones' wind on `box` at the time since the level loaded (0 without a time manager).
    Vector4f ComputeWindForce(const AABB& box) const;
    const std::vector<WindZone*>& GetZones() const { return m_Zones; }

private:
    std::vector<WindZone*> m_Zones;
};

class Tree : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(Tree, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Tree)
public:
    Tree(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
    static void InitializeClass();
    static void CleanupClass() {}
    UInt32 CalculateSupportedMessages() override;
    void OnWillRenderObject();
};

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode", kSimpleFieldFlag);
    transfer.Transfer(m_Radius, "m_Radius", kSimpleFieldFlag);
    transfer.Transfer(m_WindMain, "m_WindMain", kSimpleFieldFlag);
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence", kSimpleFieldFlag);
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude", kSimpleFieldFlag);
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency", kSimpleFieldFlag);
}

template <class TransferFunction> void Tree::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
