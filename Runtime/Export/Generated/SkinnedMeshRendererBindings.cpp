// Native bodies of the QueltEngine.SkinnedMeshRenderer internal calls (table: SkinnedMeshRenderer.bindings).
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Mono/MonoExportUtility.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

MonoArray* SkinnedMeshRenderer_Get_Custom_PropBones(Reference<SkinnedMeshRenderer> self)
{
    const std::vector<PPtr<Transform>>& bones = self.GetReference().GetBones();
    std::vector<Object*> transforms;
    transforms.reserve(bones.size());
    for (const PPtr<Transform>& bone : bones)
        transforms.push_back(static_cast<Transform*>(bone));
    return ContainerToMonoObjectArray(transforms, ClassID(Transform));
}

// References are made from the instance IDs without resolving them (a destroyed bone keeps its slot).
void SkinnedMeshRenderer_Set_Custom_PropBones(Reference<SkinnedMeshRenderer> self, MonoArray* value)
{
    SkinnedMeshRenderer& renderer = self.GetReference();
    std::vector<PPtr<Transform>> bones;
    const int count = value != nullptr ? static_cast<int>(mono_array_length(value)) : 0;
    bones.resize(count);
    for (int i = 0; i < count; ++i)
        bones[i].SetInstanceID(GetWrapperInstanceID(mono_array_get(value, MonoObject*, i)));
    renderer.SetBones(bones);
}
