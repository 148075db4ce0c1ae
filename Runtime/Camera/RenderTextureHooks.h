// Runtime/Camera/RenderTextureHooks.h
// What render textures, the temporary pool and image effects answer to the lower areas: the cameras'
// render-texture entries (size, cube flag, activation) and image-filter entries (prepare, the texture
// rendered into, running the filters), the device's active texture and whether the target has
// colour, the shader runtime's availability question and grab pass, the level loader's release of
// every render texture's surfaces, and the frame loop's collection of the temporary pool. One install
// call fills only these entries of each shared table.
#pragma once

// Fills this area's entries of the camera, device, shader-runtime, level-loading and frame-loop
// tables. Idempotent; the player's start-up calls it.
void InstallRenderTextureHooks();

// Once per frame from the frame loop: the temporary pool's collection.
void GarbageCollectRenderBuffers();

// Grab pass: copies the current camera's view into a fresh temporary texture published as
// "_GrabTexture" whose environment projects eye-space positions onto it. Nothing without a current
// camera.
void GrabScreenIntoTemporaryTexture();
// The temporary textures were all released: the grab texture is forgotten, not returned.
void ForgetGrabTexture();
