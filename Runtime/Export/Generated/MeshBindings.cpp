// Native bodies of the QueltEngine.Mesh internal calls (table: Mesh.bindings). Channel getters copy
// into new managed arrays (empty for an empty channel), setters copy the managed array into the mesh,
// whose own checks log and refuse bad input; only null vertices and tangents raise.
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshCombiner.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

#include <vector>

namespace
{
// Moves mesh data between managed arrays and the native mesh. Getters hand a native channel to
// ChannelArray or IntArray, which build the managed array; setters pass the mesh a pointer from
// ArrayData with an element count. Index writes meet in SetTrianglesFromArray, where flags tell
// lists from strips and say whether collision data is rebuilt. Combining instead reads managed
// structs field by field, at offsets looked up at run time. Internal_Create has to bind a native
// mesh to the managed object before the other calls can resolve it.
template <class T> const T* ArrayData(MonoArray* array)
{
    return array && mono_array_length(array) > 0
               ? reinterpret_cast<const T*>(mono_array_addr_with_size(array, sizeof(T), 0))
               : nullptr;
}

// The element class is the script manager's kept one: a lookup by name on every call was a fifth of
// a script combining meshes.
template <class Array>
MonoArray* ChannelArray(Reference<Mesh> self, const Array& channel, MonoClass* CommonMonoClasses::*element,
                        const char* className)
{
    // An empty channel passes null and size 0, so the script gets an array of length 0 and not a
    // null reference.
    return CreateStructArray(channel.empty() ? nullptr : channel.data(), static_cast<int>(channel.size()),
                             GetEngineValueClass(element, className, self.GetScriptingObject()));
}

MonoArray* IntArray(const std::vector<UInt32>& values)
{
    return CreateStructArray(values.empty() ? nullptr : values.data(), static_cast<int>(values.size()),
                             mono_get_int32_class());
}

// `mode` is a set of SetTrianglesComplex flags (strip 2, collision rebuild 4), 32-bit source.
void SetTrianglesFromArray(Mesh& mesh, MonoArray* triangles, int subMesh, int mode)
{
    // A null or empty array arrives as a null pointer with count 0. The cast turns a negative
    // sub-mesh index into a huge one (-1 becomes 4294967295), so a single upper-bound test in the
    // mesh can catch it.
    mesh.SetTrianglesComplex(ArrayData<SInt32>(triangles),
                             static_cast<unsigned>(mono_array_length_safe(triangles)),
                             static_cast<unsigned>(subMesh), mode);
}

// Where a managed value type keeps a field, from the start of its data.
int FieldOffset(MonoClass* klass, const char* name)
{
    // Mono counts a field's offset from the start of the boxed object, header included, while
    // array elements are stored without a header. With a 16-byte header, a field reported at 24
    // lies 8 bytes into the element. -1 means there is no such field.
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field ? static_cast<int>(mono_field_get_offset(field)) - static_cast<int>(sizeof(MonoObject)) : -1;
}
} // namespace

void Mesh_CUSTOM_Internal_Create(Reference<Mesh> self)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    if (mesh == nullptr)
        return;
    // The order matters: the mesh gets its default state first, then is tied to the managed
    // object, and is woken only once both are in place.
    mesh->Reset();
    SetWrappedPtr(self.GetScriptingObject(), mesh);
    mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

void Mesh_SetSubMeshCount(Reference<Mesh> self, SInt32 value)
{
    Mesh& mesh = self.GetReference();
    // Taken as unsigned, a negative count would ask for billions of sub-meshes.
    if (value < 0)
    {
        // This logs instead of raising, so the script carries on and the mesh keeps its current
        // count.
        ErrorString("Mesh.subMeshCount can not be negative.");
        return;
    }
    mesh.SetSubMeshCount(static_cast<unsigned>(value));
}

MonoArray* Mesh_Get_Custom_PropVertices(Reference<Mesh> self)
{
    return ChannelArray(self, self.GetReference().GetVertices(), &CommonMonoClasses::vector3, "Vector3");
}

void Mesh_Set_Custom_PropVertices(Reference<Mesh> self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullExceptionObject(nullptr); // an empty message
    // The plain length call relies on the null check above. An empty array passes that check and
    // reaches the mesh as null with count 0.
    self.GetReference().SetVertices(ArrayData<Vector3f>(value),
                                    static_cast<unsigned>(mono_array_length(value)));
}

