#include "Runtime/Camera/CameraHooks.h"

namespace
{
CameraHooks s_CameraHooks;
}

CameraHooks& GetCameraHooks()
{
    return s_CameraHooks;
}

void ResetCameraHooks()
{
    s_CameraHooks = CameraHooks();
}
