// Native bodies of the QueltEngine.Projector internal calls (table: Projector.bindings): direct reads
// and stores, nothing recomputed. The material is stored by instance ID without resolving it (a
// destroyed material stays named and reads back as none).
#include "Runtime/Camera/Projector.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoObject* Projector_GetMaterial(Reference<Projector> self)
{
    return ObjectToMonoObject(static_cast<Quelt::Material*>(self.GetReference().m_Material));
}

void Projector_SetMaterial(Reference<Projector> self, Reference<Quelt::Material> value)
{
    self.GetReference().m_Material.SetInstanceID(value.GetInstanceID());
}