MonoArray* Mesh_Get_Custom_PropNormals(Reference<Mesh> self)
{
    return ChannelArray(self, self.GetReference().GetNormals(), &CommonMonoClasses::vector3, "Vector3");
}

void Mesh_Set_Custom_PropNormals(Reference<Mesh> self, MonoArray* value)
{
    // Unlike vertices, null does not raise here: it reaches the mesh just as an empty array does.
    self.GetReference().SetNormals(ArrayData<Vector3f>(value), mono_array_length_safe(value));
}

MonoArray* Mesh_Get_Custom_PropTangents(Reference<Mesh> self)
{
    return ChannelArray(self, self.GetReference().GetTangents(), &CommonMonoClasses::vector4, "Vector4");
}

void Mesh_Set_Custom_PropTangents(Reference<Mesh> self, MonoArray* value)
{
    if (value == nullptr)
        RaiseNullExceptionObject(nullptr); // an empty message
    // The data is viewed as floats, but the count is in whole tangents: an array of 3 passes count
    // 3 for 12 floats.
    self.GetReference().SetTangents(ArrayData<float>(value), mono_array_length_safe(value));
}

MonoArray* Mesh_Get_Custom_PropUv(Reference<Mesh> self)
{
    return ChannelArray(self, self.GetReference().GetUV(), &CommonMonoClasses::vector2, "Vector2");
}

void Mesh_Set_Custom_PropUv(Reference<Mesh> self, MonoArray* value)
{
    self.GetReference().SetUV(ArrayData<Vector2f>(value), mono_array_length_safe(value));
}

MonoArray* Mesh_Get_Custom_PropUv2(Reference<Mesh> self)
{
    return ChannelArray(self, self.GetReference().GetUV1(), &CommonMonoClasses::vector2, "Vector2");
}

void Mesh_Set_Custom_PropUv2(Reference<Mesh> self, MonoArray* value)
{
    self.GetReference().SetUV1(ArrayData<Vector2f>(value), mono_array_length_safe(value));
}

MonoArray* Mesh_Get_Custom_PropColors(Reference<Mesh> self)
{
    const Mesh::Colors& stored = self.GetReference().GetColors();
    // ChannelArray would copy the stored elements as they are. Colours are first converted one by
    // one to ColorRGBAf, the same element type the setter reads, so that the bytes fit the managed
    // Color.
    const std::vector<ColorRGBAf> colors(stored.begin(), stored.end());
    return CreateStructArray(
        colors.empty() ? nullptr : colors.data(), static_cast<int>(colors.size()),
        GetEngineValueClass(&CommonMonoClasses::color, "Color", self.GetScriptingObject()));
}

void Mesh_Set_Custom_PropColors(Reference<Mesh> self, MonoArray* value)
{
    self.GetReference().SetColors(ArrayData<ColorRGBAf>(value), mono_array_length_safe(value));
}

MonoArray* Mesh_Get_Custom_PropBoneWeights(Reference<Mesh> self)
{
    return ChannelArray(self, self.GetReference().GetSkin(), &CommonMonoClasses::boneWeight, "BoneWeight");
}

void Mesh_Set_Custom_PropBoneWeights(Reference<Mesh> self, MonoArray* value)
{
    // The managed elements are reinterpreted, not converted, so BoneInfluence must keep the same
    // field order and size as the managed BoneWeight.
    self.GetReference().SetBoneWeights(ArrayData<BoneInfluence>(value), mono_array_length_safe(value));
}

MonoArray* Mesh_Get_Custom_PropBindposes(Reference<Mesh> self)
{
    return ChannelArray(self, self.GetReference().GetBindposes(), &CommonMonoClasses::matrix4x4, "Matrix4x4");
}

void Mesh_Set_Custom_PropBindposes(Reference<Mesh> self, MonoArray* value)
{
    self.GetReference().SetBindposes(ArrayData<Matrix4x4f>(value), mono_array_length_safe(value));
}

MonoArray* Mesh_Get_Custom_PropTriangles(Reference<Mesh> self)
{
    Mesh& mesh = self.GetReference();
    std::vector<UInt32> triangles;
    mesh.GetTriangles(triangles);
    return IntArray(triangles);
}

void Mesh_Set_Custom_PropTriangles(Reference<Mesh> self, MonoArray* value)
{
    Mesh& mesh = self.GetReference();
    // Reducing to one sub-mesh first makes index 0 valid and drops the others: a mesh with three
    // sub-meshes ends with one that holds the whole list. This happens even when the array is
    // null.
    mesh.SetSubMeshCount(1);
    SetTrianglesFromArray(mesh, value, 0, Mesh::kSetTrianglesRebuildCollision);
}

