// Native bodies of the QueltEngine.Projector internal calls (table: Projector.bindings): direct reads
// and stores, nothing recomputed. The material is stored by instance ID without resolving it (a
// destroyed material stays named and reads back as none).
#include "Runtime/Camera/Projector.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

float Projector_GetNearClipPlane(Reference<Projector> self)
{
    return self.GetReference().m_NearClipPlane;
}

void Projector_SetNearClipPlane(Reference<Projector> self, float value)
{
    self.GetReference().m_NearClipPlane = value;
}

float Projector_GetFarClipPlane(Reference<Projector> self)
{
    return self.GetReference().m_FarClipPlane;
}

void Projector_SetFarClipPlane(Reference<Projector> self, float value)
{
    self.GetReference().m_FarClipPlane = value;
}

float Projector_GetFieldOfView(Reference<Projector> self)
{
    return self.GetReference().m_FieldOfView;
}

void Projector_SetFieldOfView(Reference<Projector> self, float value)
{
    self.GetReference().m_FieldOfView = value;
}

float Projector_GetAspectRatio(Reference<Projector> self)
{
    return self.GetReference().m_AspectRatio;
}

void Projector_SetAspectRatio(Reference<Projector> self, float value)
{
    self.GetReference().m_AspectRatio = value;
}

float Projector_GetOrthographicSize(Reference<Projector> self)
{
    return self.GetReference().m_OrthographicSize;
}

void Projector_SetOrthographicSize(Reference<Projector> self, float value)
{
    self.GetReference().m_OrthographicSize = value;
}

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
