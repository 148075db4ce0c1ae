// Runtime/Camera/LightmapLevelHooks.h
// The level loader's three lightmap entries: the count of a lightmap-settings object (null: the
// scene's), shifting a loaded lightmapped renderer's index, and appending a merged level's lightmaps to
// the scene's (up to the limit). Part of the player library, which links both sides.
#pragma once

void InstallLightmapLevelHooks();
