// Runtime/Camera/Halo.h
// Halos: soft glowing discs drawn around points. `HaloManager` (class 127, the level manager of slot
// 19) keeps every halo of the level in registration order and draws them in each camera as one strip
// of camera-facing discs at render queue 3000 with the built-in "Internal-Halo.shader" (no material,
// so nothing drawn, when that shader is missing). A halo closer to the camera than its radius is not
// drawn; between one and two radii it fades in. At most 3120 halos are considered, the first ones.
// The halo material is the engine's own (hidden, never saved): made again when a script destroyed it.
// The `Halo` component (class 122) puts one on its game object; a light with `m_DrawHalo` keeps one
// too (Light.h). `HaloLayer` (class 125) is a camera render layer that does nothing.
//
// A halo owner remembers which manager its handle belongs to: after a level load replaced the
// manager, an owner that survived registers again with the new one instead of writing a handle the
// new manager may have given to another halo. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <vector>

class HaloManager : public LevelGameManager, public Renderable
{
    REGISTER_DERIVED_CLASS(HaloManager, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(HaloManager)
public:
    static constexpr int kRenderQueue = 3000;
    static constexpr int kMaxDrawnHalos = 3120;

    struct Halo
    {
        Vector3f position{0.0f, 0.0f, 0.0f};
        ColorRGBA32 color{0, 0, 0, 255};
        float size = 1.0f;
        int handle = 0;
        UInt32 layers = 1;
    };

    HaloManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~HaloManager() override;
    // Registers among the camera renderables at queue 3000 and makes the halo material once.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void RenderRenderable() override;

    // A new entry with the initial values; its handle is 1 in an empty registry, else the last
    // entry's plus 1.
    int AddHalo();
    // The first entry with that handle; nothing when none has it.
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, UInt32 layers);
    void DeleteHalo(int handle);
    const std::vector<Halo>& GetHalos() const { return m_Halos; }

    // The fade of a halo of radius `size` at camera depth `z` (negative in front): 0 at z = -size,
    // 255 at z = -2 size; below 0 (not drawn) when nearer than its radius.
    static int FadeFactor(float z, float size);

private:
    std::vector<Halo> m_Halos;
    bool m_Registered = false;
};

// One owner's registration with whichever halo manager the level has.
class HaloHandle
{
public:
    // Registers (or registers again with a new manager) and writes the entry; false when there is
    // no manager.
    bool Update(const Vector3f& position, ColorRGBA32 color, float size, UInt32 layers);
    // Removes the entry from the manager it was made in, when that one still lives.
    void Remove();
    bool IsRegistered() const { return m_Handle != 0; }

private:
    int m_Handle = 0;
    int m_ManagerID = 0;
};

class Halo : public Behaviour
{
    REGISTER_DERIVED_CLASS(Halo, Behaviour)
    DECLARE_OBJECT_SERIALIZE(Halo)
public:
    Halo(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    ~Halo() override;
    static void InitializeClass();
    static void CleanupClass() {}
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Writes the entry again while enabled and active (registering with a replaced manager, or with
    // the first one when there was none at enabling).
    void RefreshHalo();

    ColorRGBA32 m_Color{128, 128, 128, 255};
    float m_Size = 5.0f;

private:
    void OnTransformChanged(int mask);
    void UpdateEntry();
    HaloHandle m_Handle;
};

class HaloLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(HaloLayer, RenderLayer)
    DECLARE_OBJECT_SERIALIZE(HaloLayer)
public:
    HaloLayer(BaseAllocator* allocator, ObjectCreationMode mode) : RenderLayer(allocator, mode) {}
    void PreRender() override {}
    void PostRender() override {}
};

template <class TransferFunction> void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kSimpleFieldFlag);
    transfer.Transfer(m_Size, "m_Size", kSimpleFieldFlag);
}

template <class TransferFunction> void HaloLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
