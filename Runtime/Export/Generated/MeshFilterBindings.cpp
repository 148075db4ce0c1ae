// The bodies of QueltEngine.MeshFilter's internal calls, through the rendering services' mesh-filter
// entries (the render loop fills them).
#include "Runtime/Export/Generated/InternalCallDeclarations.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/GameCode/RenderingServiceHooks.h"
#include "Runtime/Mono/MonoExportUtility.h"

namespace
{
Mesh* AsMesh(Object* object)
{
    return object != nullptr && object->IsDerivedFrom(ClassID(Mesh)) ? static_cast<Mesh*>(object) : nullptr;
}
} // namespace

MonoObject* MeshFilter_Get_Custom_PropMesh(Reference<Quelt::Component> self)
{
    Quelt::Component& filter = self.GetReference();
    Mesh* shared = AsMesh(RenderingServices::GetMeshFilterSharedMesh(filter));
    // The filter's own copy, made on first use (an empty mesh when none was set); the renderer and the
    // emitter switch to it.
    Mesh* instance = Mesh::GetInstantiatedMesh(shared, filter);
    if (instance != shared)
        RenderingServices::SetMeshFilterSharedMesh(filter, instance);
    return ObjectToMonoObjectImpl(instance);
}

void MeshFilter_Set_Custom_PropMesh(Reference<Quelt::Component> self, Reference<Mesh> value)
{
    RenderingServices::SetMeshFilterSharedMesh(self.GetReference(), value.GetPtr());
}

MonoObject* MeshFilter_Get_Custom_PropSharedMesh(Reference<Quelt::Component> self)
{
    return ObjectToMonoObjectImpl(RenderingServices::GetMeshFilterSharedMesh(self.GetReference()));
}

void MeshFilter_Set_Custom_PropSharedMesh(Reference<Quelt::Component> self, Reference<Mesh> value)
{
    RenderingServices::SetMeshFilterSharedMesh(self.GetReference(), value.GetPtr());
}
