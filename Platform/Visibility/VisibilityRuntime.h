// Platform/Visibility/VisibilityRuntime.h
// Our own small stand-in for the precomputed-visibility runtime the culling scene asks. A level's data
// blob lists view cells; each cell has a box, the indices of the static objects visible from it (as
// positions in the scene's object array) and boxes of the space visible from it, against which a
// dynamic object's box is tested.
//
// Data layout (little-endian): "QPVS", UInt32 version 1, UInt32 cell count, then per cell: six floats
// (box minimum and maximum), UInt32 object count and that many UInt32 indices, UInt32 region count and
// that many boxes of six floats. A blob that breaks the layout (a count beyond the bytes left, bytes
// left over) is refused: its size is 0 and nothing loads.
//
// The runtime is plain memory the caller allocates with the size asked for, loads once and frees with
// UmbraPVS_destroy. Cells are searched in order; the first whose box holds the point is its cell.
#pragma once
#include <cstdint>
#include <vector>

struct UmbraPVSRuntime;

// Bytes of the runtime for this blob; 0 when the blob is malformed.
int UmbraPVS_getDataSize(const uint8_t* data, int size);
// Builds the runtime in `memory` (of the size asked for); false (and an empty runtime) for a
// malformed blob.
bool UmbraPVS_load(UmbraPVSRuntime* memory, const uint8_t* data, int size);
// Ends a loaded runtime's life; the caller frees the memory afterwards.
void UmbraPVS_destroy(UmbraPVSRuntime* runtime);
// The cell holding the point, or -1.
int UmbraPVS_getViewCellHandle(const UmbraPVSRuntime* runtime, const float point[3]);
int UmbraPVS_getVisibleObjectCount(const UmbraPVSRuntime* runtime, int cell);
// Writes the cell's visible object indices (as many as the count says).
void UmbraPVS_getVisibleObjects(const UmbraPVSRuntime* runtime, int cell, int32_t* indices);
// Whether the box overlaps a region visible from the cell (touching counts); false for no cell.
bool UmbraPVS_isAABBVisible(const UmbraPVSRuntime* runtime, int cell, const float minimum[3],
                            const float maximum[3]);

// One cell as a blob describes it, for the tools and tests that make blobs.
struct VisibilityCellDescription
{
    float minimum[3];
    float maximum[3];
    std::vector<uint32_t> objects;
    std::vector<float> regions; // six floats per region box: minimum then maximum
};
std::vector<uint8_t> EncodeVisibilityData(const std::vector<VisibilityCellDescription>& cells);
