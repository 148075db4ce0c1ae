/*
 * Registers four classes by calling their registration functions in a fixed order, ignoring the
 * int each returns.
 */
#include "Runtime/Camera/CameraRegistration.h"

int RegisterClass_Camera();
int RegisterClass_RenderManager();
int RegisterClass_RenderLayer();
int RegisterClass_RenderTexture();

void RegisterCameraClasses()
{
    RegisterClass_Camera();
    RegisterClass_RenderManager();
    RegisterClass_RenderLayer();
    RegisterClass_RenderTexture();
}
