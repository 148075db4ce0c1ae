/*
 * Calls three class registration functions, declared here by hand, in a fixed order.
 */
#include "Runtime/Filters/Misc/LineAndTextRegistration.h"

int RegisterClass_LineRenderer();
int RegisterClass_TrailRenderer();
int RegisterClass_TextMesh();

void RegisterLineAndTextClasses()
{
    RegisterClass_LineRenderer();
    RegisterClass_TrailRenderer();
    RegisterClass_TextMesh();
}
