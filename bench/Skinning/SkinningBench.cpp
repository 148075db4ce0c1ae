// CPU skinning of a 10,000-vertex mesh (position, normal, uv: 32 bytes a vertex) with 1, 2 and 4 bones
// per vertex, without bounds (the vector routines, the common per-frame skin) and with bounds (the
// per-vertex loop). Each iteration skins once and copies the same vertex bytes once with memcpy; the
// fastest of each over the run is kept.
// Counters: "vertices_per_ms" of the skin, "copy_vertices_per_ms", and "x_bare", the skin's time over
// the copy's (how many copies of the vertex data one skin costs), on the path the processor gets by
// default; where it has narrower paths too, the same skin limited to them in the same iterations:
// "x_bare_256" (AVX2 with FMA3, two vertices at a time) below an AVX-512 default, "x_bare_128" (SSE)
// below either. The context names the processor and its default path. Reported, never enforced.
#include "Runtime/Filters/Deformation/Skinning.h"
#include "Runtime/Filters/Deformation/VectorSkinning.h"
#include "Runtime/Filters/Mesh/BoneInfluence.h"
#include "Runtime/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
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

#if defined(__x86_64__)
// The widest vectors this processor gives the skin: 512, 256 or 128 bits.
int DefaultVectorBits()
{
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return 512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return 256;
    return 128;
}
#endif

// One skin on the path limited to `bits`, in milliseconds.
double SkinOnce(const SkinMeshInfo& info, int bits)
{
#if defined(__x86_64__)
    SseVectorRoutines::LimitVectorWidth(bits);
#else
    (void)bits;
#endif
    const auto start = std::chrono::steady_clock::now();
    DeformSkinnedMesh(info);
    benchmark::DoNotOptimize(info.outVertices);
    return Milliseconds(std::chrono::steady_clock::now() - start);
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

#if defined(__x86_64__)
    const int defaultBits = DefaultVectorBits();
#else
    const int defaultBits = 128;
#endif
    double bestSkin = 1e30, bestCopy = 1e30, best256 = 1e30, best128 = 1e30;
    for (auto _ : state)
    {
        bestSkin = std::min(bestSkin, SkinOnce(info, defaultBits));
        if (defaultBits > 256)
            best256 = std::min(best256, SkinOnce(info, 256));
        if (defaultBits > 128)
            best128 = std::min(best128, SkinOnce(info, 128));

        auto start = std::chrono::steady_clock::now();
        std::memcpy(data.out.data(), data.in.data(), data.in.size());
        benchmark::DoNotOptimize(data.out.data());
        bestCopy = std::min(bestCopy, Milliseconds(std::chrono::steady_clock::now() - start));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertexCount);
    state.counters["vertices_per_ms"] = kVertexCount / bestSkin;
    state.counters["copy_vertices_per_ms"] = kVertexCount / bestCopy;
    state.counters["x_bare"] = bestCopy > 0 ? bestSkin / bestCopy : 0;
    if (defaultBits > 256)
        state.counters["x_bare_256"] = bestCopy > 0 ? best256 / bestCopy : 0;
    if (defaultBits > 128)
        state.counters["x_bare_128"] = bestCopy > 0 ? best128 / bestCopy : 0;
#if defined(__x86_64__)
    SseVectorRoutines::LimitVectorWidth(512);
#endif
}

// The processor's model name as the kernel gives it, and the skin's default path on it.
std::string ProcessorContext()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "unknown";
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0)
        {
            const size_t colon = line.find(':');
            model = colon == std::string::npos ? line : line.substr(colon + 2);
            break;
        }
#if defined(__x86_64__)
    const int bits = DefaultVectorBits();
    const char* path = bits == 512   ? "AVX-512, four vertices a step"
                       : bits == 256 ? "AVX2 and FMA3, two vertices a step"
                                     : "SSE, four vertices a loop";
#else
    const char* path = "portable";
#endif
    return model + "; skin path: " + path;
}

const bool gContextAdded = (benchmark::AddCustomContext("processor", ProcessorContext()), true);
} // namespace

BENCHMARK(BM_SkinMesh)
    ->ArgNames({"bones", "bounds"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1});
