// Runtime/Filters/Misc/LineAndTextRegistration.h
// RegisterLineAndTextClasses registers LineRenderer (120), TrailRenderer (96) and TextMesh (102); call
// it with the other areas' registration functions, after the render loop's (their base is Renderer)
// and before RegisterPlaceholderClasses (they replace the placeholder rows).
#pragma once

void RegisterLineAndTextClasses();
