// CPU skinning of a 10,000-vertex mesh (position, normal, uv: 32 bytes a vertex) with 1, 2 and 4 bones
// per vertex, without bounds (the vector routines, the common per-frame skin) and with bounds (the
// per-vertex loop). Each iteration skins once and copies the same vertex bytes once with memcpy; the
// fastest of each over the run is kept.
// Counters: "vertices_per_ms" of the skin, "copy_vertices_per_ms", and "x_bare", the skin's time over
// the copy's (how many copies of the vertex data one skin costs). Reported, never enforced.
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace
{
constexpr int kVertexCount = 10000;
constexpr int kBoneCount = 16;
constexpr int kStride = 32;

struct SkinData
{
    std::vector<Matrix4x4f> bones, bindPoses;
    std::vector<SInt32> oneBone;
    std::vector<BoneInfluence2> twoBones;
    std::vector<BoneInfluence> fourBones;
    std::vector<uint8_t> in, out;

    SkinData()
        : bones(kBoneCount), bindPoses(kBoneCount, Matrix4x4f::identity), oneBone(kVertexCount + 1),
          twoBones(kVertexCount + 1), fourBones(kVertexCount), in(kVertexCount * kStride),
          out(kVertexCount * kStride)
    {
        for (int b = 0; b < kBoneCount; ++b)
            bones[b].SetTRS(Vector3f(0, (float)b, 0),
                            AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.1f * (float)b), Vector3f(1, 1, 1));
        for (int v = 0; v <= kVertexCount; ++v)
        {
            const int b = v % kBoneCount;
            oneBone[v] = b;
            twoBones[v] = {{0.75f, 0.25f}, {b, (b + 1) % kBoneCount}};
            if (v < kVertexCount)
                fourBones[v] = {{0.4f, 0.3f, 0.2f, 0.1f},
                                {b, (b + 1) % kBoneCount, (b + 2) % kBoneCount, (b + 3) % kBoneCount}};
        }
        for (int v = 0; v < kVertexCount; ++v)
        {
            const float vertex[8] = {(float)v * 0.001f, 1, 0, 0, 1, 0, 0.5f, 0.5f};
            std::memcpy(in.data() + v * kStride, vertex, kStride);
        }
    }

    const void* Influences(int bonesPerVertex) const
    {
        return bonesPerVertex == 1   ? (const void*)oneBone.data()
               : bonesPerVertex == 2 ? (const void*)twoBones.data()
                                     : (const void*)fourBones.data();
    }
};

double Milliseconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

void BM_SkinMesh(benchmark::State& state)
{
    static SkinData data;
    const int bonesPerVertex = (int)state.range(0);
    const bool bounds = state.range(1) != 0;
    AABB box;
    SkinMeshInfo info;
    info.rootMatrix = Matrix4x4f::identity;
    info.boneMatrices = data.bones.data();
    info.bindPoses = data.bindPoses.data();
    info.boneCount = kBoneCount;
    info.bonesPerVertex = bonesPerVertex;
    info.influences = data.Influences(bonesPerVertex);
    info.inVertices = data.in.data();
    info.outVertices = data.out.data();
    info.inStride = info.outStride = kStride;
    info.normalOffset = 12;
    info.copyOffset = 24;
    info.copySize = 8;
    info.skinNormals = true;
    info.vertexCount = kVertexCount;
    info.outBounds = bounds ? &box : nullptr;

    double bestSkin = 1e30, bestCopy = 1e30;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        DeformSkinnedMesh(info);
        benchmark::DoNotOptimize(data.out.data());
        bestSkin = std::min(bestSkin, Milliseconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        std::memcpy(data.out.data(), data.in.data(), data.in.size());
        benchmark::DoNotOptimize(data.out.data());
        bestCopy = std::min(bestCopy, Milliseconds(std::chrono::steady_clock::now() - start));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    state.counters["vertices_per_ms"] = kVertexCount / bestSkin;
    state.counters["copy_vertices_per_ms"] = kVertexCount / bestCopy;
    state.counters["x_bare"] = bestCopy > 0 ? bestSkin / bestCopy : 0;
}
} // namespace

BENCHMARK(BM_SkinMesh)
    ->ArgNames({"bones", "bounds"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1});
