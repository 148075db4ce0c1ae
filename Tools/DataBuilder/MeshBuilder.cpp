// Meshes from descriptions: primitive shapes, authored channels, and the consistency check of every
// mesh the builder writes (AssetBuilders.h).
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Tools/DataBuilder/AssetBuilders.h"
#include "Tools/DataBuilder/BuilderClassRegistry.h"
#include "Tools/DataBuilder/PrimitiveMeshes.h"

#include <string>
#include <vector>

// Declared here so that RegisterAssetBuilderFields below can call it.
void RegisterTextureBuilderFields();

namespace
{
// The stored arrays of a mesh, which the other two forms replace.
const char* const kStoredFields[] = {"m_IndexBuffer", "m_SubMeshes",          "m_Vertices",
                                     "m_Skin",        "m_BindPose",           "m_UV",
                                     "m_UV1",         "m_Tangents",           "m_Normals",
                                     "m_Colors",      "m_CollisionTriangles", "m_CollisionVertexCount",
                                     "m_LocalAABB"};
// Any one of these selects the authored form in FillMesh, even without "vertices", which is then
// reported as missing.
const char* const kAuthoredFields[] = {"vertices",  "normals",   "uv",          "uv2",      "colors",
                                       "triangles", "subMeshes", "boneWeights", "bindposes"};

// One sub-mesh as described, before its indices are checked against the vertex count.
struct AuthoredSubMesh
{
    // A triangle list with three indices per triangle, or one strip when `strip` is set.
    std::vector<UInt32> indices;
    bool strip = false;
};

// The authored form held apart from the Mesh, so that CheckAuthored can refuse it before
// StoreAuthored clears and refills the target.
struct AuthoredMesh
{
    // Every per-vertex channel is either empty or as long as `vertices`, matched by position;
    // CheckAuthored enforces this.
    std::vector<Vector3f> vertices, normals;
    std::vector<Vector2f> uv, uv2;
    std::vector<ColorRGBAf> colors;
    std::vector<AuthoredSubMesh> subMeshes;
    std::vector<BoneInfluence> boneWeights;
    std::vector<Matrix4x4f> bindposes;
};

// Entering the field also marks it as known, so a field only tested here is not reported later by
// Finish. Use it on object nodes only, as FillMesh does: on a positional array, EnterField would
// hand out the next value and the test would use it up.
bool Given(JSONRead& transfer, const char* field)
{
    if (!transfer.EnterField(field))
        return false;
    transfer.LeaveField();
    return true;
}

// A field that is absent leaves `value` untouched, so the caller's default stands.
template <class T> void ReadField(JSONRead& transfer, const char* field, T& value)
{
    if (transfer.EnterField(field))
    {
        transfer.ReadValue(value);
        transfer.LeaveField();
    }
}

// Visits each element of the array field as a composite (an object of fields), telling `fill` its
// index and the element count.
template <class Fill> void ForEachComposite(JSONRead& transfer, const char* field, Fill fill)
{
    if (!transfer.EnterField(field))
        return;
    size_t count = 0;
    if (transfer.BeginArray(count))
    {
        // Only EndComposite depends on BeginComposite having answered true. An element of the
        // wrong kind records its error and skips `fill`, yet LeaveElement and LeaveField must
        // still run to keep the frame stack balanced.
        for (size_t i = 0; i < count; ++i)
        {
            transfer.EnterElement(i);
            if (transfer.BeginComposite())
            {
                fill(i, count);
                // Reports the members of this element that `fill` did not ask for, such as a
                // misspelled name.
                transfer.EndComposite();
            }
            transfer.LeaveElement();
        }
    }
    transfer.LeaveField();
}

void ReadSubMeshes(JSONRead& transfer, std::vector<AuthoredSubMesh>& subMeshes)
{
    ForEachComposite(transfer, "subMeshes",
                     [&](size_t i, size_t count)
                     {
                         // The count is first known inside the callback; later calls resize to the
                         // same size and change nothing. Elements that were skipped keep a default
                         // entry, so position i still belongs to sub-mesh i.
                         subMeshes.resize(count);
                         const bool list = transfer.EnterField("triangles");
                         if (list)
                         {
                             transfer.ReadValue(subMeshes[i].indices);
                             transfer.LeaveField();
                         }
                         if (transfer.EnterField("strip"))
                         {
                             if (list)
                                 transfer.ReportError("a sub-mesh is either \"triangles\" or a \"strip\"");
                             // Reading an array clears the vector first, so when both forms are
                             // given the strip replaces the list; the error has been recorded by
                             // then.
                             transfer.ReadValue(subMeshes[i].indices);
                             subMeshes[i].strip = true;
                             transfer.LeaveField();
                         }
                     });
}

void ReadBoneWeights(JSONRead& transfer, std::vector<BoneInfluence>& weights)
{
    ForEachComposite(transfer, "boneWeights",
                     [&](size_t i, size_t count)
                     {
                         weights.resize(count);
                         // Weights and bones are read at any length first, so an overlong array
                         // can be reported at its own element's path. Only the first four values
                         // are copied. With weights [0.7, 0.3] and bones [2, 5], slots 0 and 1 are
                         // filled and slots 2 and 3 keep what resize gave them.
                         std::vector<float> w;
                         std::vector<SInt32> bones;
                         ReadField(transfer, "weights", w);
                         ReadField(transfer, "bones", bones);
                         if (w.size() > 4 || bones.size() > 4)
                             transfer.ReportError("a vertex has at most four weights and four bones");
                         for (size_t k = 0; k < 4 && k < w.size(); ++k)
                             weights[i].weight[k] = w[k];
                         for (size_t k = 0; k < 4 && k < bones.size(); ++k)
                             weights[i].boneIndex[k] = bones[k];
                     });
}

// The description's own checks, with its field names; the mesh's setters would refuse the same.
bool CheckAuthored(JSONRead& transfer, const AuthoredMesh& mesh)
{
    const size_t n = mesh.vertices.size();
    // Cleared on a problem without returning, so one run reports every kind of mismatch.
    bool good = true;
    if (n > Mesh::kMaxVertexCount)
    {
        transfer.ReportError("\"vertices\" holds " + std::to_string(n) + " positions; a mesh holds at most " +
                             std::to_string(Mesh::kMaxVertexCount));
        good = false;
    }
    const struct
    {
        const char* field;
        size_t size;
    } channels[] = {{"normals", mesh.normals.size()},
                    {"uv", mesh.uv.size()},
                    {"uv2", mesh.uv2.size()},
                    {"colors", mesh.colors.size()},
                    {"boneWeights", mesh.boneWeights.size()}};
    // Size 0 counts as not given. With 24 vertices, 24 or 0 normals pass and 23 are reported.
    for (const auto& channel : channels)
        if (channel.size != 0 && channel.size != n)
        {
            transfer.ReportError("\"" + std::string(channel.field) + "\" has " +
                                 std::to_string(channel.size) + " entries for " + std::to_string(n) +
                                 " vertices");
            good = false;
        }
    for (size_t i = 0; i < mesh.subMeshes.size(); ++i)
    {
        const AuthoredSubMesh& subMesh = mesh.subMeshes[i];
        const std::string which = "sub-mesh " + std::to_string(i);
        // A strip may have any length, as each index after the second adds a triangle. A list of 7
        // indices leaves 1 over and is reported.
        if (!subMesh.strip && subMesh.indices.size() % 3 != 0)
        {
            transfer.ReportError(which + " holds " + std::to_string(subMesh.indices.size()) +
                                 " triangle indices, not a multiple of 3");
            good = false;
        }
        // Valid indices run from 0 to n - 1. The break limits this to one message per sub-mesh,
        // however many indices are out of range.
        for (UInt32 index : subMesh.indices)
            if (index >= n)
            {
                transfer.ReportError(which + " uses vertex " + std::to_string(index) + " of " +
                                     std::to_string(n));
                good = false;
                break;
            }
    }
    return good;
}

void StoreAuthored(const AuthoredMesh& authored, Mesh& mesh)
{
    // Old contents go first, then positions, since the other channels and the indices are measured
    // against the vertex count.
    mesh.Clear();
    mesh.SetVertices(authored.vertices.data(), static_cast<unsigned>(authored.vertices.size()));
    mesh.SetNormals(authored.normals.data(), static_cast<int>(authored.normals.size()));
    mesh.SetUV(authored.uv.data(), static_cast<int>(authored.uv.size()));
    mesh.SetUV1(authored.uv2.data(), static_cast<int>(authored.uv2.size()));
    mesh.SetColors(authored.colors.data(), static_cast<int>(authored.colors.size()));
    // The sub-mesh count is set before the loop, which fills sub-meshes by index. Without any
    // described, the count stays as Clear left it.
    if (!authored.subMeshes.empty())
        mesh.SetSubMeshCount(static_cast<unsigned>(authored.subMeshes.size()));
    for (size_t i = 0; i < authored.subMeshes.size(); ++i)
    {
        const AuthoredSubMesh& subMesh = authored.subMeshes[i];
        mesh.SetTriangles(subMesh.indices.data(), static_cast<unsigned>(subMesh.indices.size()),
                          static_cast<unsigned>(i), subMesh.strip);
    }
    mesh.SetBoneWeights(authored.boneWeights.data(), static_cast<int>(authored.boneWeights.size()));
    mesh.SetBindposes(authored.bindposes.data(), static_cast<int>(authored.bindposes.size()));
}

// Fills a mesh in one of three forms: a named primitive, authored channels, or the stored arrays,
// for which only the final consistency check runs here.
void FillMesh(Object& object, JSONRead& transfer)
{
    // The cast holds because this function is registered for the Mesh class only.
    Mesh& mesh = static_cast<Mesh&>(object);
    bool authored = false;
    // Given stands before `|| authored` so that it runs for every field; the other way round,
    // short-circuiting would stop marking fields as known after the first hit.
    for (const char* field : kAuthoredFields)
        authored = Given(transfer, field) || authored;
    const bool primitive = Given(transfer, "primitive");
    if (authored || primitive)
    {
        for (const char* field : kStoredFields)
            if (Given(transfer, field))
                transfer.ReportError(
                    std::string("\"") + field +
                    "\" is a stored array: describe the mesh either by them or by its shape");
        if (authored && primitive)
            transfer.ReportError("a \"primitive\" takes no authored channels");
    }

    // If both forms are given, the primitive is still built, but the error recorded above remains.
    if (primitive)
    {
        std::string name;
        ReadField(transfer, "primitive", name);
        if (!BuildPrimitiveMesh(name, mesh))
            transfer.ReportError("unknown primitive \"" + name +
                                 "\" (Sphere, Capsule, Cylinder, Cube or Plane)");
    }
    else if (authored)
    {
        AuthoredMesh description;
        ReadField(transfer, "vertices", description.vertices);
        ReadField(transfer, "normals", description.normals);
        ReadField(transfer, "uv", description.uv);
        ReadField(transfer, "uv2", description.uv2);
        ReadField(transfer, "colors", description.colors);
        if (Given(transfer, "triangles"))
        {
            if (Given(transfer, "subMeshes"))
                transfer.ReportError("give \"triangles\" or \"subMeshes\", not both");
            // Top-level "triangles" is shorthand for a single sub-mesh holding a triangle list.
            description.subMeshes.resize(1);
            ReadField(transfer, "triangles", description.subMeshes[0].indices);
        }
        else
            ReadSubMeshes(transfer, description.subMeshes);
        ReadBoneWeights(transfer, description.boneWeights);
        ReadField(transfer, "bindposes", description.bindposes);
        // Tests for presence, not length: an empty "vertices" array goes on to CheckAuthored,
        // where any filled channel or any index is then reported.
        if (!Given(transfer, "vertices"))
            transfer.ReportError("an authored mesh gives its \"vertices\"");
        else if (CheckAuthored(transfer, description))
            StoreAuthored(description, mesh);
    }
    // Covers errors from the whole transfer so far, not just this function, so a mesh already
    // known to be bad gets no follow-on message.
    if (transfer.HasErrors())
        return;
    const std::string problem = mesh.FindInconsistency();
    if (!problem.empty())
        transfer.ReportError("the mesh cannot be written: " + problem);
}
} // namespace

// Ties FillMesh to the Mesh class, next to the texture and audio registrations.
void RegisterAssetBuilderFields()
{
    RegisterTextureBuilderFields();
    RegisterAudioBuilderFields();
    RegisterBuilderExtraFields(ClassID(Mesh), &FillMesh);
}
