// Runtime/Camera/Flare.h
// Lens flares: screen-facing quads drawn over the scene for bright sources. A `Flare` asset (class
// 121) lists the images of one flare as cells of its texture's layout; a `LensFlare` component (class
// 123) or a light with a flare registers a source with the one `FlareManager` of the run; a
// `FlareLayer` (class 124) on a camera registers that camera and draws the flares after its scene,
// through the built-in "Internal-Flare.shader" (none drawn when it is missing).
//
// Per camera the manager keeps each source's visibility in 0..1: it rises by 3 per second while the
// source lies inside the viewport, in front of the camera and before its far plane, and no collider (on a
// layer the source does not ignore) stands between it and the camera, and falls by 1.5 per second otherwise.
// A source whose own layer is among those it ignores keeps its visibility. Main thread only.
#pragma once
#include "Runtime/BaseClasses/BitField.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <map>
#include <vector>

class Camera;
class Texture;

class Flare : public NamedObject
{
    REGISTER_DERIVED_CLASS(Flare, NamedObject)
    DECLARE_OBJECT_SERIALIZE(Flare)
public:
    struct FlareElement
    {
        UInt32 m_ImageIndex = 0;
        float m_Position = 0.0f; // 0 at the source, 1 at the screen centre
        float m_Size = 0.5f;
        ColorRGBAf m_Color{1, 1, 1, 0};
        bool m_UseLightColor = true;
        bool m_Rotate = false;
        bool m_Zoom = true;
        bool m_Fade = true;

        static const char* GetTypeString() { return "FlareElement"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    Flare(BaseAllocator* allocator, ObjectCreationMode mode);
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The cell of image `image` in `layout` (u across, t down from the top), insets by `halfTexel`.
    static void GetLayoutCell(int layout, int image, const Vector2f& halfTexel, float& u0, float& u1,
                              float& t0, float& t1);
    // Draws the elements around `position` (camera space) with `strength` and the source's colour,
    // as quads of the dynamic buffer with the channels of the pass already set.
    void Render(const Vector3f& position, float strength, const ColorRGBAf& sourceColor,
                const Vorlex::ChannelAssigns& channels);

    PPtr<Texture> m_FlareTexture;
    SInt32 m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;

private:
    Vector2f m_HalfTexel{-1.0f, -1.0f};
};

class FlareManager
{
public:
    struct FlareEntry
    {
        ColorRGBAf m_Color{0, 0, 0, 0};
        Vector3f m_Position{0, 0, 0}; // world position, or world direction of a directional source
        PPtr<Flare> m_Flare;
        UInt32 m_Layers = ~0u;
        UInt32 m_IgnoreLayers = ~0u;
        float m_Brightness = 0.0f;
        bool m_Directional = false;
        bool m_Used = true;
    };

    static FlareManager& Get();

    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, UInt32 layers, UInt32 ignoreLayers);
    void DeleteFlare(int handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // The current camera's visibilities moved by the fade steps, then its flares drawn.
    void RenderFlares();
    // The visibility step for `camera` alone (RenderFlares' first part).
    void Update(Camera& camera, float fadeIn, float fadeOut);

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // The camera's visibility of an entry; -1 for a camera that is not registered.
    float GetVisibility(const Camera& camera, int handle) const;

private:
    std::vector<FlareEntry> m_Entries;
    std::map<int, std::vector<float>> m_Visibilities; // by camera instance ID
};

class LensFlare : public Behaviour
{
    REGISTER_DERIVED_CLASS(LensFlare, Behaviour)
    DECLARE_OBJECT_SERIALIZE(LensFlare)
public:
    LensFlare(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    ~LensFlare() override;
    static void InitializeClass();
    static void CleanupClass() {}
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetFlare(Flare* flare);
    void SetColor(const ColorRGBAf& color);
    void SetBrightness(float brightness);
    int GetHandle() const { return m_FlareHandle; }

    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color{1, 1, 1, 0};
    float m_Brightness = 1.0f;
    BitField m_IgnoreLayers{6u};
    bool m_Directional = false;

private:
    void OnTransformChanged(int mask);
    void PushData();
    int m_FlareHandle = -1;
};

class FlareLayer : public RenderLayer
{
    REGISTER_DERIVED_CLASS(FlareLayer, RenderLayer)
    DECLARE_OBJECT_SERIALIZE(FlareLayer)
public:
    FlareLayer(BaseAllocator* allocator, ObjectCreationMode mode) : RenderLayer(allocator, mode) {}
    ~FlareLayer() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void PreRender() override {}
    void PostRender() override;

private:
    int m_RegisteredCamera = 0;
};

template <class TransferFunction> void Flare::FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0);
    transfer.Transfer(m_Position, "m_Position", 0);
    transfer.Transfer(m_Size, "m_Size", 0);
    transfer.Transfer(m_Color, "m_Color", 0);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor", 0);
    transfer.Transfer(m_Rotate, "m_Rotate", 0);
    transfer.Transfer(m_Zoom, "m_Zoom", 0);
    transfer.Transfer(m_Fade, "m_Fade", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}

template <class TransferFunction> void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 1);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0);
    transfer.Transfer(m_Elements, "m_Elements", 0);
    transfer.Transfer(m_UseFog, "m_UseFog", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}

template <class TransferFunction> void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferSetVersion(transfer, 1);
    transfer.Transfer(m_Flare, "m_Flare", 0);
    transfer.Transfer(m_Color, "m_Color", 0);
    transfer.Transfer(m_Brightness, "m_Brightness", 0);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers", 0);
    transfer.Transfer(m_Directional, "m_Directional", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}

template <class TransferFunction> void FlareLayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
