// libFuzzer target for loading meshes, plain and compressed (packed positions, texture coordinates,
// normals, tangents, skin and indices): the input is a serialized file, and every mesh in it is read,
// checked and woken as the player loads one, then used as the player uses it: its vertex data is
// interleaved as the device's vertex buffer does on upload, its triangles and strips are read, its
// skin is converted, its normals and bounds are recomputed, it is stripified, and it is cloned (the
// clone stream packs a compressed mesh again and unpacks the copy). A mesh that loads must keep the
// mesh's invariants (Runtime/Filters/Mesh/LodMesh.h) through all of it; no input may crash, read out of
// bounds, leak or hit undefined behaviour.
#include "fuzz/SerializedFileInput.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshRegistration.h"
#include "Runtime/GfxDevice/VertexData.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr UInt32 kAllChannels = VERTEX_FORMAT_VERTEX | VERTEX_FORMAT_NORMAL | VERTEX_FORMAT_COLOR |
                                VERTEX_FORMAT_TEXCOORD0 | VERTEX_FORMAT_TEXCOORD1 | VERTEX_FORMAT_TANGENT;

void RequireConsistent(const Mesh& mesh)
{
    if (!mesh.FindInconsistency().empty())
        std::abort();
}

// The device's upload: every channel the mesh has but tangents, interleaved into one block.
void InterleaveAsUploaded(Mesh& mesh)
{
    VertexBufferData data;
    UInt32 unavailable = 0;
    mesh.GetVertexBufferData(data, kAllChannels, kAllChannels, unavailable);
    data.channel[kShaderChannelTangent] = nullptr;
    data.channelStrides[kShaderChannelTangent] = 0;
    const size_t size = CalculateVertexBufferSize(data);
    if (size == 0)
        return;
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    CopyVertexDataIntoStridedBuffer(data, block.get());
}

void UseMesh(Object& object)
{
    Mesh& mesh = static_cast<Mesh&>(object);
    RequireConsistent(mesh);
    InterleaveAsUploaded(mesh);

    std::vector<UInt32> indices;
    mesh.GetTriangles(indices);
    for (unsigned subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
    {
        mesh.GetTriangles(indices, subMesh);
        mesh.GetStrips(indices, subMesh);
    }
    UInt32 triangle[3];
    mesh.ExtractTriangle(0, triangle);
    for (int bonesPerVertex : {1, 2, 4})
        mesh.GetSkinInfluence(bonesPerVertex);

    mesh.RebuildCollisionTriangles();
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    mesh.Optimize();
    RequireConsistent(mesh);

    std::vector<UInt8> stream;
    WriteObjectToVector(mesh, stream);
    Mesh* copy = static_cast<Mesh*>(Object::Produce(ClassID(Mesh)));
    copy->Reset();
    ReadObjectFromVector(*copy, stream);
    copy->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    RequireConsistent(*copy);
    InterleaveAsUploaded(*copy);
    DestroySingleObject(copy);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartSerializedFileInputOnce(&RegisterMeshClasses);
    ForEachLoadedObject(data, size, ClassID(Mesh), &UseMesh);
    return 0;
}
