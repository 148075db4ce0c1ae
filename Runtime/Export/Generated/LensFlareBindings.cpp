// Native bodies of the QueltEngine.LensFlare internal calls (table: LensFlare.bindings) and of the
// light's flare (Light.bindings): each reads a field or sets it through the component's setter, which
// pushes the change to the flare manager while registered. A null or destroyed flare clears it.
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoObject* LensFlare_Get_Custom_PropFlare(Reference<LensFlare> self)
{
    return ObjectToMonoObject(static_cast<Flare*>(self.GetReference().m_Flare));
}
