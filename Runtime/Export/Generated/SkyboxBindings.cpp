// Native bodies of the QueltEngine.Skybox internal calls (table: Skybox.bindings): the material, null
// or a destroyed material passing as none.
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"
