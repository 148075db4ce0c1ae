// Runtime/Camera/ScriptImageFilters.h
// Scripts with OnRenderImage as image filters of their game object's camera: the cameras' side of
// MonoBehaviourImageFilterHooks. Joins the player library, the one that links both the cameras and the
// scripting host.
#pragma once

// Fills MonoBehaviourImageFilterHooks; the player's start-up calls it.
void InstallScriptImageFilterHooks();
