// Native bodies of the QueltEngine.Graphics mesh and blit internal calls (table: Graphics.bindings).
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DrawUtil.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderTexture.h"
#include "Runtime/Export/Generated/MaterialBindings.h"
#include "Runtime/Export/Generated/MaterialPropertyBlockBindings.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <vector>

// Draws meshes and blits for scripts, either queued or at once. The two queued calls each take a
// record, turn its pose into a matrix and meet in one template, which builds an intermediate
// renderer and hands it on with the camera. The immediate calls need a pass that
// Material_CUSTOM_SetPass recorded earlier, and log and return without one. The blits need a
// material and pass their textures on even when null. The fields of both records must keep their
// order and sizes, because the managed caller fills them by layout.
struct MonoInternal_DrawMeshMatrixArguments
{
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    SInt32 layer;
    SInt32 submeshIndex;
    Matrix4x4f matrix;
};

struct MonoInternal_DrawMeshTRArguments
{
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    SInt32 layer;
    SInt32 submeshIndex;
    Quaternionf rotation;
    Vector3f position;
};

#include "Runtime/Export/Generated/InternalCallDeclarations.h"

namespace
{
// The object of the wrapper when it is of the class; none for null, destroyed or another class.
template <class T> T* ResolveAs(MonoObject* wrapper, int classID)
{
    // The cast does no checking of its own, so classID has to name T or a class derived from it.
    // The null test comes first because IsDerivedFrom is called on the object.
    Object* object = MonoObjectToObject(wrapper);
    return object != nullptr && object->IsDerivedFrom(classID) ? static_cast<T*>(object) : nullptr;
}

// A template because the two records share the names of all fields but the pose, so a field
// renamed in one must be renamed in the other. A missing camera, mesh or material raises nothing
// here and travels on as a null pointer.
template <class Arguments>
void QueueMesh(const Arguments& arguments, const Matrix4x4f& matrix, bool castShadows, bool receiveShadows)
{
    Camera* camera = ResolveAs<Camera>(arguments.camera, ClassID(Camera));
    Mesh* mesh = ResolveAs<Mesh>(arguments.mesh, ClassID(Mesh));
    Quelt::Material* material = ResolveAs<Quelt::Material>(arguments.material, ClassID(Material));
    auto* renderer = new IntermediateRenderer(matrix, mesh, material, arguments.layer, castShadows,
                                              receiveShadows, arguments.submeshIndex);
    // The draw keeps the values the block holds now.
    if (MonoMaterialPropertyBlock* block = GetNativePropertyBlock(arguments.properties))
        renderer->SetPropertyBlock(block->properties);
    // The property block is set before this call, so the renderer is complete when it is queued.
    // Nothing here deletes it or keeps the pointer afterwards.
    AddIntermediateRenderer(renderer, camera);
}

// The pass the script set up; null (logged) before any.
const Vorlex::ChannelAssigns* ScriptPassChannels()
{
    const ScriptPassState& pass = GetScriptPassState();
    Shader* shader = pass.shader;
    // Both are needed: a SetPass whose material returned no channels still stores its shader. The
    // shader serves only for this test, the caller gets the channels alone.
    if (shader == nullptr || pass.channels == nullptr)
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return nullptr;
    }
    return pass.channels;
}
} // namespace

void Graphics_CUSTOM_Internal_DrawMeshTR(MonoInternal_DrawMeshTRArguments& arguments, MonoBoolean castShadows,
                                         MonoBoolean receiveShadows)
{
    // The record has no scale, so the matrix is built from position and rotation alone. A scaled
    // mesh has to come through the matrix form.
    Matrix4x4f matrix;
    matrix.SetTR(arguments.position, arguments.rotation);
    QueueMesh(arguments, matrix, castShadows, receiveShadows);
}

void Graphics_CUSTOM_Internal_DrawMeshMatrix(MonoInternal_DrawMeshMatrixArguments& arguments,
                                             MonoBoolean castShadows, MonoBoolean receiveShadows)
{
    QueueMesh(arguments, arguments.matrix, castShadows, receiveShadows);
}

void Graphics_CUSTOM_Internal_DrawMeshNow1(Reference<Mesh> mesh, Vector3f& position, Quaternionf& rotation,
                                           SInt32 materialIndex)
{
    // The pass is checked before the mesh is resolved, so with no pass set a missing mesh does not
    // raise: the error is logged and the call ends.
    const Vorlex::ChannelAssigns* channels = ScriptPassChannels();
    if (channels == nullptr)
        return;
    DrawUtil::DrawMesh(*channels, mesh.GetReference(), position, rotation, materialIndex);
}

void Graphics_CUSTOM_Internal_DrawMeshNow2(Reference<Mesh> mesh, Matrix4x4f& matrix, SInt32 materialIndex)
{
    const Vorlex::ChannelAssigns* channels = ScriptPassChannels();
    if (channels == nullptr)
        return;
    DrawUtil::DrawMesh(*channels, mesh.GetReference(), matrix, materialIndex);
}

void Graphics_CUSTOM_Internal_BlitMaterial(Reference<Texture> source, Reference<RenderTexture> dest,
                                           Reference<Quelt::Material> mat, SInt32 pass)
{
    // GetPtr answers null instead of raising, which lets a missing material be logged. Source and
    // destination are resolved the same way but are not tested, so the filter may receive null for
    // either.
    Quelt::Material* material = mat.GetPtr();
    if (material == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(source.GetPtr(), dest.GetPtr(), material, pass);
}

void Graphics_CUSTOM_Internal_BlitMultiTap(Reference<Texture> source, Reference<RenderTexture> dest,
                                           Reference<Quelt::Material> mat, MonoArray* offsets)
{
    Quelt::Material* material = mat.GetPtr();
    if (material == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    const int count = offsets != nullptr ? static_cast<int>(mono_array_length(offsets)) : 0;
    // The offsets are copied into native memory, so the filter gets no pointer into the managed
    // array. A null array gives a count of 0 and an empty vector, and the blit is still called.
    std::vector<Vector2f> taps(count);
    for (int i = 0; i < count; ++i)
        taps[i] = mono_array_get(offsets, Vector2f, i);
    ImageFilters::BlitMultiTap(source.GetPtr(), dest.GetPtr(), material, count, taps.data());
}

// Each element resolved without raising (none for null, destroyed or not a light), in array order; a
// null array is an empty list. The list form numbers only the lights and sets the halved ambient.
void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights)
{
    const int count = mono_array_length_safe(lights);
    std::vector<Light*> resolved(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i)
        resolved[static_cast<size_t>(i)] =
            static_cast<Light*>(ResolveWrapper(mono_array_get(lights, MonoObject*, i), ClassID(Light)));
    // Empty slots are passed on, not removed: an array of light, null, light arrives as three
    // entries with the middle one null.
    SetupVertexLights(resolved);
}
