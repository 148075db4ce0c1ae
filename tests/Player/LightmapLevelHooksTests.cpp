// The level loader's lightmap entries: counting the scene's (or a given object's) lightmaps, shifting a
// loaded lightmapped renderer's index (others keep theirs) and appending a merged level's lightmaps.
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightmapLevelHooks.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/LevelLoading.h"
#include "tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds an object from T's own class ID and resets it, so that the setters below start from
// default values. The caller owns the result and must destroy it.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic()));
    object->Reset();
    return object;
}
} // namespace

TEST(LightmapLevelHooks, CountShiftAndAppend)
{
    StartPlayerTestEngine();
    const LevelLoadingHooks saved = GetLevelLoadingHooks();
    InstallLightmapLevelHooks();
    const LevelLoadingHooks& hooks = GetLevelLoadingHooks();
    ASSERT_TRUE(hooks.getLightmapCount && hooks.shiftLightmapIndex && hooks.appendLightmaps);

    // The context slot outlives this test, so what it held is kept here and put back at the end.
    GameManager* previous = GetManagerPtrFromContext(ManagerContext::kLightmapSettings);
    LightmapSettings* scene = Make<LightmapSettings>();
    scene->SetLightmaps(std::vector<LightmapData>(3));
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, scene);
    LightmapSettings* loaded = Make<LightmapSettings>();
    loaded->SetLightmaps(std::vector<LightmapData>(2));
    // Null means the scene's own settings, found through the context slot: 3. A given object is
    // counted itself: 2.
    EXPECT_EQ(hooks.getLightmapCount(nullptr), 3);
    EXPECT_EQ(hooks.getLightmapCount(loaded), 2);

    MeshRenderer* lightmapped = Make<MeshRenderer>();
    lightmapped->SetLightmapIndexInt(1);
    MeshRenderer* plain = Make<MeshRenderer>();
    // The lightmapped renderer goes from 1 to 1 + 3 = 4. The plain one holds -1, no lightmap, and
    // must keep it: a blind addition would give 2, an index into another object's lightmap.
    hooks.shiftLightmapIndex(*lightmapped, 3);
    hooks.shiftLightmapIndex(*plain, 3);
    hooks.shiftLightmapIndex(*loaded, 3); // not a renderer: nothing
    EXPECT_EQ(lightmapped->GetLightmapIndexInt(), 4);
    EXPECT_EQ(plain->GetLightmapIndexInt(), -1);

    // The scene's 3 entries come first and the loaded 2 follow, which is why indices were shifted
    // by 3.
    hooks.appendLightmaps(*loaded);
    EXPECT_EQ(scene->GetLightmaps().size(), 5u);

    // The slot must stop pointing at the scene settings before the loop destroys them.
    SetManagerPtrInContext(ManagerContext::kLightmapSettings, previous);
    for (Object* object : std::initializer_list<Object*>{lightmapped, plain, loaded, scene})
        DestroySingleObject(object);
    SetLevelLoadingHooks(saved);
}
