// Native bodies of the QueltEngine.Projector internal calls (table: Projector.bindings): direct reads
// and stores, nothing recomputed. The material is stored by instance ID without resolving it (a
// destroyed material stays named and reads back as none).
#include "Runtime/Camera/Projector.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#define QUELT_PROJECTOR_FIELD(Name, Type, field)                                                             \
    Type Projector_Get##Name(Reference<Projector> self)                                                      \
    {                                                                                                        \
        return self.GetReference().field;                                                                    \
    }                                                                                                        \
    void Projector_Set##Name(Reference<Projector> self, Type value)                                          \
    {                                                                                                        \
        self.GetReference().field = value;                                                                   \
    }

QUELT_PROJECTOR_FIELD(NearClipPlane, float, m_NearClipPlane)
QUELT_PROJECTOR_FIELD(FarClipPlane, float, m_FarClipPlane)
QUELT_PROJECTOR_FIELD(FieldOfView, float, m_FieldOfView)
QUELT_PROJECTOR_FIELD(AspectRatio, float, m_AspectRatio)
QUELT_PROJECTOR_FIELD(OrthographicSize, float, m_OrthographicSize)
#undef QUELT_PROJECTOR_FIELD

MonoBoolean Projector_GetOrthographic(Reference<Projector> self)
{
    return self.GetReference().m_Orthographic;
}

void Projector_SetOrthographic(Reference<Projector> self, MonoBoolean value)
{
    self.GetReference().m_Orthographic = value != 0;
}

SInt32 Projector_GetIgnoreLayers(Reference<Projector> self)
{
    return static_cast<SInt32>(self.GetReference().m_IgnoreLayers.m_Bits);
}

void Projector_SetIgnoreLayers(Reference<Projector> self, SInt32 value)
{
    self.GetReference().m_IgnoreLayers.m_Bits = static_cast<UInt32>(value);
}

MonoObject* Projector_GetMaterial(Reference<Projector> self)
{
    return ObjectToMonoObject(static_cast<Quelt::Material*>(self.GetReference().m_Material));
}

void Projector_SetMaterial(Reference<Projector> self, Reference<Quelt::Material> value)
{
    self.GetReference().m_Material.SetInstanceID(value.GetInstanceID());
}
