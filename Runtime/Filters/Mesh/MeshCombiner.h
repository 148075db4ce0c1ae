// Runtime/Filters/Mesh/MeshCombiner.h
// Merges (mesh, sub-mesh, placement) instances into one mesh, as one sub-mesh or one per instance,
// optionally baking each placement into positions, normals and tangents (normals and tangents go through
// the placement's 3x3 part with each column scaled to unit length, and are not renormalized). Every
// channel that some input has is present for all output vertices (inputs without it get (0, 1, 0)
// normals, (1, 0, 0, 1) tangents, (0, 0) texture coordinates, white colours, zero skin). Strips stay
// strips when every input sub-mesh is one (joined by repeated indices so that each keeps its winding);
// otherwise every input becomes a triangle list. Bone indices are shifted past the bind poses of the
// inputs before. The output always has 16-bit indices.
//
// Refusals (logged errors; the output keeps its contents): the output among the inputs ("Output mesh
// can't be the same as one of the input meshes!"), a sub-mesh index out of range ("Submesh index out of
// range: %d!" or "Submesh index out of range!"), and more than 65535 vertices in all, which 16-bit indices
// cannot address. Main thread.
#pragma once
#include "Runtime/Math/Matrix4x4.h"

#include <vector>

class Mesh;

struct CombineInstance
{
    Mesh* mesh = nullptr; // null inputs are skipped
    int subMeshIndex = 0;
    Matrix4x4f transform;
};

void CombineMeshes(const std::vector<CombineInstance>& inputs, Mesh& output, bool mergeSubMeshes,
                   bool useTransforms);
