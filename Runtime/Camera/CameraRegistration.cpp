#include "Runtime/Camera/CameraRegistration.h"

int RegisterClass_Camera();
int RegisterClass_RenderManager();
int RegisterClass_RenderLayer();

void RegisterCameraClasses()
{
    RegisterClass_Camera();
    RegisterClass_RenderManager();
    RegisterClass_RenderLayer();
}
