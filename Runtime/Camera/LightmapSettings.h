// Runtime/Camera/LightmapSettings.h
// `LightmapSettings` (class 157, level manager of slot 20): the lightmap textures of the current level,
// by the index each renderer stores (254 and 255 are reserved, so at most 254 are addressable). A table
// of the texture IDs of every entry is rebuilt after loading and after each change. Merging a level
// appends its lightmaps up to the limit. Main thread only.
#pragma once
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture2D.h"

#include <utility>
#include <vector>

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;         // the far (or only) lightmap
    PPtr<Texture2D> m_IndirectLightmap; // the near lightmap

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap", 0);
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap", 0);
    }
};

// The lightmaps mode. Int-based: a file or a script may hold any number, stored and answered unchanged
// (nothing else reads it).
enum LightmapsMode : int
{
    kSingleLightmaps = 0,
    kDualLightmaps = 1
};

class LightmapSettings : public LevelGameManager
{
    REGISTER_DERIVED_CLASS(LightmapSettings, LevelGameManager)
    DECLARE_OBJECT_SERIALIZE(LightmapSettings)
public:
    static constexpr int kMaxLightmaps = 254;
    typedef std::pair<TextureID, TextureID> TexturePair;

    LightmapSettings(BaseAllocator* allocator, ObjectCreationMode mode) : LevelGameManager(allocator, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    // Replaces the list, however long, and rebuilds the table.
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);
    // Appends up to the limit (max(0, 254 - present)), logging what is dropped, and rebuilds.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);
    // The texture IDs of the entry; two null IDs past the table.
    TexturePair GetLightmapTexture(unsigned long index) const;
    LightmapsMode GetLightmapsMode() const { return m_LightmapsMode; }
    void SetLightmapsMode(LightmapsMode mode) { m_LightmapsMode = mode; }
    void Rebuild();

private:
    std::vector<LightmapData> m_Lightmaps;
    LightmapsMode m_LightmapsMode = kDualLightmaps;
    bool m_UseDualLightmapsInForward = false;
    std::vector<TexturePair> m_Table;
};

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps", 0);
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode", 0);
    transfer.Transfer(m_UseDualLightmapsInForward, "m_UseDualLightmapsInForward", 0);
    if constexpr (requires { transfer.Align(); })
        transfer.Align();
}
