/*
 * Fills three entries of the level loader's hook table with file-local functions that take plain
 * objects and check the class before casting. An object of another class counts as zero lightmaps
 * and is neither shifted nor appended.
 */
#include "Runtime/Camera/LightmapLevelHooks.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Misc/LevelLoading.h"

namespace
{
LightmapSettings* AsLightmapSettings(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(ClassID(LightmapSettings))
               ? static_cast<LightmapSettings*>(object)
               : nullptr;
}

int LightmapCount(Object* settings)
{
    LightmapSettings* resolved = settings != nullptr ? AsLightmapSettings(settings) : GetLightmapSettings();
    return resolved != nullptr ? static_cast<int>(resolved->GetLightmaps().size()) : 0;
}

void ShiftIndex(Object& object, int offset)
{
    if (!object.IsDerivedFrom(ClassID(Renderer)))
        return;
    Renderer& renderer = static_cast<Renderer&>(object);
    // Only a renderer that counts as lightmapped is moved: with an offset of 3, index 1 becomes 4.
    if (renderer.IsLightmappedForRendering())
        renderer.SetLightmapIndexInt(renderer.GetLightmapIndexInt() + offset);
}

void Append(Object& loaded)
{
    LightmapSettings* scene = GetLightmapSettings();
    LightmapSettings* source = AsLightmapSettings(&loaded);
    // The scene's own settings are refused as a source, since AppendLightmaps inserts into the
    // very vector it would then be reading.
    if (scene != nullptr && source != nullptr && source != scene)
        scene->AppendLightmaps(source->GetLightmaps());
}
} // namespace

void InstallLightmapLevelHooks()
{
    // Starts from the installed table, so the entries not set here survive when the whole table is
    // written back.
    LevelLoadingHooks levels = GetLevelLoadingHooks();
    levels.getLightmapCount = &LightmapCount;
    levels.shiftLightmapIndex = &ShiftIndex;
    levels.appendLightmaps = &Append;
    SetLevelLoadingHooks(levels);
}
