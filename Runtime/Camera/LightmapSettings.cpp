/*
 * Keeps the level's lightmap entries and, index for index, a table of their texture IDs. Loading,
 * replacing and appending each end in Rebuild, so GetLightmapTexture reads the table alone and
 * resolves no texture pointers.
 */
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include <algorithm>

IMPLEMENT_CLASS(LightmapSettings)
IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    Rebuild();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    Rebuild();
}

void LightmapSettings::AppendLightmaps(const std::vector<LightmapData>& lightmaps)
{
    const int present = static_cast<int>(m_Lightmaps.size());
    const int offered = static_cast<int>(lightmaps.size());
    // A list set from a script may already hold more than the limit: nothing is appended then.
    const int room = std::max(0, kMaxLightmaps - present);
    int taken = offered;
    // With 250 present and 10 offered, room is 4, so four are taken; with 300 present, room is 0
    // and none are.
    if (present + offered > kMaxLightmaps)
    {
        taken = room;
        ErrorString(
            Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. Appending "
                   "only %i lightmaps. Objects that use lightmaps past that limit won't get proper "
                   "lightmaps.",
                   offered, kMaxLightmaps, taken));
    }
    // Adding at the end leaves the indices of the present entries valid; what is dropped is the
    // tail of the offered list.
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.begin() + taken);
    Rebuild();
}

LightmapSettings::TexturePair LightmapSettings::GetLightmapTexture(unsigned long index) const
{
    // The index is unsigned, so a negative number converted by a caller becomes huge and gets the
    // null pair.
    if (index < m_Table.size())
        return m_Table[index];
    return TexturePair(TextureID(), TextureID());
}

void LightmapSettings::Rebuild()
{
    // Each pair starts null, so an entry without a texture keeps its place and later indices do
    // not move.
    m_Table.assign(m_Lightmaps.size(), TexturePair(TextureID(), TextureID()));
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        if (Texture2D* far = m_Lightmaps[i].m_Lightmap)
            m_Table[i].first = far->GetTextureID();
        if (Texture2D* near = m_Lightmaps[i].m_IndirectLightmap)
            m_Table[i].second = near->GetTextureID();
    }
}
