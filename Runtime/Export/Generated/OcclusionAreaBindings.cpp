// Native bodies of the QueltEngine.OcclusionArea internal calls (table: OcclusionArea.bindings): copies
// of the centre and size, nothing recomputed.
#include "Runtime/Camera/OcclusionArea.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

void OcclusionArea_GetCenter(Reference<OcclusionArea> self, Vector3f& value)
{
    value = self.GetReference().GetCenter();
}

void OcclusionArea_SetCenter(Reference<OcclusionArea> self, Vector3f& value)
{
    self.GetReference().SetCenter(value);
}

void OcclusionArea_GetSize(Reference<OcclusionArea> self, Vector3f& value)
{
    value = self.GetReference().GetSize();
}

void OcclusionArea_SetSize(Reference<OcclusionArea> self, Vector3f& value)
{
    self.GetReference().SetSize(value);
}
