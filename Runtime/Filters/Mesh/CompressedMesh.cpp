/*
 * Packs a mesh's geometry into quantised vectors and unpacks it again. Compress reads the mesh's
 * arrays one after another into the matching packed members; Decompress first checks the record's
 * counts against each other and then overwrites the mesh, so a refused record leaves the mesh as
 * it was. Unit vectors are kept as x, y and a sign, and skin weights as whole 31sts whose running
 * sum marks where each vertex ends. WalkWeights reads that weight stream and must stay in step
 * with the loop in Compress that writes it.
 */
#include "Runtime/Filters/Mesh/CompressedMesh.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
struct BitSizes
{
    // BitSizesForLevel fills these by position in a braced list, so their order matters.
    int positions = 0, textureCoordinates = 0, normals = 0, tangents = 0;
};

BitSizes BitSizesForLevel(int level)
{
    BitSizes bits;
    if (level >= 1 && level <= 3)
        bits = {20, 16, 8, 8};
    return bits;
}

// Truncates instead of rounding, so weights that sum to 1 do not pass 31 together: 0.5 gives 15
// (from 15.5), and Compress hands out what is missing.
UInt32 WeightIn31sts(float weight)
{
    if (!(weight > 0.0f)) // also NaN
        return 0;
    return static_cast<UInt32>(std::min(weight, 1.0f) * 31.0f);
}

// (x, y) with the sign of z: the unit vector whose z the pair leaves out.
Vector3f DecodeUnitXY(float x, float y, bool positiveZ)
{
    // Takes the vector to have unit length: (0.6, 0) leaves zz = 0.64 and so z = 0.8. Quantised x
    // and y can overshoot the unit circle, as (0.8, 0.7) does with zz = -0.13; z is then 0 and the
    // pair itself is normalized.
    Vector3f v(x, y, 0.0f);
    const float zz = 1.0f - x * x - y * y;
    if (zz >= 0.0f)
        v.z = std::sqrt(zz);
    else
        v = Normalize(v);
    if (!positiveZ)
        v.z = -v.z;
    return v;
}

// Walks the quantised weights as Decompress does; with `skin` null only counts. False when the weights
// run past `vertexCount` vertices, need more bone indices than there are, or end inside a vertex.
bool WalkWeights(const std::vector<UInt32>& weights, const std::vector<UInt32>& bones, size_t vertexCount,
                 BoneInfluence* skin)
{
    // `slot` is the weight's place within the current vertex and `sum` the 31sts it has used so
    // far; both restart with each vertex.
    size_t vertex = 0, bone = 0;
    int slot = 0;
    UInt32 sum = 0;
    for (UInt32 q : weights)
    {
        if (vertex >= vertexCount || bone >= bones.size())
            return false;
        if (skin)
        {
            skin[vertex].weight[slot] = static_cast<float>(q / 31.0);
            skin[vertex].boneIndex[slot] = static_cast<SInt32>(bones[bone]);
        }
        ++bone;
        sum += q;
        // A full sum closes the vertex before its fourth weight: 15, 16 is a whole two-bone
        // vertex. The test is not for exactly 31 because weights that add up to more than 1 can
        // pass it.
        if (sum > 30)
        {
            for (int rest = slot + 1; skin && rest < 4; ++rest)
            {
                skin[vertex].weight[rest] = 0.0f;
                skin[vertex].boneIndex[rest] = 0;
            }
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else if (slot == 2)
        {
            // Three written: the fourth weight is what is left of 31.
            if (bone >= bones.size())
                return false;
            // The fourth weight is not in the stream, but its bone is: 12, 9, 6 with four bones
            // gives the last one 4/31.
            if (skin)
            {
                skin[vertex].weight[3] = static_cast<float>((31 - sum) / 31.0);
                skin[vertex].boneIndex[3] = static_cast<SInt32>(bones[bone]);
            }
            ++bone;
            ++vertex;
            slot = 0;
            sum = 0;
        }
        else
            ++slot;
    }
    // A stream that stops inside a vertex leaves `slot` above 0; one that is too short leaves
    // `vertex` below the count.
    return vertex == vertexCount && slot == 0;
}

template <class Vector> std::vector<UInt32> UnpackAll(const Vector& packed)
{
    // Sizes the result from the item count alone, so Decompress calls this after the vectors have
    // passed IsWellFormed.
    std::vector<UInt32> values(packed.m_NumItems);
    packed.UnpackInts(values.data());
    return values;
}
} // namespace

