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

void LensFlare_Set_Custom_PropFlare(Reference<LensFlare> self, Reference<Flare> value)
{
    self.GetReference().SetFlare(value.GetPtr());
}

void LensFlare_GetColor(Reference<LensFlare> self, ColorRGBAf& value)
{
    value = self.GetReference().m_Color;
}

void LensFlare_SetColor(Reference<LensFlare> self, ColorRGBAf& value)
{
    self.GetReference().SetColor(value);
}

float LensFlare_GetBrightness(Reference<LensFlare> self)
{
    return self.GetReference().m_Brightness;
}

void LensFlare_SetBrightness(Reference<LensFlare> self, float value)
{
    self.GetReference().SetBrightness(value);
}

MonoObject* Light_Get_Custom_PropFlare(Reference<Light> self)
{
    return ObjectToMonoObject(self.GetReference().GetFlare());
}

void Light_Set_Custom_PropFlare(Reference<Light> self, Reference<Flare> value)
{
    self.GetReference().SetFlare(value.GetPtr());
}
