#include "Runtime/Input/InputRegistration.h"

int RegisterClass_InputManager();
int RegisterClass_QualitySettings();

void RegisterInputClasses()
{
    RegisterClass_InputManager();
    RegisterClass_QualitySettings();
}
