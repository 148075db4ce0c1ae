// Native bodies of the QueltEngine.Skybox internal calls (table: Skybox.bindings): the material, null
// or a destroyed material passing as none.
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoObject* Skybox_Get_Custom_PropMaterial(Reference<Skybox> self)
{
    return ObjectToMonoObject(self.GetReference().GetMaterial());
}

void Skybox_Set_Custom_PropMaterial(Reference<Skybox> self, Reference<Quelt::Material> value)
{
    self.GetReference().SetMaterial(value.GetPtr());
}