MonoArray* Mesh_CUSTOM_GetTriangles(Reference<Mesh> self, SInt32 submesh)
{
    Mesh& mesh = self.GetReference();
    std::vector<UInt32> triangles;
    mesh.GetTriangles(triangles, static_cast<unsigned>(submesh));
    return IntArray(triangles);
}

MonoArray* Mesh_CUSTOM_GetTriangleStrip(Reference<Mesh> self, SInt32 submesh)
{
    Mesh& mesh = self.GetReference();
    std::vector<UInt32> strip;
    mesh.GetStrips(strip, static_cast<unsigned>(submesh));
    return IntArray(strip);
}

void Mesh_CUSTOM_SetTriangles(Reference<Mesh> self, MonoArray* triangles, SInt32 submesh)
{
    SetTrianglesFromArray(self.GetReference(), triangles, submesh, Mesh::kSetTrianglesRebuildCollision);
}

void Mesh_CUSTOM_SetTriangleStrip(Reference<Mesh> self, MonoArray* triangles, SInt32 submesh)
{
    // The two flags combine to 6 (2 for strip, 4 for collision rebuild); without the strip flag
    // the same indices would be read as separate triangles.
    SetTrianglesFromArray(self.GetReference(), triangles, submesh,
                          Mesh::kSetTrianglesStrip | Mesh::kSetTrianglesRebuildCollision);
}

void Mesh_CUSTOM_SetTrianglesDontRebuildCollisionTriangles(Reference<Mesh> self, MonoArray* triangles,
                                                           MonoBoolean strip, SInt32 submesh)
{
    // Leaving out the rebuild flag is the only difference from the two setters above: the mode is
    // 2 for a strip and 0 for a list.
    SetTrianglesFromArray(self.GetReference(), triangles, submesh, strip ? Mesh::kSetTrianglesStrip : 0);
}

// The target and the element layout are checked before the inputs are copied: a raise would lose them.
void Mesh_CUSTOM_CombineMeshes(Reference<Mesh> self, MonoArray* combine, MonoBoolean mergeSubMeshes,
                               MonoBoolean useMatrices)
{
    Mesh& target = self.GetReference();
    const size_t count = static_cast<size_t>(mono_array_length_safe(combine));
    // For a null or empty array these starting values stay as they are, and nothing reads them
    // because the copy loop does not run.
    int size = 0, meshOffset = -1, subMeshOffset = -1, transformOffset = -1;
    if (count > 0)
    {
        MonoClass* element =
            mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(combine)));
        // The stride comes from the managed array class, so padding in the struct is counted. At a
        // stride of 80, element 2 starts 160 bytes after element 0.
        size = mono_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(combine)));
        meshOffset = FieldOffset(element, "m_Mesh");
        subMeshOffset = FieldOffset(element, "m_SubMeshIndex");
        transformOffset = FieldOffset(element, "m_Transform");
        if (meshOffset < 0 || subMeshOffset < 0 || transformOffset < 0)
            RaiseMonoException("CombineInstance does not have the engine's layout");
    }
    std::vector<CombineInstance> inputs(count);
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const char* data = mono_array_addr_with_size(combine, size, i);
        MonoObject* wrapper = nullptr;
        // The fields are copied as bytes because their places are known only at run time, so no
        // native struct can be laid over the element.
        std::memcpy(&wrapper, data + meshOffset, sizeof(wrapper));
        Object* mesh = MonoObjectToObject(wrapper);
        // An entry whose object is missing or is not a mesh stays in the list with a null mesh, so
        // the inputs keep the positions of the script's array.
        inputs[i].mesh = mesh && mesh->IsDerivedFrom(ClassID(Mesh)) ? static_cast<Mesh*>(mesh) : nullptr;
        std::memcpy(&inputs[i].subMeshIndex, data + subMeshOffset, sizeof(SInt32));
        std::memcpy(inputs[i].transform.m_Data, data + transformOffset, sizeof(inputs[i].transform.m_Data));
    }
    // An empty input list is still passed on, so what becomes of the target then is decided by
    // CombineMeshes and not here.
    CombineMeshes(inputs, target, mergeSubMeshes != 0, useMatrices != 0);
}
