// Native bodies of the QueltEngine.Renderer internal calls (table: Renderer.bindings). Every body
// resolves the renderer first (a null or destroyed one raises the null-reference exception).
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Export/Generated/MaterialBindings.h"
#include "Runtime/GameCode/GameObjectBounds.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtilities.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

namespace
{
// A reference made from the managed object's instance ID (0 for null), neither resolved nor tested
// for its class: a script may name an object that is loaded later.
template <class T> PPtr<T> UnresolvedReference(MonoObject* object)
{
    PPtr<T> reference;
    reference.SetInstanceID(GetWrapperInstanceID(object));
    return reference;
}

// Serves both array getters. The flag chooses between instantiated materials and the ones the
// slots refer to.
MonoArray* MaterialArray(Renderer& renderer, bool instantiated)
{
    // Sized to the slot count up front, so entry i of the result is slot i and a slot without a
    // material stays in the array as null.
    std::vector<Object*> materials(renderer.GetMaterialCount());
    // The instantiating branch goes through GetAndAssignInstantiatedMaterial(), so reading the
    // array that way can change what the renderer's slots hold. The other branch only reads them.
    for (int i = 0; i < static_cast<int>(materials.size()); ++i)
        materials[i] = instantiated ? renderer.GetAndAssignInstantiatedMaterial(i, false)
                                    : static_cast<Quelt::Material*>(renderer.GetMaterialPPtr(i));
    return ContainerToMonoObjectArray(materials, ClassID(Material));
}

void SetFirstMaterial(Renderer& renderer, MonoObject* material)
{
    // Makes sure slot 0 exists without dropping the others: a count of 0 becomes 1, a count of 3
    // stays 3.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    renderer.SetMaterial(UnresolvedReference<Quelt::Material>(material), 0);
}

// The array must not be null, because its length is read at once; both callers raise for null
// beforehand.
void SetMaterialArray(Renderer& renderer, MonoArray* array)
{
    const int count = static_cast<int>(mono_array_length(array));
    // The renderer ends up with exactly as many slots as the array has entries, so a shorter array
    // drops the slots at the end and an empty one leaves none.
    renderer.SetMaterialCount(count);
    for (int i = 0; i < count; ++i)
    {
        Object* object = MonoObjectToObject(mono_array_get(array, MonoObject*, i));
        // A null entry or an object of another class becomes a null material but keeps its slot,
        // so later entries don't move down. SetFirstMaterial differs: it stores the instance ID
        // without testing the class.
        Quelt::Material* material = object != nullptr && object->IsDerivedFrom(ClassID(Material))
                                        ? static_cast<Quelt::Material*>(object)
                                        : nullptr;
        renderer.SetMaterial(PPtr<Quelt::Material>(material), i);
    }
}
} // namespace

// ---- state ----

// ---- lightmap settings ----

// ---- placement ----

void Renderer_Get_Custom_PropBounds(Reference<Renderer> self, AABB& value)
{
    // The box is worked out from the whole game object, not asked of this renderer.
    value = CalculateWorldAABB(self.GetReference().GetGameObject());
}

// ---- static batching ----

void Renderer_Set_Custom_PropStaticBatchRootTransform(Reference<Renderer> self, Reference<Transform> value)
{
    // Only the instance ID is stored, so a null root is accepted and becomes ID 0 instead of
    // raising.
    self.GetReference().SetStaticBatchRoot(UnresolvedReference<Transform>(value.GetScriptingObject()));
}

// ---- materials ----

void Renderer_Set_Custom_PropMaterial(Reference<Renderer> self, Reference<Quelt::Material> value)
{
    // Takes the same path as the shared setter: the slot refers to the given material itself, and
    // no instance is made here.
    SetFirstMaterial(self.GetReference(), value.GetScriptingObject());
}

MonoObject* Renderer_Get_Custom_PropSharedMaterial(Reference<Renderer> self)
{
    Renderer& renderer = self.GetReference();
    // Slot 0 may be read only when there is one; a renderer without slots answers null.
    if (renderer.GetMaterialCount() == 0)
        return nullptr;
    return ObjectToMonoObjectImpl(static_cast<Quelt::Material*>(renderer.GetMaterialPPtr(0)));
}

void Renderer_Set_Custom_PropSharedMaterial(Reference<Renderer> self, Reference<Quelt::Material> value)
{
    SetFirstMaterial(self.GetReference(), value.GetScriptingObject());
}

MonoArray* Renderer_Get_Custom_PropMaterials(Reference<Renderer> self)
{
    return MaterialArray(self.GetReference(), true);
}

void Renderer_Set_Custom_PropMaterials(Reference<Renderer> self, MonoArray* value)
{
    // The raise does not return, so SetMaterialArray() below is never given a null array.
    if (value == nullptr)
        RaiseNullException("material array is null");
    SetMaterialArray(self.GetReference(), value);
}

MonoArray* Renderer_Get_Custom_PropSharedMaterials(Reference<Renderer> self)
{
    return MaterialArray(self.GetReference(), false);
}

void Renderer_Set_Custom_PropSharedMaterials(Reference<Renderer> self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullException("material array is null");
    SetMaterialArray(self.GetReference(), value);
}

void Renderer_CUSTOM_SetSubsetIndex(Reference<Renderer> self, SInt32 index, SInt32 subset)
{
    Renderer& renderer = self.GetReference();
    // The material count grows to index + 1: a negative or huge slot must not reach it.
    constexpr int kMaxMaterialSlot = 255;
    // Slot 255 is the last one accepted and makes 256 slots at most. The test also keeps index + 1
    // below from overflowing.
    if (index < 0 || index > kMaxMaterialSlot)
    {
        ErrorStringObject(
            Format("Renderer.SetSubsetIndex: material slot %d is outside 0 - %d", index, kMaxMaterialSlot),
            renderer.GetInstanceID());
        return;
    }
    // The count grows but never shrinks: with 2 slots, index 4 makes 5, while index 0 leaves 2.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), index + 1));
    renderer.SetSubsetIndex(index, subset);
}

// ---- drawing with the pass a script set up ----

void Renderer_CUSTOM_Render(Reference<Renderer> self, SInt32 material)
{
    const ScriptPassState& pass = GetScriptPassState();
    Shader* shader = pass.shader;
    // The channels are what the draw below needs, and the shader shows that a pass was set. If
    // either is missing, nothing is drawn and the matrices stay untouched.
    if (shader == nullptr || pass.channels == nullptr)
    {
        ErrorString("Render requires material.SetPass before!");
        return;
    }
    Renderer& renderer = self.GetReference();
    if (device == nullptr)
        return;
    // Both matrices are copied by value before the setup call replaces the transform, so the
    // originals are still there to put back after the draw.
    const Matrix4x4f view = device->GetViewMatrix();
    const Matrix4x4f world = device->GetWorldMatrix();
    GLSetupMatrixFromTransform(renderer.GetTransform());
    renderer.Render(material, *pass.channels);
    // Puts the script's own matrices back, so whatever it draws next is not placed by this
    // renderer's transform.
    device->SetViewMatrix(view.GetPtr());
    device->SetWorldMatrix(world.GetPtr());
}