void CompressedMesh::Compress(Mesh& mesh, int level)
{
    const BitSizes bits = BitSizesForLevel(level);
    const Mesh::Vertices& vertices = mesh.GetVertices();
    const int n = static_cast<int>(vertices.size());
    // Reads the positions as one run of floats, three per vertex; the null avoids indexing an
    // empty array.
    m_Vertices.PackFloats(n ? &vertices[0].x : nullptr, 3 * n, bits.positions, false);

    const Mesh::IndexBuffer& indexBuffer = mesh.GetIndexBuffer();
    if (mesh.GetUse16BitIndices())
    {
        // The index buffer holds bytes, so the indices are copied into an array of their real type
        // before packing.
        std::vector<UInt16> indices(indexBuffer.size() / 2);
        if (!indices.empty())
            std::memcpy(indices.data(), indexBuffer.data(), indices.size() * 2);
        m_Triangles.PackInts(indices.data(), static_cast<int>(indices.size()));
    }
    else
    {
        std::vector<UInt32> indices(indexBuffer.size() / 4);
        if (!indices.empty())
            std::memcpy(indices.data(), indexBuffer.data(), indices.size() * 4);
        m_Triangles.PackInts(indices.data(), static_cast<int>(indices.size()));
    }

    const Mesh::UVs& uv = mesh.GetUV();
    const Mesh::UVs& uv1 = mesh.GetUV1();
    if (!uv.empty())
    {
        // All of the first set goes in before the second, which Decompress therefore finds 2n
        // floats in.
        std::vector<float> values;
        values.reserve(4 * static_cast<size_t>(n));
        for (const Vector2f& t : uv)
            values.insert(values.end(), {t.x, t.y});
        for (const Vector2f& t : uv1)
            values.insert(values.end(), {t.x, t.y});
        m_UV.PackFloats(values.data(), static_cast<int>(values.size()), bits.textureCoordinates, true);
    }
    else if (!uv1.empty())
        ErrorString(
            "Mesh compression doesn't work on Meshes wich only have a UV1 channel but no UV0 channel. "
            "UVs will be dropped.");

    const Mesh::Vertices& normals = mesh.GetNormals();
    if (!normals.empty())
    {
        // The size of z is dropped and rebuilt from x and y, so a normal that is not of unit
        // length does not come back as it was.
        std::vector<float> values;
        std::vector<UInt32> signs;
        for (const Vector3f& v : normals)
        {
            values.insert(values.end(), {v.x, v.y});
            signs.push_back(v.z > 0 ? 1 : 0);
        }
        m_Normals.PackFloats(values.data(), static_cast<int>(values.size()), bits.normals, false);
        m_NormalSigns.PackInts(signs.data(), static_cast<int>(signs.size()));
    }

    const Mesh::Tangents& tangents = mesh.GetTangents();
    if (!tangents.empty())
    {
        std::vector<float> values;
        // Two signs per tangent, z then w. Of w nothing but the sign survives: it decodes to 1 or
        // -1, and 0 becomes -1.
        std::vector<UInt32> signs;
        for (const Vector4f& t : tangents)
        {
            values.insert(values.end(), {t.x, t.y});
            signs.insert(signs.end(), {t.z > 0 ? 1u : 0u, t.w > 0 ? 1u : 0u});
        }
        m_Tangents.PackFloats(values.data(), static_cast<int>(values.size()), bits.tangents, false);
        m_TangentSigns.PackInts(signs.data(), static_cast<int>(signs.size()));
    }

    const Mesh::Skin& skin = mesh.GetSkin();
    if (!skin.empty())
    {
        std::vector<UInt32> weights, bones;
        for (const BoneInfluence& influence : skin)
        {
            // Index of the last weight that is not 0, so trailing zeros are not written. An
            // influence of all zeros still writes its first weight.
            int last = 0;
            for (int k = 3; k > 0; --k)
                if (influence.weight[k] != 0)
                {
                    last = k;
                    break;
                }
            UInt32 sum = 0;
            int written = 0;
            // Stops as soon as the sum reaches 31, since the reader ends the vertex there and
            // would take a further weight for the next vertex's.
            for (int k = 0; k < 3 && k <= last && sum < 31; ++k)
            {
                const UInt32 q = WeightIn31sts(influence.weight[k]);
                weights.push_back(q);
                bones.push_back(static_cast<UInt32>(influence.boneIndex[k]));
                sum += q;
                ++written;
            }
            // After three weights that leave something over, the reader expects a fourth bone and
            // works out its weight itself.
            if (written == 3)
            {
                if (sum < 31)
                    bones.push_back(static_cast<UInt32>(influence.boneIndex[3]));
            }
            else if (sum <= 30)
                weights.back() += 31 - sum;
        }
        m_Weights.PackInts(weights.data(), static_cast<int>(weights.size()));
        m_BoneIndices.PackInts(bones.data(), static_cast<int>(bones.size()));
    }
}

