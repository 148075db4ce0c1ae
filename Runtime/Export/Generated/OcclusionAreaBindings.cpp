// Native bodies of the QueltEngine.OcclusionArea internal calls (table: OcclusionArea.bindings): copies
// of the centre and size, nothing recomputed.
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"
