// Runtime/Camera/RenderLoopRegistration.h
// The render loop's classes and seams. RegisterRenderLoopClasses registers Renderer (25), MeshRenderer
// (23), MeshFilter (33), SkinnedMeshRenderer (137), Scene (29), Light (108), RenderSettings (104) and Skybox
// (45); call it with the other areas' registration functions, before RegisterPlaceholderClasses (they replace
// the placeholder rows). InstallRenderLoopHooks fills this area's entries (only those; get, change, set) of
// the camera, rendering-service, device, mesh and frame-loop hook tables (the frame loop's slot release
// and skinning); the player's start-up calls it.
#pragma once

void RegisterRenderLoopClasses();
void InstallRenderLoopHooks();
// The start of a frame: releases the scene slots no camera marked in the previous frame.
void ReleaseInvisibleSceneSlots(unsigned short frame);