bool CompressedMesh::Decompress(Mesh& mesh, std::string& error) const
{
    const PackedFloatVector* floats[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    const PackedIntVector* ints[] = {&m_NormalSigns, &m_TangentSigns, &m_Weights, &m_BoneIndices,
                                     &m_Triangles};
    for (const PackedFloatVector* vector : floats)
        if (!vector->IsWellFormed())
            error = "a packed float vector is malformed";
    for (const PackedIntVector* vector : ints)
        if (!vector->IsWellFormed())
            error = "a packed integer vector is malformed";
    // `error` doubles as the result of the checks, so the caller must pass it in empty; text
    // already in it counts as a failure.
    if (!error.empty())
        return false;

    // Every other count is measured against n: 300 position items mean 100 vertices, which allow
    // 0, 200 or 400 texture coordinate items.
    const size_t n = m_Vertices.m_NumItems / 3;
    const size_t uvItems = m_UV.m_NumItems;
    if (m_Vertices.m_NumItems % 3 != 0)
        error = "the position count is not a multiple of 3";
    else if (uvItems != 0 && uvItems != 2 * n && uvItems != 4 * n)
        error = "the texture coordinates do not match the vertex count";
    else if (m_BindPoses.m_NumItems % 16 != 0)
        error = "the bind poses are not whole matrices";
    else if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        error = "the normals do not match the vertex count";
    else if (m_Tangents.m_NumItems != 0 &&
             (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        error = "the tangents do not match the vertex count";
    std::vector<UInt32> weights, bones;
    if (error.empty() && m_Weights.m_NumItems != 0)
    {
        weights = UnpackAll(m_Weights);
        bones = UnpackAll(m_BoneIndices);
        // A dry run with no output, made while the mesh is still untouched. It proves the stream
        // fits n vertices, so the writing pass at the end can ignore the result.
        if (!WalkWeights(weights, bones, n, nullptr))
            error = "the skin weights do not match the vertex count or their bone indices";
    }
    if (!error.empty())
        return false;

    // The mesh's index width must already be set, as it decides the element size here. Index
    // values are not compared with n; Mesh::FindInconsistency does that per sub-mesh.
    const size_t indexSize = static_cast<size_t>(mesh.GetIndexSize());
    Mesh::IndexBuffer& indexBuffer = mesh.GetIndexBuffer();
    indexBuffer.assign(m_Triangles.m_NumItems * indexSize, 0);
    if (m_Triangles.m_NumItems != 0)
    {
        if (indexSize == 2)
        {
            std::vector<UInt16> indices(m_Triangles.m_NumItems);
            m_Triangles.UnpackInts(indices.data());
            std::memcpy(indexBuffer.data(), indices.data(), indexBuffer.size());
        }
        else
        {
            std::vector<UInt32> indices = UnpackAll(m_Triangles);
            std::memcpy(indexBuffer.data(), indices.data(), indexBuffer.size());
        }
    }

    Mesh::Vertices& vertices = mesh.GetVertices();
    vertices.resize(n);
    if (n != 0)
        m_Vertices.UnpackFloats(&vertices[0].x, 0, static_cast<int>(3 * n));

    Mesh::UVs& uv = mesh.GetUV();
    Mesh::UVs& uv1 = mesh.GetUV1();
    uv.clear();
    uv1.clear();
    if (uvItems != 0 && n != 0)
    {
        uv.resize(n);
        m_UV.UnpackFloats(&uv[0].x, 0, static_cast<int>(2 * n));
        if (uvItems == 4 * n)
        {
            uv1.resize(n);
            m_UV.UnpackFloats(&uv1[0].x, static_cast<int>(2 * n), static_cast<int>(2 * n));
        }
    }

    // Replaced when the record has them; otherwise the mesh keeps the bind poses it has.
    if (m_BindPoses.m_NumItems != 0)
    {
        Mesh::BindPoses& poses = mesh.GetBindposes();
        poses.resize(m_BindPoses.m_NumItems / 16);
        m_BindPoses.UnpackFloats(poses[0].m_Data, 0);
    }

    Mesh::Vertices& normals = mesh.GetNormals();
    // Cleared even when none are stored, so that no normals of the old vertex count remain.
    normals.clear();
    if (m_Normals.m_NumItems != 0 && n != 0)
    {
        std::vector<float> pairs(2 * n);
        m_Normals.UnpackFloats(pairs.data(), 0);
        const std::vector<UInt32> signs = UnpackAll(m_NormalSigns);
        normals.resize(n);
        for (size_t i = 0; i < n; ++i)
            normals[i] = DecodeUnitXY(pairs[2 * i], pairs[2 * i + 1], signs[i] != 0);
    }

    Mesh::Tangents& tangents = mesh.GetTangents();
    tangents.clear();
    if (m_Tangents.m_NumItems != 0 && n != 0)
    {
        std::vector<float> pairs(2 * n);
        m_Tangents.UnpackFloats(pairs.data(), 0);
        const std::vector<UInt32> signs = UnpackAll(m_TangentSigns);
        tangents.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            const Vector3f direction = DecodeUnitXY(pairs[2 * i], pairs[2 * i + 1], signs[2 * i] != 0);
            tangents[i] = Vector4f(direction, signs[2 * i + 1] != 0 ? 1.0f : -1.0f);
        }
    }

    Mesh::Skin& skin = mesh.GetSkin();
    skin.clear();
    if (!weights.empty())
    {
        skin.assign(n, BoneInfluence());
        WalkWeights(weights, bones, n, skin.data());
    }
    // The cached one-bone and two-bone forms belong to the previous skin.
    mesh.ClearSkinCache();
    return true;
}
