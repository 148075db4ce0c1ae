// The OES extension entry points live in the GL dispatch table (`gGL`, GLESDispatch.h), loaded
// by `LoadGLESExtensionEntryPoints`; this header remains for the modules that include it by name.
#pragma once

#include "Runtime/GfxDevice/opengles/GLESDispatch.h"
