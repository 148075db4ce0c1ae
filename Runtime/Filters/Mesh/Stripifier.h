// Runtime/Filters/Mesh/Stripifier.h
// Turns an indexed triangle list into one triangle strip (Stripify), for the fixed-function device,
// which draws strips with fewer indices.
//
// How: a triangle adjacency database (Quelt::Adjacencies) links each face to its neighbour across
// each edge; strips are grown greedily from the least connected faces (borders and corners first),
// trying three start edges per seed face and growing in both directions from it; each strip's
// winding is fixed so that it draws its triangles with their input facing; finally all strips are
// joined into one with repeated (degenerate) indices. Only edge-manifold input is accepted: an edge
// shared by three or more faces fails the build, and Stripify then leaves the caller's data alone.
// The output is deterministic for a given input. Single-threaded per Striper; no global state.
#pragma once
#include <cstdint>
#include <vector>

// Builds the single strip of the list (face count = indexCount / 3). On success replaces `strip` by
// it (capacity exactly its length) and answers true; false (the vector untouched) when the list has no
// face or its adjacency database cannot be built.
bool Stripify(const uint32_t* triangles, int indexCount, std::vector<uint32_t>& strip);

// ---- the building blocks ---------------------------------------------------------------------------

// A growable byte array made of a chain of blocks that are never moved; Collapse makes one
// contiguous copy. A block that runs out chains a new one of twice its capacity.
class CustomArray
{
public:
    struct CustomCell
    {
        CustomCell* next = nullptr;
        std::vector<uint8_t> bytes; // capacity = bytes.size()
        uint32_t used = 0;
    };

    explicit CustomArray(uint32_t startSize = 4096);
    ~CustomArray();
    CustomArray(const CustomArray&) = delete;
    CustomArray& operator=(const CustomArray&) = delete;

    // Appends four bytes in native order.
    CustomArray& StoreU32(uint32_t value);
    // Copies every block's used bytes, in order, into `destination` and answers it; with null, frees
    // the previous collapsed copy and answers a new one of the total size that the array owns (null
    // when the array is empty).
    void* Collapse(void* destination = nullptr);
    // Bytes used over all blocks.
    uint32_t GetOffset() const;

private:
    CustomCell* m_First;
    CustomCell* m_Current;
    std::vector<uint8_t> m_Collapsed;
};

namespace Quelt
{
// One face of the adjacency database. Edge 0 is (A, B), edge 1 (A, C), edge 2 (B, C).
struct AdjTriangle
{
    uint32_t vertexReferences[3];
    // Per edge: bits 0-29 the neighbour face, bits 30-31 the shared edge's number in that face;
    // all bits set for a boundary edge.
    uint32_t links[3];

    // The face's vertex that is neither a nor b (in either order); all bits set when (a, b) is not an
    // edge of the face.
    uint32_t OppositeVertex(uint32_t a, uint32_t b) const;
    // The number (0-2) of the edge (a, b) in either order; 0xFF when it is not an edge of the face.
    uint8_t FindEdge(uint32_t a, uint32_t b) const;
};

constexpr uint32_t kNoNeighbour = 0xFFFFFFFFu;

class Adjacencies
{
public:
    // Builds the links of `faceCount` faces, read from the 16-bit indices when given, else the 32-bit
    // ones. False when an edge has three or more faces (or the faces cannot be stored).
    bool Init(uint32_t faceCount, const uint32_t* indices32, const uint16_t* indices16);

    uint32_t faceCount = 0;
    std::vector<AdjTriangle> faces;

private:
    struct EdgeRecord
    {
        uint32_t smaller, larger, face;
    };
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    void AddEdge(uint32_t a, uint32_t b, uint32_t face);
    bool CreateDatabase();
    bool UpdateLink(uint32_t firstFace, uint32_t secondFace, uint32_t a, uint32_t b);

    uint32_t m_EdgeCount = 0;
    uint32_t m_AddedFaces = 0;
    std::vector<EdgeRecord> m_Edges;
};
} // namespace Quelt

struct STRIPERCREATE
{
    uint32_t faceCount = 0;
    const uint32_t* indices32 = nullptr;
    const uint16_t* indices16 = nullptr; // used instead of indices32 when not null
};

struct STRIPERRESULT
{
    uint32_t stripCount = 0;
    const uint32_t* stripLengths = nullptr;
    const uint32_t* stripIndices = nullptr;
};

// The three candidate strips of one seed, kept for a whole computation so that their buffers are
// allocated once.
struct BestStripCache
{
    std::vector<uint32_t> strips[3];
    std::vector<uint32_t> faces[3];
    std::vector<uint8_t> tags;
};

class Striper
{
public:
    Striper() = default;
    ~Striper() { FreeUsedRam(); }
    Striper(const Striper&) = delete;
    Striper& operator=(const Striper&) = delete;

    // Frees earlier state and builds the adjacency database; false (no database) when that fails.
    bool Init(const STRIPERCREATE& create);
    // Builds every strip and joins them into one; the result (valid until the next Init) always holds
    // one strip. False without a database.
    bool Compute(STRIPERRESULT& result);
    void FreeUsedRam();

private:
    uint32_t ComputeBestStrip(uint32_t face, BestStripCache& cache);
    uint32_t TrackStrip(uint32_t face, uint32_t oldest, uint32_t middle, uint32_t* strip, uint32_t* faces,
                        uint8_t* tags) const;
    void ConnectAllStrips(STRIPERRESULT& result);

    Quelt::Adjacencies* m_Adjacencies = nullptr;
    std::vector<uint8_t> m_Tags;
    CustomArray* m_StripLengths = nullptr;
    CustomArray* m_StripRuns = nullptr;
    CustomArray* m_SingleStrip = nullptr;
    uint32_t m_TotalLength = 0;
};
