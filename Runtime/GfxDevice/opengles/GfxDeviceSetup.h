// Start-up of the graphics device. The player shell opens the GL surface and calls back into
// `CreateGLESGfxDevice` for an OpenGL ES 1.x context (through `GfxDeviceHooks`).
#pragma once

class GfxDevice;

// Fills `gGraphicsCaps` from the current context, then constructs the device. A GL context must be current.
GfxDevice* CreateGLESGfxDevice();

// `device` := the player shell's CreateUniversalGLESGfxDevice; whether a device exists. On failure
// start-up stops (the shell reports it).
bool InitializeGfxDevice();
